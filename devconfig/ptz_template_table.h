// The serial templates of the PTZ protocols: 28 protocol rows (0..27) of
// kPtzCommandSlotCount command slots each. Only rows 8, 11, 24, 25, 26 and
// 27 are filled, in their commands 0..80; every other slot is empty.
#pragma once

#include <cstdint>

namespace dvr::devconfig {

inline constexpr int32_t kPtzProtocolCount = 28;
inline constexpr int32_t kPtzCommandSlotCount = 1024;
// Commands 0..kPtzFilledCommandCount - 1 are filled in a filled row.
inline constexpr int32_t kPtzFilledCommandCount = 81;

// The template of protocol and command, or nullptr for an empty slot and for
// numbers outside the table.
const char* FindSerialTemplate(int32_t protocol, int32_t command);

}  // namespace dvr::devconfig
