// The click-to-centre data: grid cell, address and checksum.
#include "devconfig/ptz_click_to_centre.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace dvr::devconfig {
namespace {

std::string Encode(int32_t x, int32_t y, int32_t width, int32_t height, int32_t address) {
  char output[kSerialDataCapacity] = "untouched";
  if (EncodeClickToCentre(x, y, width, height, output, address) == 1) return output;
  EXPECT_STREQ(output, "untouched");
  return "failed";
}

TEST(ClickToCentre, CellAddressAndChecksum) {
  struct Case {
    int32_t x, y, width, height, address;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {176, 120, 352, 240, 1, "07 D0 01 3C 52 68 00 c7 01 32 "},
      {0, 0, 352, 240, 1, "07 D0 01 3C 52 00 00 5f 01 32 "},
      {351, 239, 352, 240, 0xFF, "07 D0 ff 3C 52 bf 00 1c 01 32 "},
      // A point past the picture wraps within the 16 x 12 grid's nibbles.
      {352, 240, 352, 240, 1, "07 D0 01 3C 52 c0 00 1f 01 32 "},
      // The smallest picture: cells of one pixel.
      {15, 11, 16, 12, 1, "07 D0 01 3C 52 bf 00 1e 01 32 "},
      // Addresses outside 1..255 are 0.
      {176, 120, 352, 240, 0, "07 D0 00 3C 52 68 00 c6 01 32 "},
      {176, 120, 352, 240, 300, "07 D0 00 3C 52 68 00 c6 01 32 "},
  };
  for (const Case& row : kCases) {
    EXPECT_EQ(Encode(row.x, row.y, row.width, row.height, row.address), row.expected)
        << row.x << "," << row.y << " in " << row.width << "x" << row.height;
  }
}

TEST(ClickToCentre, PicturesSmallerThanTheGridFail) {
  EXPECT_EQ(Encode(1, 1, 15, 12, 1), "failed");
  EXPECT_EQ(Encode(1, 1, 16, 11, 1), "failed");
  EXPECT_EQ(Encode(1, 1, 0, 0, 1), "failed");
  EXPECT_EQ(Encode(1, 1, -352, 240, 1), "failed");
}

}  // namespace
}  // namespace dvr::devconfig
