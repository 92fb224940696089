#include "stars.h"

#include <QRegularExpressionValidator>

Stars::Stars(QWidget *parent)
    : QFrame(parent)
    , client_(new StarsClient(this))
{
    setupUi(this);

    stat_.setWidgets(statusL, connectB);
    stat_.setState(client_->shownState());
    connect(&stat_, &ConnectStat::askConnect, this, &Stars::connectToStars);
    connect(&stat_, &ConnectStat::askDisconnect, this, &Stars::connectToStars);
    connect(client_, &StarsClient::shownStateChanged, &stat_, &ConnectStat::setState);

    // The client reads the fields as they stand whenever they change; what the client changes
    // (a host trimmed, a setting given by the configuration) shows in them.
    client_->setNodeName(nameOnStarsLE->text());
    client_->setKeyFile(keyFileLE->text());
    client_->setHost(hostLE->text());
    client_->setPort(portLE->text());
    connect(nameOnStarsLE, &QLineEdit::textChanged, client_, &StarsClient::setNodeName);
    connect(keyFileLE, &QLineEdit::textChanged, client_, &StarsClient::setKeyFile);
    connect(hostLE, &QLineEdit::textChanged, client_, &StarsClient::setHost);
    connect(portLE, &QLineEdit::textChanged, client_, &StarsClient::setPort);
    connect(client_, &StarsClient::settingsChanged, this, &Stars::showSettings);
    connect(hostLE, &QLineEdit::editingFinished, this, &Stars::newHost);
    connect(portLE, &QLineEdit::editingFinished, this, &Stars::newPort);
    // Only digits can be typed; whether the number names a port is said when it is used.
    portLE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), portLE));
}

Stars::~Stars()
{
    // The client closes its connection as it goes; what it says on the way may not reach a
    // half-gone strip.
    disconnect(client_, nullptr, this, nullptr);
    disconnect(client_, nullptr, &stat_, nullptr);
}

void Stars::showSettings()
{
    const auto show = [](QLineEdit *field, const QString &value) {
        if (field->text() != value)
            field->setText(value);
    };
    show(nameOnStarsLE, client_->nodeName());
    show(keyFileLE, client_->keyFile());
    show(hostLE, client_->host());
    show(portLE, client_->port());
}

void Stars::connectToStars()
{
    client_->connectToStars();
}

void Stars::newHost()
{
    client_->setHost(hostLE->text().trimmed());
    history_.note(ServerHistory::Kind::Host, hostLE->text());
}

void Stars::newPort()
{
    history_.note(ServerHistory::Kind::Port, portLE->text());
}
