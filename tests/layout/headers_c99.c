/* The public headers must compile as C99 for hosts written in C. */
#include "capturist.h"
#include "dvr_records.h"
#include "dvr_types.h"
#include "keepbook.h"
#include "live_engine.h"
#include "live_records.h"
#include "playback_engine.h"
#include "streamdesk.h"
