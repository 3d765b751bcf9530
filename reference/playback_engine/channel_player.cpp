#include "reference/playback_engine/channel_player.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "reference/capturist/kmx_format.h"

namespace dvr::engine {
namespace {

using std::chrono::milliseconds;

// A gap between two pictures longer than this (or a clock jump) plays as this.
constexpr int64_t kLongestPause = 1000;
// Later than this behind the timetable, the timetable starts again from now.
constexpr milliseconds kRebaseLateness{500};
// At a raised speed, a picture this late is passed over undecoded.
constexpr milliseconds kSkipLateness{40};
// Pictures this far apart at the speed played are decoded in bursts: over
// a shorter wait the decoder's code and data stay in the caches, and a burst
// would cost more (in copying the pictures it buffers) than it saves.
constexpr milliseconds kBurstWait{10};
// At the end of a file being recorded: how often to look for more, and for
// how long before the end counts.
constexpr milliseconds kGrowthPoll{100};
// Counted in polls: 30 waits of 100 ms in a row without a new frame, then the end is reported.
constexpr milliseconds kGrowthGiveUp{3000};

// Every coding other than H.264 is decoded as MJPEG.
AVCodecID CodecOf(uint8_t coding) { return coding == kmx::kCodingH264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MJPEG; }

}  // namespace

ChannelPlayer::ChannelPlayer(int channel, const PlaybackEntryPoints& entry_points)
    : channel_(channel), entry_points_(entry_points) {}

ChannelPlayer::ChannelPlayer(int channel, const PlaybackEntryPoints& entry_points, PieceOfWhole piece)
    : channel_(channel), entry_points_(entry_points), piece_(std::move(piece)) {}

ChannelPlayer::~ChannelPlayer() {
  RequestStop();
  // Not joinable when Open was never called or failed, since the thread starts as its last step.
  if (thread_.joinable()) thread_.join();
}

void ChannelPlayer::RequestStop() {
  {
    // Set under the mutex so that the thread cannot test the old value and then go to sleep past
    // the notification.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

bool ChannelPlayer::Open(const OpenParams& params, bool reset) {
  // The path may fill its field without a terminating zero, so the length is bounded by the field.
  const std::string path(params.path, strnlen(params.path, sizeof params.path));
  if (!cursor_.Open(path, params.range_start_offset, params.range_end_offset)) return false;
  sound_on_ = params.sound == 1;
  being_recorded_ = params.being_recorded != 0;
  {
    std::lock_guard lock(mutex_);
    display_flags_ = piece_ ? piece_->display_flags : sound_on_ ? kDisplayPictureAndSound : kDisplayPicture;
    // With reset, the direction and speed that Control set before Open stay in force and those in
    // params are ignored.
    if (!reset) {
      direction_ = params.backward != 0 ? Direction::Backward : Direction::Forward;
      speed_step_ = std::clamp<int>(params.speed_step, 0, kFastestStep);
    }
  }
  // Started last: sound_on_ and being_recorded_ are read by the thread without the mutex, so they
  // must be written before it exists.
  thread_ = std::thread([this] { Run(); });
  return true;
}

void ChannelPlayer::Control(const TransportCommand& command) {
  {
    std::lock_guard lock(mutex_);
    // A wait or a bound that belongs to the older serial is abandoned. broken_ is not cleared
    // here, so no command restarts a broken file.
    ++serial_;
    at_bound_ = false;
    switch (command.kind) {
      case TransportCommand::Kind::Run:
        paused_ = false;
        direction_ = command.direction;
        speed_step_ = command.speed_step;
        break;
      case TransportCommand::Kind::Pause:
        paused_ = true;
        break;
      case TransportCommand::Kind::Step:
        paused_ = true;
        // Steps queue up, one picture for each command, and those still queued are played before
        // running play resumes.
        steps_.push_back(command.direction);
        break;
      case TransportCommand::Kind::Resume:
        paused_ = false;
        break;
    }
  }
  wake_.notify_all();
}

void ChannelPlayer::Display(int32_t flags) {
  // The serial stays as it is, so pacing goes on undisturbed; the flags take effect with the next
  // picture or sound delivered.
  std::lock_guard lock(mutex_);
  display_flags_ = flags;
}

void ChannelPlayer::Hold() {
  {
    std::lock_guard lock(mutex_);
    // Ends a wait for the due time, so that the picture being waited for is not shown after the
    // hold. Unlike Control, this leaves at_bound_ alone.
    ++serial_;
    paused_ = true;
  }
  wake_.notify_all();
}

void ChannelPlayer::Run() {
  for (;;) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stop_ || !steps_.empty() || (!paused_ && !at_bound_ && !broken_); });
    if (stop_) return;
    if (!steps_.empty()) {
      const Direction direction = steps_.front();
      steps_.pop_front();
      if (broken_) continue;
      lock.unlock();
      DropAhead();
      PlayOne(direction);
      continue;
    }
    const Direction direction = direction_;
    const int factor = kSpeedFactors[static_cast<std::size_t>(speed_step_)];
    const uint64_t serial = serial_;
    lock.unlock();
    if (serial != ahead_serial_) DropAhead();
    PlayPaced(direction, factor, serial);
  }
}

