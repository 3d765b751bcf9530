// Date-time texts of dvrhost's output: "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <cstdint>
#include <string>

#include "dvr_types.h"

namespace dvr::host {

std::string TimeText(const SYSTEMTIME& time);
// time moved by seconds (either way), in local time.
SYSTEMTIME SecondsAfter(const SYSTEMTIME& time, int seconds);
// The local time now, to the second.
SYSTEMTIME LocalNow();
// Whole seconds from from to to (negative when to is earlier).
int64_t SecondsBetween(const SYSTEMTIME& from, const SYSTEMTIME& to);
// A length of time as "H:MM:SS".
std::string DurationText(int64_t seconds);

}  // namespace dvr::host
