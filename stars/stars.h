#pragma once

#include "ui_stars.h"

#include "stars/connectstat.h"
#include "stars/serverhistory.h"
#include "stars/starsclient.h"

#include <QFrame>
#include <QPointer>

// The client strip of the STARS message server: the settings fields, and the state of the
// connection on its button and label. It shows a StarsClient (one of its own unless it is given
// another) and hands it what the user types and the Connect and Disconnect clicks; every part
// that sends uses the client.
class Stars : public QFrame, public Ui_Stars
{
    Q_OBJECT

public:
    explicit Stars(QWidget *parent = nullptr);
    ~Stars() override;

    // The client shown; null once a client given by setClient has gone.
    [[nodiscard]] StarsClient *client() const { return client_; }
    // Shows `client` from now on, its settings in the fields; the strip's own client, when it
    // still has it, is deleted.
    void setClient(StarsClient *client);

public slots:
    // The Connect/Disconnect button's request, with the fields as they stand.
    void connectToStars();

private slots:
    void newHost();
    void newPort();

private:
    // The client's values in the fields, where they differ.
    void showSettings();
    void unbind();

    ConnectStat stat_;
    QPointer<StarsClient> client_;
    ServerHistory history_;
};
