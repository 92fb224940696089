#include "appdebug.h"

Q_LOGGING_CATEGORY(lcApp, "vexlor.app")