CursorStep ChannelPlayer::Read(Direction direction) {
  if (!ahead_.empty()) {
    ahead_.TakeOldest(&current_);
    return CursorStep::Frame;
  }
  ahead_.Release(&current_);
  return ReadFromCursor(direction, &current_);
}

CursorStep ChannelPlayer::ReadFromCursor(Direction direction, HeldFrame* into) {
  if (direction != decoded_direction_) {
    decoder_.Flush();
    decoded_direction_ = direction;
  }
  const CursorMark before = cursor_.Mark();
  const CursorStep step =
      direction == Direction::Forward ? cursor_.Next(&into->frame) : cursor_.Previous(&into->frame);
  if (step == CursorStep::Frame) {
    into->before = before;
    into->progress = cursor_.Progress();
  }
  return step;
}

void ChannelPlayer::DecodeAhead(Direction direction, uint64_t serial) {
  {
    std::lock_guard lock(mutex_);
    if (stop_ || serial_ != serial || display_flags_ == kDisplayHidden) return;
  }
  ahead_serial_ = serial;
  ahead_.Release(&current_);
  while (ahead_.HasRoom()) {
    HeldFrame& next = ahead_.Slot();
    if (ReadFromCursor(direction, &next) != CursorStep::Frame) return;
    ahead_.Keep();
    const kmx::FrameInfo& info = next.frame.frame.info;
    if (Skippable(info, direction)) continue;
    // An H.264 picture needs the decoder in step with the pictures shown:
    // it is decoded in its turn.
    if (info.coding != kmx::kCodingMjpeg || !OpenDecoderFor(info)) return;
    decoder_.Decode(next.frame.payload.data(), next.frame.payload.size(), true,
                    [this](const media::BgraPicture& picture) { ahead_.HoldPicture(decoder_, picture); });
    // A JPEG that does not decode is tried again in its turn, which reports it.
    if (!next.decoded) return;
  }
}

void ChannelPlayer::DropAhead() {
  if (ahead_.empty()) return;
  cursor_.Return(ahead_.Oldest().before);
  ahead_.Clear();
}

void ChannelPlayer::DropCurrent() {
  ahead_.Clear();
  cursor_.Return(current_.before);
}

// Backward, only pictures that decode on their own can be shown; MJPEG
// pictures all do.
bool ChannelPlayer::Skippable(const kmx::FrameInfo& info, Direction direction) {
  if (info.kind == kmx::kSound) return true;
  return direction == Direction::Backward && info.kind != kmx::kKeyPicture && info.coding != kmx::kCodingMjpeg;
}

bool ChannelPlayer::OpenDecoderFor(const kmx::FrameInfo& info) {
  const AVCodecID codec = CodecOf(info.coding);
  return decoder_.codec() == codec || decoder_.Open(codec);
}

bool ChannelPlayer::WaitUntil(Clock::time_point time, uint64_t serial) {
  std::unique_lock lock(mutex_);
  // Gives the predicate's value at the deadline: false when the time simply came, true for a stop
  // as well as a command. A time already past returns at once but still notices a new serial.
  return wake_.wait_until(lock, time, [&] { return stop_ || serial_ != serial; });
}

void ChannelPlayer::PlayPaced(Direction direction, int factor, uint64_t serial) {
  const CursorStep step = Read(direction);
  if (step == CursorStep::Damaged) return Break();
  if (step == CursorStep::Bound) {
    if (direction == Direction::Forward && being_recorded_ && idle_ < kGrowthGiveUp) {
      idle_ += kGrowthPoll;
      WaitUntil(Clock::now() + kGrowthPoll, serial);
      return;
    }
    // The last picture before the bound is shown even when it was late.
    if (skipped_ && !DeliverPicture()) return Break();
    skipped_ = false;
    return ReachBound(direction, serial);
  }
  idle_ = {};
  skipped_ = false;
  const kmx::FrameInfo& info = current_.frame.frame.info;
  if (info.kind == kmx::kSound) return DeliverSound(direction, factor);
  if (Skippable(info, direction)) return;

  const Clock::time_point now = Clock::now();
  const int64_t time = kmx::MillisecondsOf(info.time);
  Clock::duration wait{};  // from the last picture to this one at this speed
  if (paced_serial_ != serial || last_time_ < 0) {
    due_ = now;
    paced_serial_ = serial;
  } else {
    // Divided in the clock's own unit: a gap of 40 ms at 16 times is 2.5 ms, not 2.
    const milliseconds gap(std::min(kLongestPause, time > last_time_ ? time - last_time_ : last_time_ - time));
    wait = Clock::duration(gap) / factor;
    due_ += wait;
  }
  last_time_ = time;
  if (now > due_ + kRebaseLateness) due_ = now;
  // A picture already decoded is shown however late: passing over saves no decode.
  if (factor > 1 && now > due_ + kSkipLateness && info.coding == kmx::kCodingMjpeg && !current_.decoded) {
    skipped_ = true;
    return;
  }
  if (WaitUntil(due_, serial)) {
    // A new command: this picture is read again under it.
    DropCurrent();
    return;
  }
  const bool decoded_now = !current_.decoded;
  if (!DeliverPicture()) return Break();
  // A picture decoded in its turn starts a burst, so the pictures of one
  // burst are all shown before the next starts.
  if (decoded_now && wait >= kBurstWait && info.coding == kmx::kCodingMjpeg) DecodeAhead(direction, serial);
}

