// The streams of one connection between Start and Disconnect: a thread
// that reads, decodes and delivers its pictures, and, while sound is on, a
// thread that delivers its sound. A stream that ends or stalls is reported
// once as a break; Stop ends both threads before it returns, and no entry
// point is called after that.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "live_engine.h"
#include "reference/live_engine/engine_settings.h"
#include "reference/live_engine/frame_delivery.h"
#include "reference/live_engine/url_template.h"

struct AVPacket;

namespace dvr::live_engine {

// Display modes of SetDisplayMode.
inline constexpr int kDisplayNothing = 0;
inline constexpr int kDisplayVideo = 2;
inline constexpr int kDisplayVideoAndSound = 3;

struct SessionPlan {
  uint8_t slot = 0;
  StreamTarget target;    // channel = the video channel
  // A generic stream camera's URL (without credentials; the target's go in):
  // read by FFmpeg, its frames stamped with this computer's clock. Empty = the
  // device's own stream, or the settings' URL template.
  std::string stream_url;
  int audio_channel = 0;
  bool sound = false;     // the device delivers sound
  int display_mode = kDisplayVideo;
  int picture_scale = 1;  // MJPEG pictures at 1/picture_scale of their size
  LiveEntryPoints entry_points{};
};

class StreamSession {
 public:
  StreamSession(const EngineSettings& settings, SessionPlan plan);
  ~StreamSession();
  StreamSession(const StreamSession&) = delete;
  StreamSession& operator=(const StreamSession&) = delete;

  // Starts the picture thread and waits until its stream has opened (true)
  // or failed to open within the connect time-out (false; the thread has
  // ended). Call once.
  bool Start();
  // Pictures only in modes 2 and 3, sound only in mode 3; compressed frames
  // in every mode. Host thread.
  void SetDisplayMode(int mode);
  // MJPEG pictures at 1/denominator (1, 2, 4, 8) from the next one. Any thread.
  void SetPictureScale(int denominator) { picture_scale_.store(denominator); }
  // Ends both threads; idempotent.
  void Stop();
  // After Start returned false: FFmpeg's error for a URL stream that did
  // not open (AVERROR_STREAM_NOT_FOUND when it holds no pictures), else 0.
  int open_error() const { return open_error_; }

 private:
  void RunPictures();
  bool RunDevicePictures();
  bool RunTemplatedPictures();
  void RunSound();
  void StopSound();
  void Opened(bool opened);
  void PictureArrived();
  bool Stalled() const;
  void RememberPictureTime(const SYSTEMTIME& time);
  std::optional<SYSTEMTIME> LastPictureTime() const;
  // Decodes and delivers one compressed picture (packet: the same bytes as
  // FFmpeg demuxed them, or null); false when the decoder failed or the
  // picture is above the size limits.
  bool TakePicture(media::PictureDecoder& decoder, std::span<const uint8_t> bytes, const AVPacket* packet, uint8_t kind,
                   uint8_t coding, const std::optional<SYSTEMTIME>& device_time);
  static int InterruptTemplatedStream(void* session);

  const EngineSettings& settings_;
  const SessionPlan plan_;
  const FrameDelivery delivery_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> sound_stop_{false};
  std::atomic<bool> sound_running_{false};
  std::atomic<int> display_mode_;
  std::atomic<int> picture_scale_;
  std::atomic<bool> opened_{false};
  std::atomic<std::chrono::steady_clock::rep> last_picture_{0};
  // The device clock of the last picture that carried one; sound blocks
  // carry it, so that sound never looks like frames of a device without a
  // clock (which the library would set).
  mutable std::mutex picture_time_mutex_;
  std::optional<SYSTEMTIME> picture_time_;
  std::chrono::steady_clock::time_point open_deadline_{};
  std::promise<bool> open_result_;
  bool open_reported_ = false;  // picture thread only
  int open_error_ = 0;          // written by the picture thread before it reports the open
  std::thread picture_thread_;
  std::mutex sound_mutex_;  // guards sound_thread_ against SetDisplayMode and Stop
  std::thread sound_thread_;
};

}  // namespace dvr::live_engine
