/*
 * Reads and writes the host's registrations through atomics in the context, so posting and
 * reporting need no lock. A post passes along whatever window is currently set, while a status
 * report ends early when no callback is registered.
 */
#include "playback/host_messages.h"

#include "platform/host_window.h"
#include "playback/host_callback.h"

namespace dvr::playback {

void PostToHost(const PlaybackContext& context, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  platform::PostToHostWindow(context.host_window.load(std::memory_order_acquire), message, wparam, lparam);
}

bool HasHostWindow(const PlaybackContext& context) {
  return context.host_window.load(std::memory_order_acquire) != nullptr;
}

void SetHostWindowOnce(PlaybackContext& context, HostWindow* window) {
  if (window == nullptr) return;
  HostWindow* none = nullptr;
  // The exchange succeeds only while the slot is still nullptr, so the first window stays and a
  // later one is dropped.
  context.host_window.compare_exchange_strong(none, window, std::memory_order_acq_rel);
}

void ReportPlayStatus(const PlaybackContext& context, int channel, int code, const void* address) {
  const DvrPlayStatusCallback callback = context.status_callback.load(std::memory_order_acquire);
  if (callback == nullptr) return;
  const HostCallbackScope scope;
  // Relaxed is enough here: RegisterStatusCallback stores the user value before its release store
  // of the callback, which the acquire load above pairs with.
  callback(context.status_user.load(std::memory_order_relaxed), channel, code, address);
}

intptr_t HighLow(long high, long low) {
  // The uint16_t casts keep a negative half from spilling over the other: high 2 and low -1 give
  // 0x0002FFFF.
  const auto high_bits = static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
  return static_cast<intptr_t>(high_bits | static_cast<uint16_t>(low));
}

}  // namespace dvr::playback
