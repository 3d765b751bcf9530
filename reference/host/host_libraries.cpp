#include "reference/host/host_libraries.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "reference/host/exit_codes.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

// The soname file names ("libKeepbook.so.1"), which an installed runtime
// package holds without the development links.
constexpr const char kKeepbookFile[] = DVRHOST_KEEPBOOK_FILE;
constexpr const char kStreamdeskFile[] = DVRHOST_STREAMDESK_FILE;
constexpr const char kRewindleFile[] = DVRHOST_REWINDLE_FILE;
constexpr const char kLiveEngineFile[] = DVRHOST_LIVE_ENGINE_FILE;
constexpr const char kPlaybackEngineFile[] = DVRHOST_PLAYBACK_ENGINE_FILE;

template <typename Api>
BoundLibrary<Api> Load(const std::string& folder, const char* file) {
  BoundLibrary<Api> bound;
  bound.library = std::make_unique<LoadedLibrary>((fs::path(folder) / file).string());
  std::vector<std::string> missing;
  bound.api.Bind(*bound.library, missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    throw HostError(ExitCode::kLibraryNotLoaded, bound.library->path() + " lacks " + names);
  }
  return bound;
}

}  // namespace

fs::path ProgramFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : program.parent_path();
}

void KeepbookApi::Bind(const LoadedLibrary& library, std::vector<std::string>& missing) {
  library.Bind(&DBDllInitial, "DBDllInitial", missing);
  library.Bind(&DBDllClose, "DBDllClose", missing);
  library.Bind(&DBAddRecord, "DBAddRecord", missing);
  library.Bind(&DBExecuteSQL, "DBExecuteSQL", missing);
  library.Bind(&DBOpenTable, "DBOpenTable", missing);
  library.Bind(&DBMoveNext, "DBMoveNext", missing);
  library.Bind(&DBGetStrItem, "DBGetStrItem", missing);
  library.Bind(&DBGetIntItem, "DBGetIntItem", missing);
  library.Bind(&DBGetTimeItem, "DBGetTimeItem", missing);
  library.Bind(&DBGetBoolItem, "DBGetBoolItem", missing);
  library.Bind(&DBCloseTable, "DBCloseTable", missing);
  library.Bind(&DBGetPlayPos, "DBGetPlayPos", missing);
  library.Bind(&DBSetPlayPos, "DBSetPlayPos", missing);
}

void StreamdeskApi::Bind(const LoadedLibrary& library, std::vector<std::string>& missing) {
  library.Bind(&LiveDllInitial, "LiveDllInitial", missing);
  library.Bind(&LiveDllClose, "LiveDllClose", missing);
  library.Bind(&SetMsgChannel, "SetMsgChannel", missing);
  library.Bind(&GetLoginParams, "GetLoginParams", missing);
  library.Bind(&Login, "Login", missing);
  library.Bind(&StartRun, "StartRun", missing);
  library.Bind(&Logout, "Logout", missing);
  library.Bind(&Switchdisplay, "Switchdisplay", missing);
  library.Bind(&SwitchAudio, "SwitchAudio", missing);
  library.Bind(&SetAudioVolume, "SetAudioVolume", missing);
  library.Bind(&bHasAudio, "bHasAudio", missing);
  library.Bind(&fnStreamdesk, "fnStreamdesk", missing);
  library.Bind(&GetDeviceConfig, "GetDeviceConfig", missing);
  library.Bind(&SetDeviceConfig, "SetDeviceConfig", missing);
  library.Bind(&SendPtzCommand, "SendPtzCommand", missing);
  library.Bind(&SendDvrCommand, "SendDvrCommand", missing);
}

