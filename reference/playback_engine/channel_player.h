// One file channel of the playback engine: its recording, its decoder and
// the thread that hands pictures and sound to the playback library at the
// pace of the transport. Where MJPEG pictures are far enough apart, a
// picture decoded in its turn starts a burst: the thread decodes the next
// few at once and shows each at its time. Frames read ahead are dropped at
// every transport command, and reading goes on after the last picture shown,
// so that none of them is shown after a step, a direction change or a pause.
// The host's thread calls the public members; the player's own thread calls
// the entry points. The destructor stops and joins the thread, so it must
// not run on that thread (see OnOwnThread).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "playback_engine.h"
#include "reference/media/picture_decoder.h"
#include "reference/playback_engine/engine_records.h"
#include "reference/playback_engine/read_ahead.h"
#include "reference/playback_engine/recording_cursor.h"
#include "reference/playback_engine/sound_block.h"
#include "reference/playback_engine/transport.h"

namespace dvr::engine {

// Display flags.
inline constexpr int32_t kDisplayHidden = 0;
inline constexpr int32_t kDisplayPicture = 2;
inline constexpr int32_t kDisplayPictureAndSound = 3;

// A player that plays one piece of a longer whole on its channel (the
// pieces of a download, one player after another) is told so: its events go
// to the whole's owner instead of the library, its pictures name the
// piece's file, and it starts with the whole's display flags.
struct PieceOfWhole {
  std::function<void(int event)> events;
  std::string file_name;
  int32_t display_flags = kDisplayPicture;
};

class ChannelPlayer {
 public:
  ChannelPlayer(int channel, const PlaybackEntryPoints& entry_points);
  ChannelPlayer(int channel, const PlaybackEntryPoints& entry_points, PieceOfWhole piece);
  ~ChannelPlayer();
  ChannelPlayer(const ChannelPlayer&) = delete;
  ChannelPlayer& operator=(const ChannelPlayer&) = delete;

  // Opens the recording and starts playing it; false when it cannot be read
  // at all. Damage found later is reported as a broken-file event. Once only.
  bool Open(const OpenParams& params, bool reset);
  void Control(const TransportCommand& command);
  void Display(int32_t flags);
  // Pauses; single frames still come with Step.
  void Hold();
  // Asks the thread to end without waiting for it.
  void RequestStop();
  bool OnOwnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  // One step of running play; serial is the command it runs under.
  void PlayPaced(Direction direction, int factor, uint64_t serial);
  // One picture in direction at once (a Step).
  void PlayOne(Direction direction);
  // Takes the next frame into current_: the oldest read ahead, else the
  // cursor's next in direction.
  CursorStep Read(Direction direction);
  CursorStep ReadFromCursor(Direction direction, HeldFrame* into);
  // After a picture shown under serial: reads on and decodes the next
  // MJPEG pictures while there is room and the command still holds.
  void DecodeAhead(Direction direction, uint64_t serial);
  // Drops the frames read ahead; reading goes on from the oldest of them.
  void DropAhead();
  // Drops them and current_ too, which is read again.
  void DropCurrent();
  static bool Skippable(const kmx::FrameInfo& info, Direction direction);
  bool OpenDecoderFor(const kmx::FrameInfo& info);
  // Waits until time or a new command; true when a new command came.
  bool WaitUntil(Clock::time_point time, uint64_t serial);
  bool DeliverPicture();
  // Hands the record to the playback library; the time it holds the call
  // does not count as lateness.
  void HandOver(const EngineFrame& record);
  void DeliverSound(Direction direction, int factor);
  void ReachBound(Direction direction, uint64_t serial);
  void Break();
  void Report(int event);

  const int channel_;
  const PlaybackEntryPoints entry_points_;
  const std::optional<PieceOfWhole> piece_;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_:
  bool stop_ = false;
  bool paused_ = false;
  bool at_bound_ = false;
  bool broken_ = false;
  Direction direction_ = Direction::Forward;
  int speed_step_ = 0;
  int32_t display_flags_ = kDisplayPicture;
  std::deque<Direction> steps_;
  uint64_t serial_ = 0;  // raised by every transport command

  // The thread's own:
  RecordingCursor cursor_;
  media::PictureDecoder decoder_;
  SoundBlock sound_;
  HeldFrame current_;  // the frame being handled
  ReadAhead ahead_;
  uint64_t ahead_serial_ = 0;  // the command the frames ahead were read under
  bool sound_on_ = false;
  bool being_recorded_ = false;
  Clock::time_point due_{};
  int64_t last_time_ = -1;       // milliseconds of the last paced picture
  uint64_t paced_serial_ = UINT64_MAX;
  Direction decoded_direction_ = Direction::Forward;
  Clock::duration idle_{};       // waited at the end of a growing file
  bool skipped_ = false;         // the last picture read was passed over
};

}  // namespace dvr::engine
