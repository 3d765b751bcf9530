// Marks the calls of the host's callbacks on the calling thread. An export
// that waits for the callbacks of the channel it changes (a release, a new
// file, the library's close) would never return when called from inside one,
// on that channel or on another whose callback waits in turn: such an export
// asks InsideHostCallback and refuses at once.
#pragma once

namespace dvr::playback {

// Held for the duration of one call of a host callback. Nests.
class HostCallbackScope {
 public:
  HostCallbackScope();
  ~HostCallbackScope();
  HostCallbackScope(const HostCallbackScope&) = delete;
  HostCallbackScope& operator=(const HostCallbackScope&) = delete;
};

// Whether the calling thread is inside a host callback that the library called.
bool InsideHostCallback();

}  // namespace dvr::playback
