/*
 * Shows the connection state on a label and a button, and turns a click into askConnect or
 * askDisconnect according to the state last stored. setWidgets() does not paint the widgets, so
 * setState() has to follow it. The widgets are not owned and must outlive their use here.
 */
#include "connectstat.h"

#include <QAbstractButton>
#include <QLabel>

ConnectStat::ConnectStat(QObject *parent)
    : QObject(parent)
{
}

void ConnectStat::setWidgets(QLabel *label, QAbstractButton *button)
{
    // Without this, a replaced button would still send requests, and the same button set twice
    // would send two per click.
    if (button_)
        disconnect(button_, nullptr, this, nullptr);
    label_ = label;
    button_ = button;
    if (button_)
        connect(button_, &QAbstractButton::clicked, this, &ConnectStat::connectBClicked);
}

void ConnectStat::setState(int s)
{
    state_ = s;
    QString labelText;
    QString labelStyle;
    QString buttonText;
    QString buttonStyle;
    switch (s) {
    case Disconnected:
        labelText = tr("Disconnected");
        labelStyle = QStringLiteral("background-color: rgb(176, 192, 192);");
        buttonText = tr("Connect");
        buttonStyle = QStringLiteral("background-color: rgb(96, 255, 181);");
        break;
    case Connecting:
        labelText = tr("Connecting");
        labelStyle = QStringLiteral("background-color: rgb(255, 243, 162);");
        buttonText = tr("Connecting");
        buttonStyle = QStringLiteral("background-color: rgb(240, 240, 240);");
        break;
    case Connected:
        labelText = tr("Connected");
        labelStyle = QStringLiteral("background-color: rgb(211, 255, 241);");
        buttonText = tr("Disconnect");
        buttonStyle = QStringLiteral("background-color: rgb(255, 255, 128);");
        break;
    case Retrying:
        // Trying to connect, as in Connecting, with the button of a live connection: it stops.
        labelText = tr("Retrying");
        labelStyle = QStringLiteral("background-color: rgb(255, 243, 162);");
        buttonText = tr("Disconnect");
        buttonStyle = QStringLiteral("background-color: rgb(255, 255, 128);");
        break;
    // An unknown state is stored all the same, while the widgets keep their last look.
    default:
        return;
    }
    if (label_) {
        label_->setText(labelText);
        label_->setStyleSheet(labelStyle);
    }
    if (!button_)
        return;
    button_->setText(buttonText);
    button_->setStyleSheet(buttonStyle);
}

void ConnectStat::connectBClicked()
{
    // Any other state asks to disconnect, so a click while Connecting or Retrying stops the
    // attempt.
    if (state_ == Disconnected)
        emit askConnect();
    else
        emit askDisconnect();
}
