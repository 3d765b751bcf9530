// The constant tables of the live library, row by row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "live/bits_path.h"
#include "live/connection_table.h"
#include "live/display_switch.h"
#include "live/motion_copy.h"
#include "live/overlay_text.h"

namespace dvr::live {
namespace {

TEST(LiveTables, OnlyKindsThreeSixAndSevenCarryNoBytes) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int kind = 0; kind <= 255; ++kind) {
    EXPECT_EQ(CarriesNoBytes(static_cast<uint8_t>(kind)), kind == 3 || kind == 6 || kind == 7) << kind;
  }
}

TEST(LiveTables, DateFormatsByTheirCode) {
  EXPECT_STREQ(kOverlayDateFormats[DateFormatIndex(0)], "%Y/%b/%d %H:%M:%S (%a)");
  EXPECT_STREQ(kOverlayDateFormats[DateFormatIndex(1)], "%b/%d/%Y %H:%M:%S (%a)");
  // Codes other than 0 and 1, negative or large, must land on the day-first format, so an
  // arbitrary code never indexes outside the table.
  for (const int32_t other : {2, 3, -1, 1000}) {
    EXPECT_STREQ(kOverlayDateFormats[DateFormatIndex(other)], "%d/%b/%Y %H:%M:%S (%a)") << other;
  }
}

// Slots count from 1, so slot n owns bit n - 1: slot 16 gives 1 << 15, which is 0x8000. Numbers
// outside 1 to 16 give an empty mask.
TEST(LiveTables, SlotBitsAndRange) {
  EXPECT_EQ(SlotBit(1), 0x1u);
  EXPECT_EQ(SlotBit(16), 0x8000u);
  EXPECT_EQ(SlotBit(0), 0u);
  EXPECT_EQ(SlotBit(17), 0u);
  EXPECT_FALSE(IsSlot(0));
  EXPECT_TRUE(IsSlot(16));
  EXPECT_FALSE(IsSlot(17));
}

struct SwitchRow {
  uint8_t show;
  uint8_t hide;
  uint8_t slot;
  DisplaySwitch action;
};

TEST(LiveTables, EverySwitchdisplayRow) {
  // A nonzero show wins over hide, so {1, 1, 16} still shows. Slot 0 addresses every slot, and 17
  // or more does nothing while either flag is set. With both flags zero, slot 0 hides all and any
  // other number, even 17, yields ShowAlone.
  constexpr SwitchRow kRows[] = {
      {1, 0, 0, DisplaySwitch::ShowEvery},     {255, 9, 0, DisplaySwitch::ShowEvery},
      {1, 0, 1, DisplaySwitch::ShowOne},       {1, 1, 16, DisplaySwitch::ShowOne},
      {1, 0, 17, DisplaySwitch::Nothing},      {2, 2, 255, DisplaySwitch::Nothing},
      {0, 1, 0, DisplaySwitch::HideEvery},     {0, 1, 7, DisplaySwitch::HideOne},
      {0, 255, 16, DisplaySwitch::HideOne},    {0, 1, 17, DisplaySwitch::Nothing},
      {0, 0, 0, DisplaySwitch::HideEvery},     {0, 0, 1, DisplaySwitch::ShowAlone},
      {0, 0, 16, DisplaySwitch::ShowAlone},    {0, 0, 17, DisplaySwitch::ShowAlone},
  };
  for (const SwitchRow& row : kRows) {
    // The int casts print the bytes as numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(ChooseDisplaySwitch(row.show, row.hide, row.slot), row.action)
        << int{row.show} << " " << int{row.hide} << " " << int{row.slot};
  }
}

struct MotionRow {
  int32_t width;
  uint16_t device_type;
  bool fields_288;
  int32_t scaled_width;
  int32_t scaled_height;
};

TEST(LiveTables, MotionCopyRuleByWidthTypeAndFields) {
  // Above width 352 each row gets a copy size, even the type 99 one. At 352 only type 24 with
  // 288-line fields does; the same type without them gets width 0.
  constexpr MotionRow kRows[] = {
      {353, 22, false, 320, 240}, {704, 32, true, 320, 240},  {704, 24, true, 352, 252},
      {704, 25, false, 352, 240}, {704, 17, true, 352, 288},  {704, 99, false, 352, 240},
      {352, 24, true, 352, 252},  {352, 24, false, 0, 0},     {352, 23, true, 0, 0},
      {100, 31, true, 0, 0},
  };
  for (const MotionRow& row : kRows) {
    const MotionCopyRule& rule = ChooseMotionCopyRule(row.width, row.device_type, row.fields_288);
    const int32_t height = row.fields_288 ? rule.height_with_288_line_fields : rule.height_with_240_line_fields;
    EXPECT_EQ(rule.width, row.scaled_width) << row.width << " " << row.device_type;
    // Width 0 means no copy, so the height is left unchecked there.
    if (rule.width != 0) {
      EXPECT_EQ(height, row.scaled_height) << row.width << " " << row.device_type;
    }
  }
}

}  // namespace
}  // namespace dvr::live
