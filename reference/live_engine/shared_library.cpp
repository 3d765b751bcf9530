// libDvrLiveEngine.so: the engine whole, for hosts that load it with
// dlopen; its exports are the functions of reference_live_engine.h.
#include "reference/live_engine/reference_live_engine.h"
