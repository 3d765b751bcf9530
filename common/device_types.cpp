// The device type predicates: each walks the table of codes of its set.
#include "common/device_types.h"

#include <algorithm>
#include <array>

namespace dvr {
namespace {

constexpr std::array<uint16_t, 11> kRecorderTypes{17, 18, 19, 20, 21, 26, 27, 28, 29, 30, 31};
constexpr std::array<uint16_t, 5> kCameraTypes{22, 23, 24, 25, 32};
constexpr std::array<uint16_t, 3> kCameraSubtypes{22, 23, 32};
constexpr std::array<uint16_t, 6> kFourChannelTypes{7, 20, 21, 27, 29, 31};
constexpr std::array<uint16_t, 4> kEightChannelTypes{8, 19, 26, 28};
constexpr std::array<uint16_t, 4> kSixteenChannelTypes{9, 17, 18, 30};

// Only the low 16 bits of the argument are the device type code.
template <std::size_t N>
int IsIn(const std::array<uint16_t, N>& set, uint32_t code) {
  const auto type = static_cast<uint16_t>(code);
  return std::find(set.begin(), set.end(), type) != set.end() ? 1 : 0;
}

}  // namespace

int IsRecorderType(uint32_t code) { return IsIn(kRecorderTypes, code); }
int IsCameraType(uint32_t code) { return IsIn(kCameraTypes, code); }
int IsCameraSubtype(uint32_t code) { return IsIn(kCameraSubtypes, code); }
int IsFourChannelType(uint32_t code) { return IsIn(kFourChannelTypes, code); }
int IsEightChannelType(uint32_t code) { return IsIn(kEightChannelTypes, code); }
int IsSixteenChannelType(uint32_t code) { return IsIn(kSixteenChannelTypes, code); }

}  // namespace dvr
