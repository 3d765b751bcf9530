// The exports of Streamdesk. Each one catches everything: no exception
// leaves the library; a failure gives the export's empty-slot result.
#include "streamdesk.h"

#include <memory>

#include "common/export_guard.h"
#include "live/bits_path.h"
#include "live/call_error.h"
#include "live/connection_records.h"
#include "live/display_switch.h"
#include "live/library_lifecycle.h"
#include "live/library_settings.h"
#include "live/live_audio.h"
#include "live/live_state.h"
#include "live/login.h"
#include "live/logout.h"
#include "live/motion_settings.h"
#include "live/picture_path.h"
#include "live/server_extra.h"
#include "live/start_run.h"

namespace {

using dvr::Guarded;

// The engine passes a record's address as a plain number; this turns it back into a typed pointer.
// An address of 0 becomes a null pointer, which TakeSound, for one, tests for. Callers name a
// const record type where the record is only read.
template <typename Record>
Record* RecordAt(long address) {
  return reinterpret_cast<Record*>(address);
}

}  // namespace

extern "C" {

// Gives 1 on success and also when the library is already running. An exception gives 0; the state
// is published as the last step, so a start that throws before it leaves no current state and a
// later call begins afresh.
int LiveDllInitial(void* database_module, void* companion_module, LiveEngine* engine) {
  return Guarded(0, [&] { return dvr::live::InitializeLibrary(database_module, companion_module, engine); });
}

void LiveDllClose(void) {
  Guarded([] { dvr::live::CloseLibrary(); });
}

void SetMsgChannel(unsigned char slot) {
  Guarded([&] { dvr::live::SetStatusSlot(slot); });
}

void SetTestMode(int flag) {
  Guarded([&] { dvr::live::SetTestModeFlag(flag); });
}

LoginParams* GetLoginParams(unsigned char slot) {
  // The result type is spelled out because nullptr alone does not carry it.
  return Guarded<LoginParams*>(nullptr, [&] { return dvr::live::FindLoginParams(slot); });
}

// One export for two operations: with params it opens a new connection in the lowest empty slot
// and ignores the slot argument; without params it logs the existing connection of slot in again,
// and window, sound_on and volume are ignored. Returns the slot on success, 0 when the library is
// not started.
int Login(unsigned char slot, HostWindow* window, LoginParams* params, const int* sound_on,
          unsigned short volume) {
  return Guarded(0, [&] {
    const std::shared_ptr<dvr::live::LiveState> state = dvr::live::CurrentLiveState();
    if (state == nullptr) return 0;
    if (params == nullptr) return dvr::live::LoginExistingConnection(*state, slot);
    // The shared pointer itself is passed on, because the new connection keeps the state alive; a
    // relogin needs only a reference for the length of the call.
    return dvr::live::LoginNewConnection(state, window, *params, sound_on, volume);
  });
}

void StartRun(unsigned char slot, const DvrFrameCallbackPair* image_callback,
              const DvrFrameCallbackPair* second_callback) {
  Guarded([&] { dvr::live::StartRunConnection(slot, image_callback, second_callback); });
}

int Logout(unsigned char slot) {
  return Guarded(0, [&] { return dvr::live::LogoutConnection(slot); });
}

int SetLoginParams(unsigned char slot, const LoginParams* params) {
  return Guarded(0, [&] { return dvr::live::ChangeLoginAddress(slot, params); });
}

int GetLoginGetParams(unsigned char slot, void* destination) {
  return Guarded(0, [&] { return dvr::live::CopyConnectBlock(slot, destination); });
}

int SetServerExtraParam(unsigned char slot, unsigned char kind, const int* value) {
  return Guarded(0, [&] { return dvr::live::SetServerExtra(slot, kind, value); });
}

void Switchdisplay(unsigned char show, unsigned char hide, unsigned char slot, int with_sound) {
  Guarded([&] { dvr::live::SwitchDisplay(show, hide, slot, with_sound); });
}

int SetMotionSettingSwitch(unsigned char slot, int on, void* buffer, HostEvent* event) {
  return Guarded(0, [&] { return dvr::live::SetMotionCopy(slot, on, buffer, event); });
}

void SwitchAudio(unsigned char slot, int on, int remember) {
  Guarded([&] { dvr::live::SwitchSound(slot, on, remember); });
}

// Only the low 16 bits count; see SetSoundVolume.
void SetAudioVolume(unsigned int volume) {
  Guarded([&] { dvr::live::SetSoundVolume(volume); });
}

void SetVolumeCtrl(int on) {
  Guarded([&] { dvr::live::SetSoundVolumeControl(on); });
}

int bHasAudio(unsigned char slot) {
  return Guarded(0, [&] { return dvr::live::HasSound(slot); });
}

}  // extern "C"

// The return value is 0 whether the block was used, ignored or failed, so it tells the engine
// nothing about the outcome. The last argument is not used.
int KMX_GetBits(unsigned char slot, long bits, long) {
  Guarded([&] { dvr::live::TakeBits(slot, RecordAt<const LiveBits>(bits)); });
  return 0;
}

int KMX_GetRawImage(unsigned char slot, long frame, long) {
  Guarded([&] { dvr::live::TakePicture(slot, RecordAt<const LiveFrame>(frame)); });
  return 0;
}

// Unlike the other entry points, this one passes its result on to the engine, and the record is
// not const because playing writes the queue depth into it. A caught exception gives 0, the same
// value as a dropped block.
int KMX_GetRawAudio(unsigned char slot, long audio, long) {
  return Guarded(0, [&] { return dvr::live::TakeSound(slot, RecordAt<LiveAudio>(audio)); });
}

// Takes slot as an int, where the other entry points take an unsigned char. The last two arguments
// are ignored.
int KMX_GetCallError(int slot, int code, int, int) {
  Guarded([&] { dvr::live::HandleCallError(slot, code); });
  return 0;
}
