/*
 * Copies what an engine passes to four static callbacks into lists that a test can read or wait
 * on. The callbacks find the one process-wide recorder through Instance, append their copy under
 * mutex_ and call Notify before they let go of it. Notify raises generation_, by which WaitUntil
 * tells whether anything arrived since it last looked. Readers return whole copies made under the
 * same mutex, so a test can go through them while the engine keeps calling.
 */
#include "tests/reference/live_engine/entry_point_recorder.h"

#include <cstring>

#include "live_records.h"

namespace dvr::test {
namespace {

template <typename Record>
const Record* RecordAt(long address) {
  return reinterpret_cast<const Record*>(static_cast<intptr_t>(address));
}

}  // namespace

EntryPointRecorder& EntryPointRecorder::Instance() {
  static EntryPointRecorder recorder;
  return recorder;
}

// The table is filled by position, so the order here must follow the fields of LiveEntryPoints. It
// is static, so the pointer stays valid after the call.
const LiveEntryPoints* EntryPointRecorder::Table() {
  static const LiveEntryPoints table{&GetBits, &GetRawAudio, &GetRawImage, &GetCallError};
  return &table;
}

// in_progress_ is left alone: a GetRawImage call still running will lower it when it ends, and
// clearing it here would take it below zero.
void EntryPointRecorder::Reset() {
  std::lock_guard lock(mutex_);
  pictures_.clear();
  bits_.clear();
  sounds_.clear();
  call_errors_.clear();
  picture_delay_ = std::chrono::milliseconds(0);
}

// The caller must hold mutex_, since generation_ is a plain integer that WaitUntil reads under the
// same lock.
void EntryPointRecorder::Notify() {
  ++generation_;
  changed_.notify_all();
}

int EntryPointRecorder::GetBits(unsigned char slot, long address, long) {
  const LiveBits* bits = RecordAt<LiveBits>(address);
  RecordedBits copy;
  copy.slot = slot;
  const auto* data = static_cast<const uint8_t*>(bits->data);
  // value_4 is the byte count of data; zero gives an empty vector.
  copy.data.assign(data, data + bits->value_4);
  copy.kind = bits->kind;
  copy.coding = bits->byte_16;
  copy.channel = bits->byte_20;
  copy.width = bits->value_32;
  copy.height = bits->value_34;
  copy.time_flag = bits->time_flag != 0;
  copy.frame_time = bits->frame_time;
  copy.time_stamp = bits->value_128;
  EntryPointRecorder& self = Instance();
  std::lock_guard lock(self.mutex_);
  self.bits_.push_back(std::move(copy));
  self.Notify();
  return 0;
}

int EntryPointRecorder::GetRawAudio(unsigned char slot, long address, long) {
  const LiveAudio* audio = RecordAt<LiveAudio>(address);
  RecordedSound copy;
  copy.slot = slot;
  copy.length = audio->length;
  copy.format.assign(audio->format, audio->format + sizeof audio->format);
  const auto* samples = static_cast<const int16_t*>(audio->data);
  // length counts bytes, not samples: 960 bytes give 480 samples, and an odd last byte is dropped.
  copy.samples.assign(samples, samples + audio->length / sizeof(int16_t));
  EntryPointRecorder& self = Instance();
  std::lock_guard lock(self.mutex_);
  self.sounds_.push_back(std::move(copy));
  self.Notify();
  return 1;
}

int EntryPointRecorder::GetRawImage(unsigned char slot, long address, long) {
  const LiveFrame* frame = RecordAt<LiveFrame>(address);
  EntryPointRecorder& self = Instance();
  std::chrono::milliseconds delay;
  {
    // This lock ends with its block. The mutex is not recursive, so still holding it at the second
    // lock below would hang the call.
    std::lock_guard lock(self.mutex_);
    ++self.in_progress_;
    delay = self.picture_delay_;
  }
  RecordedPicture copy;
  copy.slot = slot;
  copy.width = frame->width;
  copy.height = frame->height;
  copy.time_flag = frame->time_flag != 0;
  copy.picture_time = frame->picture_time;
  copy.channel_number = frame->channel_number;
  copy.field_height_flag = frame->field_height_flag;
  const auto* pixels = static_cast<const uint8_t*>(frame->pixels);
  // Reading the whole picture lets the address sanitizer see a short buffer.
  unsigned checksum = 0;
  // The cast comes first so that the product is computed in size_t. A 704x576 picture has 1622016
  // bytes, and the last read is at 1621990, less than one step of 61 from the end.
  for (std::size_t at = 0; at < static_cast<std::size_t>(frame->width) * frame->height * 4; at += 61) checksum += pixels[at];
  (void)checksum;
  copy.first_row.assign(pixels, pixels + static_cast<std::size_t>(frame->width) * 4);
  copy.thread = std::this_thread::get_id();
  // The sleep holds no lock, so other callbacks can record and tests can read CallsInProgress
  // while a slow picture call is under way.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  std::lock_guard lock(self.mutex_);
  self.pictures_.push_back(std::move(copy));
  --self.in_progress_;
  self.Notify();
  return 0;
}

int EntryPointRecorder::GetCallError(int slot, int code, int, int) {
  EntryPointRecorder& self = Instance();
  std::lock_guard lock(self.mutex_);
  self.call_errors_.push_back({slot, code});
  self.Notify();
  return 0;
}

std::vector<RecordedPicture> EntryPointRecorder::Pictures() const {
  std::lock_guard lock(mutex_);
  return pictures_;
}

std::vector<RecordedBits> EntryPointRecorder::Bits() const {
  std::lock_guard lock(mutex_);
  return bits_;
}

std::vector<RecordedSound> EntryPointRecorder::Sounds() const {
  std::lock_guard lock(mutex_);
  return sounds_;
}

std::vector<RecordedCallError> EntryPointRecorder::CallErrors() const {
  std::lock_guard lock(mutex_);
  return call_errors_;
}

int EntryPointRecorder::PictureCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(pictures_.size());
}

int EntryPointRecorder::CallsInProgress() const {
  std::lock_guard lock(mutex_);
  return in_progress_;
}

void EntryPointRecorder::SetPictureDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  picture_delay_ = delay;
}

// The condition is evaluated at least once, even with a zero timeout, and without mutex_ held,
// because it calls readers that lock it themselves.
bool EntryPointRecorder::WaitUntil(const std::function<bool(const EntryPointRecorder&)>& condition,
                                   std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    uint64_t seen = 0;
    {
      std::lock_guard lock(mutex_);
      // The number is read before the condition is checked. If it is 7 here and a picture arrives
      // during the check, it becomes 8 and the wait below returns at once instead of missing that
      // picture.
      seen = generation_;
    }
    if (condition(*this)) return true;
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) {
      lock.unlock();
      // One last look after the deadline; the lock had to be released first for the condition's
      // own locking.
      return condition(*this);
    }
  }
}

// count is the total since the last Reset, not the number still to come.
bool EntryPointRecorder::WaitForPictures(int count, std::chrono::milliseconds timeout) const {
  return WaitUntil([count](const EntryPointRecorder& r) { return r.PictureCount() >= count; }, timeout);
}

bool EntryPointRecorder::WaitForCallErrors(int count, std::chrono::milliseconds timeout) const {
  return WaitUntil([count](const EntryPointRecorder& r) { return static_cast<int>(r.CallErrors().size()) >= count; },
                   timeout);
}

}  // namespace dvr::test
