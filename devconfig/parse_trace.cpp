// The parser's texts are fixed but for the place number, and some replies
// write one for many of their lines: each text is put together from its
// parts instead of going through printf formatting.
#include "devconfig/parse_trace.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/trace.h"

namespace dvr::devconfig {
namespace {

constexpr std::string_view kTraceHead = "?#";

std::string_view TraceTail(TraceText text) {
  switch (text) {
    case TraceText::kConfigLine: return " KMX: PasringConfigCgiToRec error. \n";
    case TraceText::kDetectionLine: return " KMX: (DVR.Detection.CH) error. \n";
    case TraceText::kOtherWord: return " KMX: PasringOtherCgiToRec error. \n";
  }
  return {};
}

}  // namespace

void TraceParse(TraceText text, TracePlace place) {
  if (!platform::TraceEnabled()) return;
  constexpr std::size_t kPlaceDigits = 10;  // enough for any unsigned int
  std::array<char, platform::kTraceTextLimit> buffer{};
  std::size_t length = 0;
  for (const char character : kTraceHead) buffer[length++] = character;
  std::array<char, kPlaceDigits> digits{};
  std::size_t digit_count = 0;
  for (auto number = static_cast<unsigned>(place); digit_count == 0 || number != 0; number /= 10) {
    digits[digit_count++] = static_cast<char>('0' + number % 10);
  }
  while (digit_count > 0) buffer[length++] = digits[--digit_count];
  for (const char character : TraceTail(text)) buffer[length++] = character;
  // A diagnostic never changes what its caller does: a sink that fails is ignored.
  try {
    platform::TraceWrite(std::string_view(buffer.data(), length));
  } catch (...) {
  }
}

}  // namespace dvr::devconfig
