/*
 * Produces the two live reply bodies, which the HTTP server pulls through Read. Both compute their
 * deadlines from a fixed start, so delays do not add up, and sleep in the NetworkGate, so closing
 * it ends them. MjpegStream skips pictures a slow client missed, while SoundStream sends the
 * overdue samples later.
 */
#include "reference/devsim/media_streams.h"

#include <algorithm>
#include <cstring>

namespace dvr::devsim {

namespace {
using std::chrono::duration_cast;
using std::chrono::nanoseconds;
using std::chrono::steady_clock;

// 640 samples or 80 ms, so a stream that fell behind catches up over several reads.
constexpr std::size_t kMaxSoundSamplesARead = 4 * kSoundBlockSamples;

int64_t TickAt(SteadyTime epoch, nanoseconds period, SteadyTime time) {
  return (time - epoch) / period;
}
}  // namespace

MjpegStream::MjpegStream(PictureSource& source, const NetworkGate& gate, SteadyTime epoch, int frame_rate,
                         std::function<void()> closed)
    : source_(source),
      gate_(gate),
      epoch_(epoch),
      period_(nanoseconds(1'000'000'000LL / frame_rate)),
      next_tick_(TickAt(epoch, period_, steady_clock::now())),
      closed_(std::move(closed)) {}

MjpegStream::~MjpegStream() {
  if (closed_) closed_();
}

bool MjpegStream::NextPicture() {
  // If tick 5 is next but the clock is at 9, ticks 5 to 8 are skipped.
  int64_t tick = std::max(next_tick_, TickAt(epoch_, period_, steady_clock::now()));
  if (!gate_.WaitUntil(epoch_ + tick * period_)) return false;
  const std::shared_ptr<const EncodedPicture> picture = source_.PictureFor(tick);
  if (picture == nullptr) return false;
  // The source may return a newer picture that another client asked for; counting from its tick
  // avoids sending it twice.
  tick = picture->tick;
  pending_ = "--";
  pending_ += kMjpegBoundary;
  pending_ += "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(picture->jpeg.size()) +
              "\r\nX-Device-Time: " + picture->device_time + "\r\n\r\n";
  pending_.append(reinterpret_cast<const char*>(picture->jpeg.data()), picture->jpeg.size());
  pending_ += "\r\n";
  sent_ = 0;
  next_tick_ = tick + 1;
  return true;
}

long MjpegStream::Read(char* buffer, std::size_t max) {
  // Also true before the first picture, as both are 0. A large part goes out over several reads.
  if (sent_ == pending_.size() && !NextPicture()) return -1;
  if (!gate_.open()) return -1;
  const std::size_t count = std::min(max, pending_.size() - sent_);
  std::memcpy(buffer, pending_.data() + sent_, count);
  sent_ += count;
  return static_cast<long>(count);
}

SoundStream::SoundStream(double frequency, const NetworkGate& gate, std::function<void()> closed)
    : tone_(frequency), gate_(gate), start_(steady_clock::now()), closed_(std::move(closed)) {}

SoundStream::~SoundStream() {
  if (closed_) closed_();
}

long SoundStream::Read(char* buffer, std::size_t max) {
  const uint64_t next = samples_sent_ + kSoundBlockSamples;
  // With 160 samples sent, next is 320 and the wait ends 40 ms after the start.
  const SteadyTime due_at = start_ + nanoseconds(static_cast<int64_t>(next) * 1'000'000'000LL / kSoundSampleRate);
  if (!gate_.WaitUntil(due_at)) return -1;
  const auto elapsed = duration_cast<nanoseconds>(steady_clock::now() - start_).count();
  const uint64_t due = static_cast<uint64_t>(elapsed) * kSoundSampleRate / 1'000'000'000ULL;
  // The wait has passed the deadline, so at least one block is due and the count is not 0, which
  // would end the stream. One sample is one byte, so max limits it directly.
  std::size_t count = static_cast<std::size_t>(due - samples_sent_);
  count = std::min({count, max, kMaxSoundSamplesARead});
  tone_.Fill(reinterpret_cast<uint8_t*>(buffer), count);
  samples_sent_ += count;
  return static_cast<long>(count);
}

}  // namespace dvr::devsim
