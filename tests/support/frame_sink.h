// An image callback for tests: it keeps a copy of every FrameRecord it
// receives, with the connection name the record points to, since the record
// is valid only during the call; or, made for test mode, of every TestFrame. The callback runs on
// engine threads; every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dvr_records.h"
#include "dvr_types.h"
#include "tests/support/default_wait.h"

namespace dvr::test {

struct ReceivedFrame {
  FrameRecord record{};     // FrameRecords sink: the record
  TestFrame test_frame{};   // TestFrames sink: the record
  std::string name;         // the text at record.name, "" when null
  std::thread::id thread;   // the thread that called back
};

class FrameSink {
 public:
  enum class Records { kFrameRecords, kTestFrames };
  explicit FrameSink(Records records = Records::kFrameRecords) : records_(records) {}

  // The pair to hand to StartRun; its user value is this sink.
  DvrFrameCallbackPair pair() { return {&FrameSink::Receive, reinterpret_cast<uintptr_t>(this)}; }

  int Count() const;
  std::vector<ReceivedFrame> Frames() const;
  // The last frame; a default ReceivedFrame when none has come.
  ReceivedFrame Last() const;
  // Waits in real time until count frames in all have come; false on timeout.
  bool WaitForCount(int count, std::chrono::milliseconds timeout = kDefaultWait) const;
  void Clear();

 private:
  static void Receive(uintptr_t user, const void* record);

  const Records records_;
  mutable std::mutex mutex_;
  mutable std::condition_variable received_;
  std::vector<ReceivedFrame> frames_;
};

}  // namespace dvr::test