void RewindleApi::Bind(const LoadedLibrary& library, std::vector<std::string>& missing) {
  library.Bind(&PlaybackDllInitail, "PlaybackDllInitail", missing);
  library.Bind(&PlaybackDllClose, "PlaybackDllClose", missing);
  library.Bind(&RegMsgHwnd, "RegMsgHwnd", missing);
  library.Bind(&PlaybackSetCallback, "PlaybackSetCallback", missing);
  library.Bind(&PlaybackSetPlayCallback, "PlaybackSetPlayCallback", missing);
  library.Bind(&PlaybackInitial, "PlaybackInitial", missing);
  library.Bind(&PlaybackPlay, "PlaybackPlay", missing);
  library.Bind(&PlaybackPause, "PlaybackPause", missing);
  library.Bind(&PlaybackRewind, "PlaybackRewind", missing);
  library.Bind(&PlaybackFast, "PlaybackFast", missing);
  library.Bind(&PlaybackStop, "PlaybackStop", missing);
  library.Bind(&PlaybackGetStatus, "PlaybackGetStatus", missing);
  library.Bind(&PlaybackStart, "PlaybackStart", missing);
  library.Bind(&PlaybackGetFileName, "PlaybackGetFileName", missing);
  library.Bind(&PlaybackDLStart, "PlaybackDLStart", missing);
  library.Bind(&PlaybackGetDownloadInfo, "PlaybackGetDownloadInfo", missing);
  library.Bind(&PlaybackHandleError, "PlaybackHandleError", missing);
  library.Bind(&PlaybackSwitchAudio, "PlaybackSwitchAudio", missing);
  library.Bind(&PlaybackPlayNext, "_Z16PlaybackPlayNextiiPi", missing);
  library.Bind(&PlaybackPlayLast, "_Z16PlaybackPlayLastiPi", missing);
  library.Bind(&fnRewindle, "_Z10fnRewindlev", missing);
}

void CapturistApi::Bind(const LoadedLibrary& library, std::vector<std::string>& missing) {
  library.Bind(&CapturistSetup, "CapturistSetup", missing);
  library.Bind(&CapturistStartRecording, "CapturistStartRecording", missing);
  library.Bind(&CapturistStopRecording, "CapturistStopRecording", missing);
  library.Bind(&CapturistStopAll, "CapturistStopAll", missing);
  library.Bind(&IsRecording, "IsRecording", missing);
}

void LiveEngineApi::Bind(const LoadedLibrary& library, std::vector<std::string>& missing) {
  library.Bind(&ReferenceLiveEngineDefaults, "ReferenceLiveEngineDefaults", missing);
  library.Bind(&ReferenceLiveEngineCreate, "ReferenceLiveEngineCreate", missing);
  library.Bind(&ReferenceLiveEngineDestroy, "ReferenceLiveEngineDestroy", missing);
  library.Bind(&ReferenceLiveEngineSetStreamCamera, "ReferenceLiveEngineSetStreamCamera", missing);
  library.Bind(&ReferenceLiveEngineSetPictureScale, "ReferenceLiveEngineSetPictureScale", missing);
}

void PlaybackEngineApi::Bind(const LoadedLibrary& library, std::vector<std::string>& missing) {
  library.Bind(&ReferencePlaybackEngine_Create, "ReferencePlaybackEngine_Create", missing);
  library.Bind(&ReferencePlaybackEngine_Destroy, "ReferencePlaybackEngine_Destroy", missing);
  library.Bind(&ReferencePlaybackEngine_Repair, "ReferencePlaybackEngine_Repair", missing);
}

std::string LibraryFolder(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* setting = std::getenv(kLibraryDirSetting); setting != nullptr && *setting != '\0') return setting;
  const fs::path beside = ProgramFolder();
  std::error_code error;
  if (fs::exists(beside / kStreamdeskFile, error)) return beside.string();
  return (beside / DVRHOST_INSTALLED_LIBRARY_FOLDER).lexically_normal().string();
}

BoundLibrary<KeepbookApi> LoadKeepbook(const std::string& folder) { return Load<KeepbookApi>(folder, kKeepbookFile); }
BoundLibrary<StreamdeskApi> LoadStreamdesk(const std::string& folder) {
  return Load<StreamdeskApi>(folder, kStreamdeskFile);
}
BoundLibrary<RewindleApi> LoadRewindle(const std::string& folder) { return Load<RewindleApi>(folder, kRewindleFile); }
BoundLibrary<CapturistApi> LoadCapturist(const std::string& folder) {
  return Load<CapturistApi>(folder, CAPTURIST_FILE_NAME);
}
BoundLibrary<LiveEngineApi> LoadLiveEngine(const std::string& folder) {
  return Load<LiveEngineApi>(folder, kLiveEngineFile);
}
BoundLibrary<PlaybackEngineApi> LoadPlaybackEngine(const std::string& folder) {
  return Load<PlaybackEngineApi>(folder, kPlaybackEngineFile);
}

}  // namespace dvr::host
