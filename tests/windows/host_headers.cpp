// A Windows host written in C++ includes the public headers and then
// windows.h: the handles are the platform's, every export and callback is
// __cdecl, and the decorated exports keep their mangled names' types.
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

#include <windows.h>

#include <type_traits>

static_assert(std::is_same_v<HostWindow*, HWND>);
static_assert(std::is_same_v<HostEvent*, HANDLE>);
static_assert(std::is_same_v<SYSTEMTIME, _SYSTEMTIME>);
static_assert(std::is_same_v<decltype(&DBDllInitial), int(__cdecl*)(const char*, const char*)>);
static_assert(std::is_same_v<decltype(&RegMsgHwnd), void(__cdecl*)(HWND)>);
static_assert(std::is_same_v<decltype(&SetMotionSettingSwitch), int(__cdecl*)(unsigned char, int, void*, HANDLE)>);
static_assert(std::is_same_v<DvrFrameCallback, void(__cdecl*)(uintptr_t, const void*)>);
static_assert(std::is_same_v<KmxGetBitsEntry, int(__cdecl*)(unsigned char, long, long)>);
static_assert(std::is_same_v<decltype(&KMX_GetBits), int(__cdecl*)(unsigned char, long, long)>);
static_assert(std::is_same_v<CapturistInitialFunction, int(__cdecl*)(int, const char*, const char*, int)>);
static_assert(std::is_same_v<decltype(LiveEngineOps::Connect), int32_t(__cdecl*)(LiveEngine*, int32_t*, void*, int32_t, int32_t)>);
