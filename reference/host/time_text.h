// Date-time texts of dvrhost's output: "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <string>

#include "dvr_types.h"

namespace dvr::host {

std::string TimeText(const SYSTEMTIME& time);
// time moved by seconds (either way), in local time.
SYSTEMTIME SecondsAfter(const SYSTEMTIME& time, int seconds);

}  // namespace dvr::host
