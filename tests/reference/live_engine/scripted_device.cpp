/*
 * Answers each request by the path at the start of its target: short replies go out at once, while
 * picture and sound streams hold the connection's thread until the client leaves, the server stops
 * or the script's limit is reached. Several streams can run together, since script_ and jpeg_ are
 * const and the counters are atomic.
 */
#include "tests/reference/live_engine/scripted_device.h"

#include "tests/reference/live_engine/test_pictures.h"

namespace dvr::test {
namespace {

constexpr char kBoundary[] = "devicepart";
// Mu-law bytes sent every 40 ms: 8000 a second.
constexpr std::size_t kSoundBytesPerTick = 320;
constexpr auto kSoundTick = std::chrono::milliseconds(40);
// The mu-law code of the sample value 0 and of a loud negative one.
constexpr uint8_t kMuLawSilence = 0xFF;
constexpr uint8_t kMuLawLoud = 0x00;

}  // namespace

// server_ is declared last because its threads may call Handle as soon as it is built, when the
// script, picture and counters must exist. It is also destroyed first, which joins those threads
// while the other members are still alive.
ScriptedDevice::ScriptedDevice(ScriptedDeviceScript script)
    : script_(std::move(script)),
      jpeg_(script_.jpeg.empty() ? SolidJpeg(script_.width, script_.height, 0x20, 0x80, 0xE0) : script_.jpeg),
      server_([this](const ScriptedRequest& request, ScriptedConnection& connection) { Handle(request, connection); }) {}

int ScriptedDevice::RequestCount(const std::string& prefix) const {
  int count = 0;
  // Works on a copy of the request list. The prefix "/kmx/video" also counts targets with a query
  // after it.
  for (const ScriptedRequest& request : server_.Requests()) count += request.target.starts_with(prefix) ? 1 : 0;
  return count;
}

void ScriptedDevice::Handle(const ScriptedRequest& request, ScriptedConnection& connection) {
  const std::string& target = request.target;
  if (target == "/kmx/device") {
    const std::string body = "DeviceType=" + std::to_string(script_.device_type) +
                             "\r\nChannels=" + std::to_string(script_.channels) + "\r\nName=Scripted\r\n";
    connection.Write(ReplyHead("200 OK", "Content-Type: text/plain\r\n") + body);
  } else if (target.starts_with("/kmx/video")) {
    // A refused request gets a head without a body and does not count as an ended stream.
    if (script_.video_status != 200) {
      connection.Write(ReplyHead(std::to_string(script_.video_status) + " Refused", ""));
      return;
    }
    StreamPictures(connection);
    ++ended_video_;
  } else if (target.starts_with("/kmx/audio")) {
    StreamSound(connection);
  } else if (target.starts_with("/kmx/display") || target.starts_with("/kmx/command")) {
    connection.Write(ReplyHead("200 OK", "Content-Type: text/plain\r\n") + "OK");
  } else {
    connection.Write(ReplyHead("404 Not Found", ""));
  }
}

void ScriptedDevice::StreamPictures(ScriptedConnection& connection) {
  const std::string type = std::string("Content-Type: multipart/x-mixed-replace; boundary=") + kBoundary + "\r\n";
  if (!connection.Write(ReplyHead("200 OK", type))) return;
  std::vector<uint8_t> picture = jpeg_;
  // Cut before framing, so Content-Length matches the shortened data and only the JPEG itself is
  // broken: 1001 bytes become 500.
  if (script_.truncate_pictures) picture.resize(picture.size() / 2);
  // Paced by a timetable, so that the rate holds however long a write takes.
  auto next = std::chrono::steady_clock::now();
  for (int sent = 0; script_.pictures == 0 || sent < script_.pictures; ++sent) {
    if (!connection.Write(MjpegPart(kBoundary, picture, script_.device_time))) return;
    ++pictures_sent_;
    // With a 40 ms interval, a write of 15 ms leaves a pause of 25 ms. If the write takes 60 ms
    // there is no pause, and the following picture is due at 80 ms, so the lost time is caught up.
    next += script_.picture_interval;
    const auto now = std::chrono::steady_clock::now();
    if (next > now && !connection.Pause(std::chrono::duration_cast<std::chrono::milliseconds>(next - now))) return;
  }
  // Not reached when script_.pictures is 0, because that loop ends only by returning. The two
  // cases that return here let the server close the connection.
  switch (script_.after) {
    case StreamAfterPictures::kContinue:
    case StreamAfterPictures::kClose:
      return;
    case StreamAfterPictures::kSilence:
      // Nothing is written here, so a client that leaves goes unnoticed and only a server stop
      // ends the wait.
      while (connection.Pause(script_.picture_interval)) {
      }
      return;
    case StreamAfterPictures::kNoBoundary:
      while (connection.Write(std::string(1024, 'x')) && connection.Pause(std::chrono::milliseconds(5))) {
      }
      return;
  }
}

void ScriptedDevice::StreamSound(ScriptedConnection& connection) {
  if (!connection.Write(ReplyHead("200 OK", "Content-Type: audio/basic\r\n"))) return;
  std::string tick(kSoundBytesPerTick, static_cast<char>(kMuLawSilence));
  // Every second byte is loud, so 160 of the 320 samples are, and the sound is clearly not
  // silence.
  for (std::size_t at = 0; at < tick.size(); at += 2) tick[at] = static_cast<char>(kMuLawLoud);
  for (int sent = 0; script_.sound_ticks == 0 || sent < script_.sound_ticks; ++sent) {
    if (!connection.Write(tick) || !connection.Pause(kSoundTick)) return;
  }
}

}  // namespace dvr::test
