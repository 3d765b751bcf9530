// Local and UTC time as SYSTEMTIME records.
#pragma once

#include <ctime>

#include "dvr_types.h"

namespace platform {

SYSTEMTIME LocalTimeNow();
SYSTEMTIME UtcTimeNow();
// seconds since 1970 UTC converted to local time; milliseconds 0.
bool LocalTimeFromSeconds(std::time_t seconds, SYSTEMTIME* out);

}  // namespace platform
