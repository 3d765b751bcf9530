/*
 * Builds a separate installation of the playback library and binds its exports. Construction runs
 * in member order: the folder is created, both files are copied into it, the library is loaded
 * from there, and then the names are resolved into the exports table. A failed copy, load or
 * lookup throws, so a finished object has every pointer in the table set.
 */
#include "tests/support/rewindle_module.h"

#include <filesystem>
#include <stdexcept>

#include "capturist.h"

namespace dvr::test {
namespace {

constexpr const char* kLibraryName = "libRewindle.so";

// The path of the installed library, once the two files are in place.
std::string Install(const TemporaryFolder& folder, const std::string& library_path,
                    const std::string& companion_path) {
  // copy_file throws when the source is missing or the target already exists, so loading is not
  // attempted on a partial installation.
  std::filesystem::copy_file(library_path, folder.File(kLibraryName));
  std::filesystem::copy_file(companion_path, folder.File(CAPTURIST_FILE_NAME));
  return folder.File(kLibraryName);
}

}  // namespace

// folder_ is declared before module_, so it exists when Install uses it here, and on destruction
// the module is closed before the folder is removed.
RewindleModule::RewindleModule(const std::string& library_path, const std::string& companion_path)
    : module_(Install(folder_, library_path, companion_path)) {
  // LoadedModule does not throw on a failed load; testing here reports the loader's reason instead
  // of a missing first export.
  if (module_.handle() == nullptr) throw std::runtime_error(module_.error());
  module_.Require(&exports_.initialize, "PlaybackDllInitail");
  module_.Require(&exports_.close, "PlaybackDllClose");
  module_.Require(&exports_.register_window, "RegMsgHwnd");
  module_.Require(&exports_.set_callback, "PlaybackSetCallback");
  module_.Require(&exports_.set_play_callback, "PlaybackSetPlayCallback");
  module_.Require(&exports_.allocate, "PlaybackInitial");
  module_.Require(&exports_.start, "PlaybackStart");
  module_.Require(&exports_.play, "PlaybackPlay");
  module_.Require(&exports_.pause, "PlaybackPause");
  module_.Require(&exports_.fast, "PlaybackFast");
  module_.Require(&exports_.rewind, "PlaybackRewind");
  module_.Require(&exports_.stop, "PlaybackStop");
  module_.Require(&exports_.get_status, "PlaybackGetStatus");
  module_.Require(&exports_.switch_display, "PlaybackSwitchdisplay");
  module_.Require(&exports_.handle_error, "PlaybackHandleError");
  module_.Require(&exports_.start_download, "PlaybackDLStart");
  module_.Require(&exports_.download_info, "PlaybackGetDownloadInfo");
  module_.Require(&exports_.is_file_in_download, "PlaybackIsFileInDL");
  // The mangled name carries the parameter types: iiPi is int, int, int*. Changing the signature
  // changes the name to look up.
  module_.Require(&exports_.play_next, "_Z16PlaybackPlayNextiiPi");
  module_.Require(&exports_.raw_image, "_Z17KMXPB_GetRawImagehll");
  module_.Require(&exports_.call_error, "_Z18KMXPB_GetCallErrorllll");
  module_.Require(&exports_.marker_function, "_Z10fnRewindlev");
  // This export is a variable, so the lookup gives its address and the value is read through the
  // pointer.
  module_.Require(&exports_.marker_value, "nRewindle");
}

}  // namespace dvr::test
