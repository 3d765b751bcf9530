// Small text routines.
#pragma once

#include <cstddef>

namespace dvr {

// The longest text TrimSpaces handles: a longer text is cut to its first
// kTrimSpacesLimit characters, which are then trimmed.
inline constexpr std::size_t kTrimSpacesLimit = 495;

// Removes leading and trailing blanks (the space character only) in place.
void TrimSpaces(char* text);

// Copies source into destination of capacity bytes (including the NUL):
// at most capacity - 1 characters, always terminated; a null source copies
// as the empty text. Nothing is written when capacity is 0. The two may overlap.
void CopyText(char* destination, std::size_t capacity, const char* source);

}  // namespace dvr
