// libRewindle.so as a host has it: installed in a folder of its own beside a
// companion library (the library loads libCapturist.so from its own folder),
// loaded with dlopen and every export the tests use found by name, the
// decorated ones by their mangled names.
#pragma once

#include <string>

#include "rewindle.h"
#include "tests/support/loaded_module.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {

struct RewindleExports {
  decltype(&::PlaybackDllInitail) initialize = nullptr;
  decltype(&::PlaybackDllClose) close = nullptr;
  decltype(&::RegMsgHwnd) register_window = nullptr;
  decltype(&::PlaybackSetCallback) set_callback = nullptr;
  decltype(&::PlaybackSetPlayCallback) set_play_callback = nullptr;
  decltype(&::PlaybackInitial) allocate = nullptr;
  decltype(&::PlaybackStart) start = nullptr;
  decltype(&::PlaybackPlay) play = nullptr;
  decltype(&::PlaybackPause) pause = nullptr;
  decltype(&::PlaybackFast) fast = nullptr;
  decltype(&::PlaybackRewind) rewind = nullptr;
  decltype(&::PlaybackStop) stop = nullptr;
  decltype(&::PlaybackGetStatus) get_status = nullptr;
  decltype(&::PlaybackSwitchdisplay) switch_display = nullptr;
  decltype(&::PlaybackHandleError) handle_error = nullptr;
  decltype(&::PlaybackDLStart) start_download = nullptr;
  decltype(&::PlaybackGetDownloadInfo) download_info = nullptr;
  decltype(&::PlaybackIsFileInDL) is_file_in_download = nullptr;
  int (*play_next)(int, int, int*) = nullptr;
  int (*raw_image)(unsigned char, long, long) = nullptr;
  int (*call_error)(long, long, long, long) = nullptr;
  int (*marker_function)() = nullptr;
  const int* marker_value = nullptr;
};

class RewindleModule {
 public:
  // Copies library_path as libRewindle.so and companion_path as
  // libCapturist.so into a new folder, loads the library from there and
  // finds the exports; throws std::runtime_error when it cannot.
  RewindleModule(const std::string& library_path, const std::string& companion_path);

  const RewindleExports& exports() const { return exports_; }
  // A file of the folder the library is installed in.
  std::string InstalledFile(const std::string& name) const { return folder_.File(name); }

 private:
  TemporaryFolder folder_;
  LoadedModule module_;
  RewindleExports exports_;
};

}  // namespace dvr::test
