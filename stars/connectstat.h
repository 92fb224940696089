#pragma once

#include <QObject>

class QAbstractButton;
class QLabel;

// The state of the server connection, shown on the client panel's status label and connect
// button.
class ConnectStat : public QObject
{
    Q_OBJECT

public:
    // Retrying: no connection, and a new attempt is due; the button then stops the retries.
    enum State { Disconnected = 0, Connecting = 1, Connected = 2, Retrying = 3 };

    explicit ConnectStat(QObject *parent = nullptr);

    // Stores both widgets (either may be null) and listens to the button.
    void setWidgets(QLabel *label, QAbstractButton *button);
    // Stores the state and, for the known states, shows it on the widgets.
    void setState(int s);
    [[nodiscard]] int state() const { return state_; }

signals:
    void askConnect();
    void askDisconnect();

private slots:
    void connectBClicked();

private:
    QLabel *label_ = nullptr;
    QAbstractButton *button_ = nullptr;
    int state_ = Disconnected;
};
