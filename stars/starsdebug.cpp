/*
 * Defines the Qt logging category that filter rules address as vexlor.stars.
 */
#include "starsdebug.h"

Q_LOGGING_CATEGORY(lcStars, "vexlor.stars")
