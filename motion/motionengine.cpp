/*
 * Constructs the base of the engines, handing the parent to QObject.
 */
#include "motionengine.h"

MotionEngine::MotionEngine(QObject *parent)
    : QObject(parent)
{
}
