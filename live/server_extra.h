// SetServerExtraParam: the enabled value and the selected flag of type-23
// cameras. Host threads.
#pragma once

#include <cstdint>

namespace dvr::live {

// Kinds of SetServerExtraParam.
inline constexpr uint8_t kServerExtraSetEnabled = 1;
inline constexpr uint8_t kServerExtraSelectOne = 2;
inline constexpr uint8_t kServerExtraSelectEnabled = 3;

// 1 on success, else 0 (also for an unknown kind and a null value where
// the kind reads it).
int SetServerExtra(uint8_t slot, uint8_t kind, const int* value);

}  // namespace dvr::live
