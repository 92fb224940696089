/*
 * Defines the logging category that switches the mapping debug messages.
 */
#include "mappingdebug.h"

Q_LOGGING_CATEGORY(lcMapping, "vexlor.mapping")
