// A copy of one picture (4 bytes a pixel, blue, green, red, unused) with the
// texts the library put on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dvr_records.h"

namespace dvr::host {

struct OverlayTexts {
  std::string first;       // FrameRecord.first_text, when its flag is set
  std::string overlay_1;   // the date and time line
  std::string overlay_2;   // the channel or camera title line
  int32_t title_position = 0;
};

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes
  OverlayTexts texts;
};

// The record's texts (copied to their NUL).
OverlayTexts TextsOf(const FrameRecord& frame);
// An overlay text as one line: the titles of a split screen come separated
// by control characters, which become " | ".
std::string OneLine(const std::string& text);
// The record's picture and texts, copied; nullopt when it holds no picture
// of a plausible size.
std::optional<Picture> CopyPicture(const FrameRecord& frame);

}  // namespace dvr::host