void ChannelPlayer::PlayOne(Direction direction) {
  for (;;) {
    const CursorStep step = Read(direction);
    if (step == CursorStep::Damaged) return Break();
    if (step == CursorStep::Bound) return Report(direction == Direction::Forward ? kEventForwardEnd : kEventBackwardBegin);
    if (Skippable(current_.frame.frame.info, direction)) continue;
    last_time_ = -1;
    if (!DeliverPicture()) Break();
    return;
  }
}

bool ChannelPlayer::DeliverPicture() {
  int32_t flags = kDisplayHidden;
  {
    std::lock_guard lock(mutex_);
    flags = display_flags_;
  }
  const kmx::FrameInfo& info = current_.frame.frame.info;
  EngineFrame record{};
  record.progress = static_cast<uint8_t>(current_.progress);
  record.picture_time_valid = 1;
  record.picture_time = info.time;
  record.play_time = info.time;
  record.values[kValuePosition] = static_cast<int32_t>(current_.frame.frame.offset);
  record.values[kValueTimeStamp] = static_cast<int32_t>(info.time_stamp);
  record.values[kValueKind] = info.kind;
  record.values[kValueCoding] = info.coding;
  if (piece_) CopyText(record.file_name, sizeof record.file_name, piece_->file_name.c_str());
  if (flags == kDisplayHidden) {
    HandOver(record);
    return true;
  }
  if (current_.decoded) {
    record.pixels = current_.pixels.data();
    record.width = current_.width;
    record.height = current_.height;
    HandOver(record);
    return true;
  }
  bool shown = false;
  if (OpenDecoderFor(info)) {
    const CursorFrame& frame = current_.frame;
    decoder_.Decode(frame.payload.data(), frame.payload.size(), true, [&](const media::BgraPicture& picture) {
      record.pixels = picture.pixels;
      record.width = picture.width;
      record.height = picture.height;
      HandOver(record);
      shown = true;
    });
  }
  // An H.264 decoder may hold its first pictures back; a JPEG must decode.
  return shown || info.coding != kmx::kCodingMjpeg;
}

// Time the library holds the call (it slows the fastest steps on purpose)
// moves the timetable on, so that it does not count as lateness.
void ChannelPlayer::HandOver(const EngineFrame& record) {
  if (entry_points_.KMXPB_GetRawImage == nullptr) return;
  const Clock::time_point called = Clock::now();
  entry_points_.KMXPB_GetRawImage(static_cast<unsigned char>(channel_), reinterpret_cast<long>(&record), 0);
  due_ += Clock::now() - called;
}

void ChannelPlayer::DeliverSound(Direction direction, int factor) {
  if (direction != Direction::Forward || factor != 1 || !sound_on_) return;
  {
    std::lock_guard lock(mutex_);
    if (display_flags_ != kDisplayPictureAndSound) return;
  }
  const LiveAudio& audio = sound_.Decode(current_.frame.payload.data(), current_.frame.payload.size());
  if (entry_points_.KMXPB_GetRawAudio != nullptr) {
    entry_points_.KMXPB_GetRawAudio(static_cast<unsigned char>(channel_), reinterpret_cast<long>(&audio), 0);
  }
}

void ChannelPlayer::ReachBound(Direction direction, uint64_t serial) {
  {
    std::lock_guard lock(mutex_);
    // A command that came since the frame was read wins: the bound is neither marked nor reported,
    // and Run reads again under the new command.
    if (serial_ != serial) return;
    at_bound_ = true;
  }
  // Reported after at_bound_ is set and the mutex released: a piece's owner may answer with
  // Control on this very thread, which locks mutex_ and clears at_bound_.
  Report(direction == Direction::Forward ? kEventForwardEnd : kEventBackwardBegin);
}

void ChannelPlayer::Break() {
  {
    std::lock_guard lock(mutex_);
    // Stays set for the player's life, so running play ends here.
    broken_ = true;
  }
  Report(kEventBrokenFile);
}

void ChannelPlayer::Report(int event) {
  if (piece_) return piece_->events(event);
  if (entry_points_.KMXPB_GetCallError != nullptr) entry_points_.KMXPB_GetCallError(channel_, event, 0, 0);
}

}  // namespace dvr::engine
