// A device for the engine's tests, on the scripted server: "/kmx/device",
// an MJPEG stream with X-Device-Time on "/kmx/video", mu-law sound on
// "/kmx/audio", and "OK" to "/kmx/display" and "/kmx/command". How the
// picture stream behaves is the test's choice, to show breaks and bad input.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/reference/live_engine/scripted_http_server.h"

namespace dvr::test {

enum class StreamAfterPictures {
  kContinue,   // pictures for as long as the client reads
  kClose,      // the server ends the stream
  kSilence,    // the connection stays open and nothing more comes
  kNoBoundary, // bytes keep coming, but never the next boundary
};

struct ScriptedDeviceScript {
  int device_type = 24;
  int channels = 1;
  int width = 352;
  int height = 288;
  std::chrono::milliseconds picture_interval{40};
  int pictures = 0;  // pictures before `after`; 0 = no limit
  StreamAfterPictures after = StreamAfterPictures::kContinue;
  bool truncate_pictures = false;  // every JPEG cut to half its length
  std::string device_time = "2026-12-18 10:20:30.456";
  int video_status = 200;
  int sound_ticks = 0;  // 40 ms pieces of sound before the sound stream ends; 0 = no end
  std::vector<uint8_t> jpeg{};  // the picture sent; empty = a solid colour of width x height
};

class ScriptedDevice {
 public:
  explicit ScriptedDevice(ScriptedDeviceScript script);
  uint16_t port() const { return server_.port(); }
  std::vector<ScriptedRequest> Requests() const { return server_.Requests(); }
  int RequestCount(const std::string& prefix) const;
  // Video streams that were open at some time and have since ended.
  int EndedVideoStreams() const { return ended_video_.load(); }
  // Pictures written on every video stream so far.
  int PicturesSent() const { return pictures_sent_.load(); }
  void Stop() { server_.Stop(); }

 private:
  void Handle(const ScriptedRequest& request, ScriptedConnection& connection);
  void StreamPictures(ScriptedConnection& connection);
  void StreamSound(ScriptedConnection& connection);

  const ScriptedDeviceScript script_;
  const std::vector<uint8_t> jpeg_;
  std::atomic<int> ended_video_{0};
  std::atomic<int> pictures_sent_{0};
  ScriptedHttpServer server_;
};

}  // namespace dvr::test
