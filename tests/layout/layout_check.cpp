// Includes every public header, so that their layout checks (static_assert
// on each listed offset and size) run on the target this file is compiled
// for. CI compiles it for ILP32 with g++ -m32 -fsyntax-only as well.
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

int main() { return 0; }
