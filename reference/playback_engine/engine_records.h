// The records the playback engine exchanges with the playback library: the
// open parameters it receives with OpenFile and the picture record it hands
// to KMXPB_GetRawImage. Offsets in the comments are bytes on a 32-bit target;
// on LP64 the offsets after the picture address shift by 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/recording_files.h"
#include "dvr_types.h"

namespace dvr::engine {

inline constexpr std::size_t kOpenPathField = 264;
inline constexpr std::size_t kEngineFrameNameField = 503;
inline constexpr int kFileChannels = 16;
inline constexpr int kRepairSource = 18;

// OpenFile's parameters (280 bytes on every target).
struct OpenParams {
  char path[kOpenPathField];      // 0
  int32_t range_start;            // 264: 0 = from the beginning
  int32_t range_end;              // 268: 0 = to the end
  uint8_t sound;                  // 272: 1 on, 2 off
  uint8_t being_recorded;         // 273
  uint8_t reserved_274;
  uint8_t backward;               // 275: the open continues a rewind
  uint8_t speed_step;             // 276: 0..4
  uint8_t one;                    // 277
  uint8_t reserved_278[2];
};
static_assert(sizeof(OpenParams) == 280);
static_assert(offsetof(OpenParams, range_start) == 264);
static_assert(offsetof(OpenParams, range_end) == 268);
static_assert(offsetof(OpenParams, sound) == 272);
static_assert(offsetof(OpenParams, being_recorded) == 273);
static_assert(offsetof(OpenParams, backward) == 275);
static_assert(offsetof(OpenParams, speed_step) == 276);

// The four values at offset 40, as this engine fills them.
enum EngineFrameValue { kValuePosition = 0, kValueTimeStamp = 1, kValueKind = 2, kValueCoding = 3, kEngineFrameValues = 4 };

// One picture for KMXPB_GetRawImage.
struct EngineFrame {
  const void* pixels;             // 0: 4 bytes a pixel (B, G, R, A); null when the channel is hidden
  int32_t width;                  // 4
  int32_t height;                 // 8
  uint8_t download;               // 12
  uint8_t progress;               // 13: percent of the file (or range) played
  uint8_t time_valid;             // 14
  uint8_t reserved_15[9];
  SYSTEMTIME picture_time;        // 24
  int32_t values[kEngineFrameValues];  // 40
  SYSTEMTIME play_time;           // 56
  char file_name[kEngineFrameNameField];  // 72
};
#if DVR_ILP32
static_assert(offsetof(EngineFrame, width) == 4);
static_assert(offsetof(EngineFrame, progress) == 13);
static_assert(offsetof(EngineFrame, picture_time) == 24);
static_assert(offsetof(EngineFrame, values) == 40);
static_assert(offsetof(EngineFrame, play_time) == 56);
static_assert(offsetof(EngineFrame, file_name) == 72);
#endif

// Event codes of KMXPB_GetCallError.
enum EngineEvent : int {
  kEventForwardEnd = 1,
  kEventBackwardBegin = 2,
  kEventHalted = 3,
  kEventBrokenFile = 4,
  kEventDownloadStatus = 5,
  kEventRepairStatus = 6,
};

}  // namespace dvr::engine
