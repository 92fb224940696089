#include "stars.h"

#include <QRegularExpressionValidator>

Stars::Stars(QWidget *parent)
    : QFrame(parent)
    , client_(new StarsClient(this))
{
    setupUi(this);

    stat_.setWidgets(statusL, connectB);
    connect(&stat_, &ConnectStat::askConnect, this, &Stars::connectToStars);
    connect(&stat_, &ConnectStat::askDisconnect, this, &Stars::connectToStars);

    // The client takes each field as it changes; what the client changes (a host trimmed, a
    // setting given by the configuration) shows in the fields.
    const auto feed = [this](QLineEdit *field, void (StarsClient::*set)(const QString &)) {
        connect(field, &QLineEdit::textChanged, this, [this, set](const QString &text) {
            if (client_)
                (client_->*set)(text);
        });
    };
    feed(nameOnStarsLE, &StarsClient::setNodeName);
    feed(keyFileLE, &StarsClient::setKeyFile);
    feed(hostLE, &StarsClient::setHost);
    feed(portLE, &StarsClient::setPort);
    connect(hostLE, &QLineEdit::editingFinished, this, &Stars::newHost);
    connect(portLE, &QLineEdit::editingFinished, this, &Stars::newPort);
    // Only digits can be typed; whether the number names a port is said when it is used.
    portLE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), portLE));

    // The strip's own client starts from the form's texts.
    client_->setNodeName(nameOnStarsLE->text());
    client_->setKeyFile(keyFileLE->text());
    client_->setHost(hostLE->text());
    client_->setPort(portLE->text());
    setClient(client_);
}

Stars::~Stars()
{
    // The client closes its connection as it goes; what it says on the way may not reach a
    // half-gone strip.
    unbind();
}

void Stars::unbind()
{
    if (!client_)
        return;
    disconnect(client_, nullptr, this, nullptr);
    disconnect(client_, nullptr, &stat_, nullptr);
}

void Stars::setClient(StarsClient *client)
{
    if (client_ != client) {
        unbind();
        if (client_ && client_->parent() == this)
            delete client_;
        client_ = client;
    }
    if (!client_)
        return;
    unbind();
    connect(client_, &StarsClient::shownStateChanged, &stat_, &ConnectStat::setState);
    connect(client_, &StarsClient::settingsChanged, this, &Stars::showSettings);
    stat_.setState(client_->shownState());
    showSettings();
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
    if (client_)
        client_->connectToStars();
}

void Stars::newHost()
{
    if (client_)
        client_->setHost(hostLE->text().trimmed());
    history_.note(ServerHistory::Kind::Host, hostLE->text());
}

void Stars::newPort()
{
    history_.note(ServerHistory::Kind::Port, portLE->text());
}
