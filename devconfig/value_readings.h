// The readings of reply values: a value is the text after its key, up to the
// end of its line (the line feed is not part of it; a carriage return is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dvr::devconfig {

// A word of an enumeration and the code it stands for.
struct WordCode {
  std::string_view word;
  int32_t code;
};

// ReadDecimal of values that do not begin with a plain number of up to
// nine digits.
std::optional<int32_t> ReadDecimalInFull(std::string_view value, std::size_t* consumed);

// "%d": blanks, an optional sign, decimal digits, into `number`. False,
// and `number` untouched, when there are no digits or the number does not
// fit 32 bits. `consumed`, when given, receives the length of the text
// read. Most values are a few digits with nothing before them (nine digits
// always fit); those are read here, inline, where the result stays in
// registers.
inline bool ReadDecimalInto(std::string_view value, int32_t& number, std::size_t* consumed = nullptr) {
  constexpr std::size_t kDigitsThatFit = 9;
  const auto digit_at = [&](std::size_t index) { return static_cast<uint32_t>(static_cast<unsigned char>(value[index]) - '0'); };
  uint32_t quick = 0;
  std::size_t length = 0;
  while (length < value.size() && length < kDigitsThatFit && digit_at(length) <= 9) {
    quick = quick * 10 + digit_at(length);
    ++length;
  }
  if (length == 0 || (length < value.size() && digit_at(length) <= 9)) {
    const std::optional<int32_t> full = ReadDecimalInFull(value, consumed);
    if (full) number = *full;
    return full.has_value();
  }
  if (consumed != nullptr) *consumed = length;
  number = static_cast<int32_t>(quick);
  return true;
}

// ReadDecimalInto, as an optional number.
inline std::optional<int32_t> ReadDecimal(std::string_view value, std::size_t* consumed = nullptr) {
  int32_t number = 0;
  if (!ReadDecimalInto(value, number, consumed)) return std::nullopt;
  return number;
}

inline char LowerAscii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// Compares the beginning of text with word, without regard to case, over
// the word's length.
bool BeginsWithWord(std::string_view text, std::string_view word);

// The code of the first word that the value begins with, compared without
// regard to case over the word's own length, into `code`; false when the
// value begins with none of them.
inline bool ReadWordInto(std::string_view value, std::span<const WordCode> words, int32_t& code) {
  // A word whose first byte differs cannot match: passed over here.
  const char first = value.empty() ? '\0' : LowerAscii(value[0]);
  for (const WordCode& entry : words) {
    if (!entry.word.empty() && LowerAscii(entry.word[0]) != first) continue;
    if (BeginsWithWord(value, entry.word)) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

// ReadWordInto, as an optional code.
inline std::optional<int32_t> ReadWord(std::string_view value, std::span<const WordCode> words) {
  int32_t code = 0;
  if (!ReadWordInto(value, words, code)) return std::nullopt;
  return code;
}

// Up to values.size() hexadecimal numbers separated by commas (each with
// optional blanks and "0x"); stops at the first that cannot be read and
// returns how many were read. A number wider than 32 bits keeps its low bits.
std::size_t ReadHexList(std::string_view value, std::span<uint32_t> values);

// Copies the value into a text field of `width` bytes: at most width - 1
// characters, always terminated.
void StoreText(std::string_view value, char* field, std::size_t width);

}  // namespace dvr::devconfig
