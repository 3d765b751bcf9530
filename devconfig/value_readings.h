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

// "%d": blanks, an optional sign, decimal digits. Empty when there are no
// digits or the number does not fit 32 bits. `consumed`, when given,
// receives the length of the text read.
std::optional<int32_t> ReadDecimal(std::string_view value, std::size_t* consumed = nullptr);

// The code of the first word that the value begins with, compared without
// regard to case over the word's own length.
std::optional<int32_t> ReadWord(std::string_view value, std::span<const WordCode> words);

// Up to values.size() hexadecimal numbers separated by commas (each with
// optional blanks and "0x"); stops at the first that cannot be read and
// returns how many were read. A number wider than 32 bits keeps its low bits.
std::size_t ReadHexList(std::string_view value, std::span<uint32_t> values);

// Copies the value into a text field of `width` bytes: at most width - 1
// characters, always terminated.
void StoreText(std::string_view value, char* field, std::size_t width);

// Compares the beginning of text with word, without regard to case, over
// the word's length.
bool BeginsWithWord(std::string_view text, std::string_view word);

}  // namespace dvr::devconfig
