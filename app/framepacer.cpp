#include "framepacer.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

FramePacer::FramePacer(QObject *parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FramePacer::showFrame);
}

FramePacer &FramePacer::instance()
{
    // Goes with the application object, and comes again with the next one.
    static QPointer<FramePacer> pacer;
    if (!pacer)
        pacer = new FramePacer(QCoreApplication::instance());
    return *pacer;
}

void FramePacer::request()
{
    if (timer_.isActive())
        return;
    const qint64 since = sinceFrame_.isValid() ? sinceFrame_.elapsed() : qint64(frameMs);
    timer_.start(int(std::max<qint64>(0, frameMs - since)));
}

void FramePacer::showFrame()
{
    sinceFrame_.start();
    emit frame();
}
