// libStreamdesk.so bound the way a host binds it: loaded with dlopen by its
// absolute path and every export looked up by name with dlsym, the four
// engine entry points by their decorated names. Links nothing of the
// library. Used by the system tests and the benchmarks.
#pragma once

#include <string>

#include "streamdesk.h"
#include "tests/support/loaded_module.h"

namespace dvr::test {

// The plain exports of the library, as its header declares them.
#define DVR_STREAMDESK_PLAIN_EXPORTS(X) \
  X(LiveDllInitial)                     \
  X(LiveDllClose)                       \
  X(SetMsgChannel)                      \
  X(SetTestMode)                        \
  X(GetLoginParams)                     \
  X(Login)                              \
  X(StartRun)                           \
  X(Logout)                             \
  X(SetLoginParams)                     \
  X(GetLoginGetParams)                  \
  X(SetServerExtraParam)                \
  X(Switchdisplay)                      \
  X(SetMotionSettingSwitch)             \
  X(SwitchAudio)                        \
  X(SetAudioVolume)                     \
  X(SetVolumeCtrl)                      \
  X(bHasAudio)                          \
  X(fnStreamdesk)

// The decorated exports: (function, exported name).
#define DVR_STREAMDESK_DECORATED_EXPORTS(X)     \
  X(KMX_GetBits, "_Z11KMX_GetBitshll")          \
  X(KMX_GetRawImage, "_Z15KMX_GetRawImagehll")  \
  X(KMX_GetRawAudio, "_Z15KMX_GetRawAudiohll")  \
  X(KMX_GetCallError, "_Z16KMX_GetCallErroriiii")

// One pointer per export, named as the export.
struct StreamdeskExports {
#define DVR_STREAMDESK_PLAIN_POINTER(name) decltype(&::name) name = nullptr;
#define DVR_STREAMDESK_DECORATED_POINTER(name, symbol) decltype(&::name) name = nullptr;
  DVR_STREAMDESK_PLAIN_EXPORTS(DVR_STREAMDESK_PLAIN_POINTER)
  DVR_STREAMDESK_DECORATED_EXPORTS(DVR_STREAMDESK_DECORATED_POINTER)
#undef DVR_STREAMDESK_PLAIN_POINTER
#undef DVR_STREAMDESK_DECORATED_POINTER
  int* nStreamdesk = nullptr;
};

// The absolute path of the built libStreamdesk.so.
std::string StreamdeskLibraryPath();

class StreamdeskHost {
 public:
  StreamdeskHost();

  // True when the library loaded and every export was found.
  bool ok() const { return error_.empty(); }
  // The loader's message, or the names of the missing exports.
  const std::string& error() const { return error_; }
  const StreamdeskExports& exports() const { return exports_; }
  const StreamdeskExports* operator->() const { return &exports_; }

 private:
  LoadedModule module_;
  StreamdeskExports exports_;
  std::string error_;
};

}  // namespace dvr::test
