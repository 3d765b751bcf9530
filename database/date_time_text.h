// Date-times as the database stores them: text "YYYY-MM-DD HH:MM:SS", local
// time to the second (the column type DATETIME of the schema).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dvr_types.h"

namespace keepbook {

// The text of a time that names a real calendar second (year 0..9999, the
// day within its month); milliseconds and day of week are dropped. nullopt
// for any other record: such a time is stored as no date at all.
std::optional<std::string> DateTimeText(const SYSTEMTIME& time);

// Reads "YYYY-MM-DD HH:MM:SS" or the date alone "YYYY-MM-DD" (midnight);
// the day of week is filled, milliseconds are 0. False for anything else.
bool ParseDateTimeText(std::string_view text, SYSTEMTIME* time);
// The same for the full "YYYY-MM-DD HH:MM:SS" form only, the form every
// date-time is stored in.
bool ParseStoredDateTimeText(std::string_view text, SYSTEMTIME* time);

}  // namespace keepbook
