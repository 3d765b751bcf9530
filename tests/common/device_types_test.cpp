// The device type predicates against their sets, over every code up to 64
// and with upper bits set.
#include "common/device_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace dvr {
namespace {

// One predicate with the full set of codes for which it must return 1. The name is there for the
// failure messages.
struct Predicate {
  const char* name;
  int (*test)(uint32_t);
  std::vector<uint32_t> codes;
};

// Built once, on the first call. A code may be in several sets: 17 is both a recorder and a
// sixteen-channel type, while 7, 8 and 9 are in channel sets only.
const std::vector<Predicate>& Predicates() {
  static const std::vector<Predicate> predicates{
      {"IsRecorderType", IsRecorderType, {17, 18, 19, 20, 21, 26, 27, 28, 29, 30, 31}},
      {"IsCameraType", IsCameraType, {22, 23, 24, 25, 32}},
      {"IsCameraSubtype", IsCameraSubtype, {22, 23, 32}},
      {"IsFourChannelType", IsFourChannelType, {7, 20, 21, 27, 29, 31}},
      {"IsEightChannelType", IsEightChannelType, {8, 19, 26, 28}},
      {"IsSixteenChannelType", IsSixteenChannelType, {9, 17, 18, 30}},
  };
  return predicates;
}

TEST(DeviceTypesTest, EachPredicateHoldsExactlyForItsCodes) {
  for (const Predicate& predicate : Predicates()) {
    for (uint32_t code = 0; code <= 64; ++code) {
      const bool member = std::find(predicate.codes.begin(), predicate.codes.end(), code) != predicate.codes.end();
      EXPECT_EQ(predicate.test(code), member ? 1 : 0) << predicate.name << "(" << code << ")";
    }
    // These codes differ from members within the low 16 bits. 0x0100 + 17 has 17 in its low byte,
    // so a comparison of just 8 bits would wrongly accept it.
    for (const uint32_t code : {0xFFFFu, 0x0100u + 17u, 0x8000u + 22u}) {
      EXPECT_EQ(predicate.test(code), 0) << predicate.name << "(" << code << ")";
    }
  }
}

TEST(DeviceTypesTest, OnlyTheLow16BitsCount) {
  for (const Predicate& predicate : Predicates()) {
    for (const uint32_t code : predicate.codes) {
      // 0x10000 | 17 is 65553 and must count as 17, whatever the upper half holds.
      for (const uint32_t upper : {0x1'0000u, 0xABCD'0000u, 0xFFFF'0000u}) {
        EXPECT_EQ(predicate.test(upper | code), 1) << predicate.name << "(" << (upper | code) << ")";
      }
    }
    // The low half is 0 here, which belongs to none of the sets.
    EXPECT_EQ(predicate.test(0x1'0000u), 0) << predicate.name;
  }
}

TEST(DeviceTypesTest, CameraAndRecorderSetsAreDisjoint) {
  // Spot checks with one code. That the two sets share no code at all follows from the exact lists
  // in Predicates.
  EXPECT_EQ(IsRecorderType(22), 0);
  EXPECT_EQ(IsCameraType(22), 1);
  EXPECT_EQ(IsRecorderType(65536 + 17), 1);
}

}  // namespace
}  // namespace dvr
