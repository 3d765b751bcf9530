// The entry points a playback library registers with the engine, recorded
// for tests: every picture (with the bar position its pixels show), sound
// block and event, with waits for them. The entry points are plain
// functions, so the listener is one object per process; Reset() between tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "playback_engine.h"
#include "tests/support/gate.h"

namespace dvr::test {

struct SeenPicture {
  int channel = 0;
  int64_t time = 0;       // milliseconds of the picture time
  int width = 0;
  int height = 0;
  bool has_pixels = false;
  int bar = -1;           // the column where the bright bar starts, -1 when none
  int32_t position = 0;
  int progress = 0;
  std::string file_name;  // what the engine names (the download channel's pieces)
  std::chrono::steady_clock::time_point arrived;
};

struct SeenEvent {
  long source = 0;
  long code = 0;
  std::string text;  // codes 5 and 6
};

class EngineListener {
 public:
  static EngineListener& Get();
  static const PlaybackEntryPoints& EntryPoints();

  void Reset();
  // Pictures after the first `pass` are let through only while gate is open
  // (nullptr: all pass).
  void HoldPicturesAt(Gate* gate, int pass);
  // Events after the first `pass` are recorded, then let through only while
  // gate is open (nullptr: all pass): the download's thread waits there.
  void HoldEventsAt(Gate* gate, int pass);
  // The same from the first status text that begins with text on.
  void HoldEventsFrom(Gate* gate, const std::string& text);

  // Runs hook inside every picture entry point call from now on, after the
  // gate (empty: none).
  void SetPictureHook(std::function<void()> hook);

  std::vector<SeenPicture> Pictures();
  std::vector<SeenEvent> Events();
  int AudioBlocks();
  int AudioBytes();
  int FirstSample();
  // Waits until predicate holds over the pictures and events; false after timeout.
  bool WaitFor(const std::function<bool(const std::vector<SeenPicture>&, const std::vector<SeenEvent>&)>& predicate,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  bool WaitForEvent(long source, long code, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  bool WaitForPictures(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

  void TakePicture(unsigned char channel, const void* frame);
  void TakeAudio(const void* audio);
  void TakeEvent(long source, long code, long data);
};

}  // namespace dvr::test
