// The lines of a reply: split at line feeds, empty lines dropped. A reply
// is handled as text: it ends at its first NUL byte, if any.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dvr::devconfig {

class ReplyLines {
 public:
  ReplyLines(const char* reply, int32_t length);

  // The next non-empty line without its line feed, or nothing at the end.
  std::optional<std::string_view> Next() {
    while (position_ < end_) {
      const char* const line = position_;
      const char* const stop = FindLineEnd(line);
      position_ = stop == end_ || *stop == '\0' ? end_ : stop + 1;
      if (stop != line) return std::string_view(line, static_cast<std::size_t>(stop - line));
    }
    return std::nullopt;
  }

  // Where the first "=" of the line Next returned last lies, or npos: the
  // search for the line's end finds it on the way.
  std::size_t equals() const { return equals_; }

 private:
  static constexpr std::size_t kChunk = 16;
  // Bit i of `ends` is set when byte i ends a line (a line feed or a NUL),
  // bit i of `equals` when it is an "=".
  struct Marks {
    uint32_t ends;
    uint32_t equals;
  };

  static Marks MarksOf(const char* bytes, std::size_t count) {
    Marks marks{0, 0};
    for (std::size_t index = 0; index < count; ++index) {
      marks.ends |= static_cast<uint32_t>(bytes[index] == '\n' || bytes[index] == '\0') << index;
      marks.equals |= static_cast<uint32_t>(bytes[index] == '=') << index;
    }
    return marks;
  }

  static Marks MarksOfChunk(const char* bytes) {
#if defined(__SSE2__)
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(chunk, _mm_setzero_si128()));
    return {static_cast<uint32_t>(_mm_movemask_epi8(ends)),
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('='))))};
#else
    return MarksOf(bytes, kChunk);
#endif
  }

  // The first line feed or NUL at or after `line`, or the end; notes the
  // first "=" before it.
  const char* FindLineEnd(const char* line) {
    std::size_t first_equals = std::string_view::npos;
    for (const char* chunk = line; chunk < end_; chunk += kChunk) {
      const auto left = static_cast<std::size_t>(end_ - chunk);
      const Marks marks = left >= kChunk ? MarksOfChunk(chunk) : MarksOf(chunk, left);
      const int end_bit = marks.ends != 0 ? std::countr_zero(marks.ends) : static_cast<int>(kChunk);
      const uint32_t equals_before_end = marks.equals & ((uint32_t{1} << end_bit) - 1);
      if (first_equals == std::string_view::npos && equals_before_end != 0) {
        first_equals = static_cast<std::size_t>(chunk - line) + static_cast<std::size_t>(std::countr_zero(equals_before_end));
      }
      if (marks.ends != 0) {
        equals_ = first_equals;
        return chunk + end_bit;
      }
    }
    equals_ = first_equals;
    return end_;
  }

  const char* position_ = nullptr;
  const char* end_ = nullptr;
  std::size_t equals_ = std::string_view::npos;
};

// Reads the two status lines. Returns 1 when the first begins with "0" and
// the second with "OK" (any case); the number the first line begins with
// when it does not begin with "0" (0 when there is none); 0 with a trace
// when the "OK" line is missing. `lines` is left at the first value line.
int32_t ReadStatusLines(ReplyLines& lines);

}  // namespace dvr::devconfig
