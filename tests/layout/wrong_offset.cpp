// Must not compile: proves that a wrong offset stops the build.
#include "dvr_records.h"

DVR_CHECK_OFFSET(LoginParams, port, 35);
