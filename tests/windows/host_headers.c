/* A Windows host written in C includes windows.h and every public header
 * together, in either order, as C99. */
#include <windows.h>

#include "capturist.h"
#include "config_commands.h"
#include "device_config.h"
#include "device_settings.h"
#include "dvr_records.h"
#include "dvr_types.h"
#include "keepbook.h"
#include "live_engine.h"
#include "live_records.h"
#include "playback_engine.h"
#include "rewindle.h"
#include "streamdesk.h"

/* The handles and the date-time record are the platform's own: these
 * conversions compile without a cast. */
HWND dvr_window_handle(HostWindow* window) { return window; }
HANDLE dvr_event_handle(HostEvent* event) { return event; }
int dvr_read_time(SYSTEMTIME* time) { return DBGetTimeItem("LogTime", time); }
