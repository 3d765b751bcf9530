// The four live-library entry points as plain functions that record what an
// engine hands them, for tests of an engine alone. One recorder serves the
// process (the entry points carry no user value); Reset clears it. Every
// member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "dvr_types.h"
#include "live_engine.h"

namespace dvr::test {

struct RecordedPicture {
  int slot = 0;
  int width = 0;
  int height = 0;
  bool time_flag = false;
  SYSTEMTIME picture_time{};
  int channel_number = 0;
  int field_height_flag = 0;
  std::vector<uint8_t> first_row;  // the first row's bytes, 4 a pixel
  std::thread::id thread;
};

struct RecordedBits {
  int slot = 0;
  std::vector<uint8_t> data;
  uint8_t kind = 0;
  uint8_t coding = 0;
  uint8_t channel = 0;
  int width = 0;
  int height = 0;
  bool time_flag = false;
  SYSTEMTIME frame_time{};
  uint32_t time_stamp = 0;
};

struct RecordedSound {
  int slot = 0;
  uint32_t length = 0;
  std::vector<uint8_t> format;
  std::vector<int16_t> samples;
};

struct RecordedCallError {
  int slot = 0;
  int code = 0;
};

class EntryPointRecorder {
 public:
  static EntryPointRecorder& Instance();
  // The table to register with an engine.
  static const LiveEntryPoints* Table();

  void Reset();
  std::vector<RecordedPicture> Pictures() const;
  std::vector<RecordedBits> Bits() const;
  std::vector<RecordedSound> Sounds() const;
  std::vector<RecordedCallError> CallErrors() const;
  int PictureCount() const;
  // Waits in real time for the condition over the recorder; false on timeout.
  bool WaitUntil(const std::function<bool(const EntryPointRecorder&)>& condition,
                 std::chrono::milliseconds timeout) const;
  bool WaitForPictures(int count, std::chrono::milliseconds timeout) const;
  bool WaitForCallErrors(int count, std::chrono::milliseconds timeout) const;
  // Makes each picture call take this long (a slow host).
  void SetPictureDelay(std::chrono::milliseconds delay);
  // Set while an entry point runs; a test checks that none runs after Disconnect.
  int CallsInProgress() const;

 private:
  static int GetBits(unsigned char slot, long bits, long extra);
  static int GetRawAudio(unsigned char slot, long audio, long extra);
  static int GetRawImage(unsigned char slot, long frame, long extra);
  static int GetCallError(int slot, int code, int a, int b);
  void Notify();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedPicture> pictures_;
  std::vector<RecordedBits> bits_;
  std::vector<RecordedSound> sounds_;
  std::vector<RecordedCallError> call_errors_;
  std::chrono::milliseconds picture_delay_{0};
  int in_progress_ = 0;
  uint64_t generation_ = 0;  // counts changes, so that a wait misses none
};

}  // namespace dvr::test
