// What a host of libRewindle.so does and sees in the tests of the engine
// under it: it answers the window's engine events with PlaybackHandleError
// as a host's message loop does, and it keeps what its two callbacks receive.
// The callbacks run on engine threads; every member may be called from any
// thread, RunUntil from the test's own (the host thread).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "dvr_types.h"
#include "tests/support/gate.h"
#include "tests/support/rewindle_module.h"
#include "tests/support/test_host_window.h"

namespace dvr::test {

struct HostFrame {
  std::string title;  // the channel's title the record names
  int bar = -1;       // FindBar of its pixels; -1 without pixels
};

struct HostStatus {
  int channel = 0;
  int code = 0;
  std::string name;  // PlayInfo's name (codes 0 and 7) or the path that failed (code 8)
  SYSTEMTIME picture_time{};
};

class RewindleHost {
 public:
  RewindleHost(const RewindleExports& exports, TestHostWindow& window) : exports_(exports), window_(window) {}
  RewindleHost(const RewindleHost&) = delete;
  RewindleHost& operator=(const RewindleHost&) = delete;

  // Registers the two callbacks with the started library; this object must
  // outlive PlaybackDllClose.
  void RegisterCallbacks();
  // Answers every engine event (message 2030, wParam 5) with
  // PlaybackHandleError until the library has posted 2030 with wparam for
  // channel count times; false when that does not come within 20 s.
  bool RunUntil(uintptr_t wparam, int channel, int count = 1);

  // Frames after the first `pass` wait in the callback while gate is closed
  // (nullptr: none wait).
  void HoldFramesAt(Gate* gate, int pass);
  void Clear();
  std::vector<HostFrame> Frames();
  std::vector<HostStatus> Statuses();
  // Waits until count frames have come; false after 10 s.
  bool WaitForFrames(std::size_t count);

 private:
  static void OnFrame(uintptr_t user, const void* record);
  static void OnStatus(uintptr_t user, int32_t channel, int32_t code, const void* address);

  const RewindleExports& exports_;  // filled in before the first call
  TestHostWindow& window_;
  std::size_t answered_ = 0;  // messages of the window looked at by RunUntil

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HostFrame> frames_;
  std::vector<HostStatus> statuses_;
  Gate* gate_ = nullptr;
  int pass_ = 0;
};

}  // namespace dvr::test
