/*
 * Wraps each frame, picture or sound block in a zeroed record on the stack and passes its address
 * to the matching library entry point. An entry point that is null is skipped. Bits and pictures
 * are stamped with the milliseconds since this object was made.
 */
#include "reference/live_engine/frame_delivery.h"

#include <cstring>

#include "live_records.h"
#include "reference/live_engine/sound_format.h"

namespace dvr::live_engine {
namespace {

// The entry points take a record's address as an integer. The records are locals of the calling
// method, so the address holds only during the call.
long Address(const void* record) { return static_cast<long>(reinterpret_cast<intptr_t>(record)); }

}  // namespace

FrameDelivery::FrameDelivery(uint8_t slot, int channel, const LiveEntryPoints& entry_points)
    : slot_(slot), channel_(channel), entry_points_(entry_points), started_(std::chrono::steady_clock::now()) {}

// The steady clock keeps stamps from jumping when the system time is changed. The 32-bit count
// wraps after about 49.7 days.
uint32_t FrameDelivery::MillisecondsSinceStart() const {
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void FrameDelivery::Bits(const CompressedFrame& frame) const {
  if (entry_points_.KMX_GetBits == nullptr) return;
  LiveBits bits{};
  bits.data = frame.data;
  bits.value_4 = static_cast<uint32_t>(frame.size);
  bits.kind = frame.kind;
  bits.value_32 = static_cast<uint16_t>(frame.width);
  bits.value_34 = static_cast<uint16_t>(frame.height);
  bits.byte_16 = frame.coding;
  bits.byte_20 = static_cast<uint8_t>(channel_);
  // Without a device time the flag and the time both stay zero.
  if (frame.device_time) {
    bits.time_flag = 1;
    bits.frame_time = *frame.device_time;
  }
  bits.value_128 = MillisecondsSinceStart();
  entry_points_.KMX_GetBits(slot_, Address(&bits), 0);
}

void FrameDelivery::Picture(const media::BgraPicture& picture, const std::optional<SYSTEMTIME>& device_time) const {
  if (entry_points_.KMX_GetRawImage == nullptr) return;
  LiveFrame frame{};
  frame.pixels = picture.pixels;
  frame.width = picture.width;
  frame.height = picture.height;
  // A height of 576 or 288 sets the flag, 480 does not. Zero is ruled out first, as 0 % 288 is
  // also 0.
  frame.field_height_flag = picture.height > 0 && picture.height % kPalFieldLines == 0 ? 1 : 0;
  if (device_time) {
    frame.time_flag = 1;
    frame.picture_time = *device_time;
  }
  frame.time_stamp = static_cast<int32_t>(MillisecondsSinceStart());
  frame.channel_number = channel_;
  entry_points_.KMX_GetRawImage(slot_, Address(&frame), 0);
}

int FrameDelivery::Sound(const int16_t* samples, std::size_t count) const {
  // With no sound entry point the result is 0, as if the library had returned it.
  if (entry_points_.KMX_GetRawAudio == nullptr) return 0;
  LiveAudio audio{};
  audio.data = samples;
  // The length is in bytes: 160 samples give 320.
  audio.length = static_cast<uint32_t>(count * sizeof(int16_t));
  WriteLinearSoundFormat(audio.format);
  return entry_points_.KMX_GetRawAudio(slot_, Address(&audio), 0);
}

void FrameDelivery::Break() const {
  if (entry_points_.KMX_GetCallError != nullptr) entry_points_.KMX_GetCallError(slot_, kCallErrorConnectionBroken, 0, 0);
}

}  // namespace dvr::live_engine
