// The two overlay texts of a FrameRecord.
#pragma once

#include <cstdint>

#include "dvr_records.h"
#include "live_records.h"

namespace dvr::live {

struct LiveConnection;
struct LiveState;

// Capacity given to FormatDateTime for the picture time of a type-31 recorder.
inline constexpr int32_t kOverlayDateCapacity = DVR_OVERLAY_TEXT_FIELD - 1;

// The date formats of TitleOverlay.date_format, indexed by DateFormatIndex.
inline constexpr const char* kOverlayDateFormats[] = {
    "%Y/%b/%d %H:%M:%S (%a)",  // LIVE_DATE_YEAR_MONTH_DAY
    "%b/%d/%Y %H:%M:%S (%a)",  // LIVE_DATE_MONTH_DAY_YEAR
    "%d/%b/%Y %H:%M:%S (%a)",  // any other value
};

constexpr std::size_t DateFormatIndex(int32_t date_format) {
  if (date_format == LIVE_DATE_YEAR_MONTH_DAY) return 0;
  if (date_format == LIVE_DATE_MONTH_DAY_YEAR) return 1;
  return 2;
}

// Type 31: the picture time and the channel titles of overlay (null: none).
void WriteRecorderOverlay(TitleOverlay* overlay, const LiveFrame& frame, FrameRecord& record);

// Every other type: the camera title and the frame's second text, and the
// channel number; posts 2027 (3, slot) when a channel number appears after
// pictures without one. Called with the connection's motion lock held.
void WriteCameraOverlay(const LiveState& state, LiveConnection& connection, unsigned slot,
                        const LiveFrame& frame, FrameRecord& record);

}  // namespace dvr::live
