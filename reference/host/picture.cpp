/*
 * Copies what a frame record holds, pixels and overlay texts, into objects that own their memory
 * and so can outlive the record. CopyPicture takes its texts through TextsOf; OneLine works on a
 * text alone.
 */
#include "reference/host/picture.h"

#include <cstring>

namespace dvr::host {

namespace {

constexpr std::size_t kBytesPerPixel = 4;
// Larger pictures are not copied (a damaged record, not a camera).
constexpr int32_t kLargestSide = 8192;

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // A field filled to its last byte has no NUL, so the scan stops at N.
  return std::string(field, strnlen(field, N));
}

}  // namespace

OverlayTexts TextsOf(const FrameRecord& frame) {
  OverlayTexts texts;
  if (frame.first_text_flag != 0) texts.first = FieldText(frame.first_text);
  texts.overlay_1 = FieldText(frame.overlay_text_1);
  texts.overlay_2 = FieldText(frame.overlay_text_2);
  texts.title_position = frame.title_position;
  return texts;
}

std::optional<Picture> CopyPicture(const FrameRecord& frame) {
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0 || frame.width > kLargestSide ||
      frame.height > kLargestSide) {
    return std::nullopt;
  }
  Picture picture;
  picture.width = frame.width;
  picture.height = frame.height;
  const auto* pixels = static_cast<const uint8_t*>(frame.pixels);
  // Rows are taken as packed, with no padding between them: 704 x 576 copies 1622016 bytes.
  picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(frame.width) *
                                             static_cast<std::size_t>(frame.height) * kBytesPerPixel);
  picture.texts = TextsOf(frame);
  return picture;
}

// A run of control characters gives one separator, because after the first the line already ends
// in a space; leading and trailing ones vanish. "\nA\r\nB\n" becomes "A | B".
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += " | ";
    }
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '|')) line.pop_back();
  return line;
}

}  // namespace dvr::host
