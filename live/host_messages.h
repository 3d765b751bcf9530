// Notifications posted to the host window.
#pragma once

#include <cstdint>

#include "streamdesk.h"

namespace dvr::live {

struct LiveState;

inline constexpr uint32_t kMessageConnectionBroken = STREAMDESK_MSG_CONNECTION_BROKEN;  // 2024
inline constexpr uint32_t kMessageReloginDone = STREAMDESK_MSG_RELOGIN_DONE;            // 2025
inline constexpr uint32_t kMessageStatus = STREAMDESK_MSG_STATUS;                       // 2027
inline constexpr uint32_t kMessageStall = STREAMDESK_MSG_STALL;                         // 2033
inline constexpr uint32_t kMessageServerExtra = STREAMDESK_MSG_SERVER_EXTRA;            // 2044

// wParam of kMessageStatus.
inline constexpr uintptr_t kStatusPicture = STREAMDESK_STATUS_PICTURE;
inline constexpr uintptr_t kStatusStream = STREAMDESK_STATUS_STREAM;
inline constexpr uintptr_t kStatusChannelNumber = STREAMDESK_STATUS_CHANNEL_NUMBER;

// lParam of kMessageStall.
inline constexpr intptr_t kStallReported = 0;     // engine error -3
inline constexpr intptr_t kStallRepeated = 1;     // engine error -4

// Posts to the host window; does nothing while no window is known. Any thread.
void PostToHost(const LiveState& state, uint32_t message, uintptr_t wparam, intptr_t lparam);

// True while a host window is known.
bool HasHostWindow(const LiveState& state);

}  // namespace dvr::live
