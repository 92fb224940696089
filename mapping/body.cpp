#include "body.h"

#include "app/configstore.h"

#include <QCloseEvent>

Body::Body(QWidget *parent)
    : Body(ConfigStore::global(), parent)
{
}

Body::Body(const ConfigStore &store, QWidget *parent)
    : QFrame(parent)
{
    Q_UNUSED(store)
    setupUi(this);
    connect(this, &Body::log, logA_, qOverload<const QString &, const QColor &>(&LogArea::log));
}

Body::~Body() = default;

void Body::closeEvent(QCloseEvent *event)
{
    emit finishing();
    QFrame::closeEvent(event);
}
