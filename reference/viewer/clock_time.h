// Device clock times in the viewer. A recording's or a device's time is a
// clock reading with no zone; the viewer holds it as a QDateTime whose
// fields are that reading, marked UTC so that summer time never moves it.
#pragma once

#include <QDateTime>

#include "dvr_types.h"

namespace dvr::viewer {

QDateTime DateTimeOf(const SYSTEMTIME& time);
// The fields of time as they stand (no zone conversion).
SYSTEMTIME SystemTimeOf(const QDateTime& time);
// The clock reading time shows, held as above (a local time from an editor
// or the system clock keeps its fields).
QDateTime AsClockTime(const QDateTime& time);

}  // namespace dvr::viewer
