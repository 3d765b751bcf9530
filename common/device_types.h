// Predicates on device type codes. Each takes the code as a 16-bit number
// (upper bits of a wider argument are ignored) and returns 1 or 0.
#pragma once

#include <cstdint>

namespace dvr {

int IsRecorderType(uint32_t code);       // 17..21, 26..31
int IsCameraType(uint32_t code);         // 22..25, 32
int IsCameraSubtype(uint32_t code);      // 22, 23, 32
int IsFourChannelType(uint32_t code);    // 7, 20, 21, 27, 29, 31
int IsEightChannelType(uint32_t code);   // 8, 19, 26, 28
int IsSixteenChannelType(uint32_t code); // 9, 17, 18, 30

}  // namespace dvr
