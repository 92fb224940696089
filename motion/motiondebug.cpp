/*
 * Defines the logging category for the debug output of the motion code.
 */
#include "motiondebug.h"

Q_LOGGING_CATEGORY(lcMotion, "vexlor.motion")
