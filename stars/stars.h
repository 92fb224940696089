#pragma once

#include "ui_stars.h"

#include "stars/connectstat.h"
#include "stars/serverhistory.h"
#include "stars/starsclient.h"

#include <QFrame>

// The client strip of the STARS message server: the settings fields, and the state of the
// connection on its button and label. It shows a StarsClient of its own and hands it what the
// user types and the Connect and Disconnect clicks; every part that sends uses the client.
class Stars : public QFrame, public Ui_Stars
{
    Q_OBJECT

public:
    explicit Stars(QWidget *parent = nullptr);
    ~Stars() override;

    [[nodiscard]] StarsClient *client() const { return client_; }

public slots:
    // The Connect/Disconnect button's request, with the fields as they stand.
    void connectToStars();

private slots:
    void newHost();
    void newPort();

private:
    // The client's values in the fields, where they differ.
    void showSettings();

    ConnectStat stat_;
    StarsClient *client_ = nullptr;
    ServerHistory history_;
};
