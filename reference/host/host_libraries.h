// The libraries dvrhost loads as any host does: the three libraries, the
// companion library and the two reference engines, all from one folder, with
// every export looked up by name (the decorated ones by their mangled names).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "keepbook.h"
#include "reference/capturist/capturist_control.h"
#include "reference/host/loaded_library.h"
#include "reference/live_engine/reference_live_engine.h"
#include "reference/playback_engine/reference_playback_engine.h"
#include "rewindle.h"
#include "streamdesk.h"

namespace dvr::host {

// The setting that names the folder when --lib-dir is not given.
inline constexpr const char kLibraryDirSetting[] = "DVRHOST_LIB_DIR";

struct KeepbookApi {
  decltype(&::DBDllInitial) DBDllInitial;
  decltype(&::DBDllClose) DBDllClose;
  decltype(&::DBAddRecord) DBAddRecord;
  decltype(&::DBExecuteSQL) DBExecuteSQL;
  decltype(&::DBOpenTable) DBOpenTable;
  decltype(&::DBMoveNext) DBMoveNext;
  decltype(&::DBGetStrItem) DBGetStrItem;
  decltype(&::DBGetIntItem) DBGetIntItem;
  decltype(&::DBGetTimeItem) DBGetTimeItem;
  decltype(&::DBGetBoolItem) DBGetBoolItem;
  decltype(&::DBCloseTable) DBCloseTable;
  decltype(&::DBGetPlayPos) DBGetPlayPos;
  decltype(&::DBSetPlayPos) DBSetPlayPos;
  void Bind(const LoadedLibrary& library, std::vector<std::string>& missing);
};

struct StreamdeskApi {
  decltype(&::LiveDllInitial) LiveDllInitial;
  decltype(&::LiveDllClose) LiveDllClose;
  decltype(&::SetMsgChannel) SetMsgChannel;
  decltype(&::GetLoginParams) GetLoginParams;
  decltype(&::Login) Login;
  decltype(&::StartRun) StartRun;
  decltype(&::Logout) Logout;
  decltype(&::Switchdisplay) Switchdisplay;
  decltype(&::SwitchAudio) SwitchAudio;
  decltype(&::SetAudioVolume) SetAudioVolume;
  decltype(&::bHasAudio) bHasAudio;
  decltype(&::fnStreamdesk) fnStreamdesk;
  decltype(&::GetDeviceConfig) GetDeviceConfig;
  decltype(&::SetDeviceConfig) SetDeviceConfig;
  decltype(&::SendPtzCommand) SendPtzCommand;
  decltype(&::SendDvrCommand) SendDvrCommand;
  void Bind(const LoadedLibrary& library, std::vector<std::string>& missing);
};

struct RewindleApi {
  decltype(&::PlaybackDllInitail) PlaybackDllInitail;
  decltype(&::PlaybackDllClose) PlaybackDllClose;
  decltype(&::RegMsgHwnd) RegMsgHwnd;
  decltype(&::PlaybackSetCallback) PlaybackSetCallback;
  decltype(&::PlaybackSetPlayCallback) PlaybackSetPlayCallback;
  decltype(&::PlaybackInitial) PlaybackInitial;
  decltype(&::PlaybackPlay) PlaybackPlay;
  decltype(&::PlaybackPause) PlaybackPause;
  decltype(&::PlaybackRewind) PlaybackRewind;
  decltype(&::PlaybackFast) PlaybackFast;
  decltype(&::PlaybackStop) PlaybackStop;
  decltype(&::PlaybackGetStatus) PlaybackGetStatus;
  decltype(&::PlaybackStart) PlaybackStart;
  decltype(&::PlaybackGetFileName) PlaybackGetFileName;
  decltype(&::PlaybackDLStart) PlaybackDLStart;
  decltype(&::PlaybackGetDownloadInfo) PlaybackGetDownloadInfo;
  decltype(&::PlaybackHandleError) PlaybackHandleError;
  decltype(&::PlaybackSwitchAudio) PlaybackSwitchAudio;
  int (*PlaybackPlayNext)(int channel, int reset, int* at_end);
  int (*PlaybackPlayLast)(int channel, int* at_start);
  int (*fnRewindle)();
  void Bind(const LoadedLibrary& library, std::vector<std::string>& missing);
};

struct CapturistApi {
  decltype(&::CapturistSetup) CapturistSetup;
  decltype(&::CapturistStartRecording) CapturistStartRecording;
  decltype(&::CapturistStopRecording) CapturistStopRecording;
  decltype(&::CapturistStopAll) CapturistStopAll;
  decltype(&::IsRecording) IsRecording;
  void Bind(const LoadedLibrary& library, std::vector<std::string>& missing);
};

struct LiveEngineApi {
  decltype(&::ReferenceLiveEngineDefaults) ReferenceLiveEngineDefaults;
  decltype(&::ReferenceLiveEngineCreate) ReferenceLiveEngineCreate;
  decltype(&::ReferenceLiveEngineDestroy) ReferenceLiveEngineDestroy;
  decltype(&::ReferenceLiveEngineSetStreamCamera) ReferenceLiveEngineSetStreamCamera;
  decltype(&::ReferenceLiveEngineSetPictureScale) ReferenceLiveEngineSetPictureScale;
  void Bind(const LoadedLibrary& library, std::vector<std::string>& missing);
};

struct PlaybackEngineApi {
  decltype(&::ReferencePlaybackEngine_Create) ReferencePlaybackEngine_Create;
  decltype(&::ReferencePlaybackEngine_Destroy) ReferencePlaybackEngine_Destroy;
  decltype(&::ReferencePlaybackEngine_Repair) ReferencePlaybackEngine_Repair;
  void Bind(const LoadedLibrary& library, std::vector<std::string>& missing);
};

// A library and the exports bound from it.
template <typename Api>
struct BoundLibrary {
  std::unique_ptr<LoadedLibrary> library;
  Api api{};
};

// The folder that holds the running dvrhost program.
std::filesystem::path ProgramFolder();

// The folder the libraries are loaded from: option when not empty, else the
// setting, else the folder of the dvrhost program when it holds
// libStreamdesk.so.1, else the installed libraries' folder relative to it
// (../lib/<multiarch>).
std::string LibraryFolder(const std::string& option);

// Each loader throws HostError (library not loaded) naming the file or the
// missing exports.
BoundLibrary<KeepbookApi> LoadKeepbook(const std::string& folder);
BoundLibrary<StreamdeskApi> LoadStreamdesk(const std::string& folder);
BoundLibrary<RewindleApi> LoadRewindle(const std::string& folder);
BoundLibrary<CapturistApi> LoadCapturist(const std::string& folder);
BoundLibrary<LiveEngineApi> LoadLiveEngine(const std::string& folder);
BoundLibrary<PlaybackEngineApi> LoadPlaybackEngine(const std::string& folder);

}  // namespace dvr::host
