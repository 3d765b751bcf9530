// Notifications to the host: posted window messages and the two callbacks.
#pragma once

#include <cstdint>

#include "playback/playback_state.h"

namespace dvr::playback {

inline constexpr uint32_t kMessagePlayback = REWINDLE_MSG_PLAYBACK;    // 2030
inline constexpr uint32_t kMessageDownload = REWINDLE_MSG_DOWNLOAD;    // 2037
inline constexpr uint32_t kMessageDiskFull = REWINDLE_MSG_DISK_FULL;   // 2038
inline constexpr uint32_t kMessageRepair = REWINDLE_MSG_REPAIR;        // 2041

// wParam of kMessagePlayback.
inline constexpr uintptr_t kPlaybackAtEnd = REWINDLE_PLAYBACK_AT_END;
inline constexpr uintptr_t kPlaybackHalted = REWINDLE_PLAYBACK_HALTED;
inline constexpr uintptr_t kPlaybackReleased = REWINDLE_PLAYBACK_RELEASED;
inline constexpr uintptr_t kPlaybackAtBegin = REWINDLE_PLAYBACK_AT_BEGIN;
inline constexpr uintptr_t kPlaybackEngineEvent = REWINDLE_PLAYBACK_ENGINE_EVENT;
inline constexpr uintptr_t kPlaybackFileChanged = REWINDLE_PLAYBACK_FILE_CHANGED;

// Posts to the host window; nothing while none is set. Any thread.
void PostToHost(const PlaybackContext& context, uint32_t message, uintptr_t wparam, intptr_t lparam);
bool HasHostWindow(const PlaybackContext& context);
// Sets the host window unless one is set or window is nullptr.
void SetHostWindowOnce(PlaybackContext& context, HostWindow* window);

// Calls the play-status callback when one is registered, inside a
// HostCallbackScope. Any thread.
void ReportPlayStatus(const PlaybackContext& context, int channel, int code, const void* address);

// Two 16-bit halves of an lParam.
intptr_t HighLow(long high, long low);

}  // namespace dvr::playback
