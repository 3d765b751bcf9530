// The library-wide state of Streamdesk: one object from LiveDllInitial to
// LiveDllClose. It is shared: the exports reach it through CurrentLiveState,
// each LiveConnection and the relogin worker hold it, so it lives on until
// the last of them is done with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "capturist.h"
#include "dvr_types.h"
#include "live/live_audio_output.h"
#include "live/relogin_lock.h"
#include "live/relogin_worker.h"
#include "live/shared_stopwatch.h"
#include "live_engine.h"
#include "platform/module.h"

namespace dvr::live {

// Keepbook's DBAddRecord(kind, record).
using DatabaseAddRecordFunction = int (*)(unsigned int kind, const void* record);

struct LiveState {
  // Set by LiveDllInitial before the state is shared; read-only afterwards.
  LiveEngine* engine = nullptr;
  DatabaseAddRecordFunction database_add_record = nullptr;
  platform::ModuleHandle companion_module = nullptr;
  CapturistGetBitsImageHandleFunction get_bits_image_handle = nullptr;
  CapturistIsRecordingFunction is_recording = nullptr;

  // Held by a relogin pass and by Logout for their whole length.
  ReloginLock relogin_lock;
  ReloginWorker relogin_worker;

  std::atomic<HostWindow*> host_window{nullptr};
  std::atomic<uint8_t> status_slot{0};
  std::atomic<int32_t> audio_slot{0};
  std::atomic<int32_t> audio_switch{1};
  std::atomic<int32_t> test_mode{0};
  std::atomic<int32_t> closing{0};

  SharedStopwatch picture_status_stopwatch;
  SharedStopwatch stream_status_stopwatch;

  std::atomic<int32_t> pending_relogins{0};
  std::atomic<int32_t> relogin_pacing{0};  // the relogin worker's alone

  LiveAudioOutput audio;
};

// The state of the running library, or nothing before LiveDllInitial and
// after LiveDllClose. Any thread.
std::shared_ptr<LiveState> CurrentLiveState();
// Only LiveDllInitial and LiveDllClose change it.
void SetCurrentLiveState(std::shared_ptr<LiveState> state);

}  // namespace dvr::live
