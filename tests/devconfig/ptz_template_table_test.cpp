// The shape of the template table and the form of every template in it.
#include "devconfig/ptz_template_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>

namespace dvr::devconfig {
namespace {

// A row that gains templates must be added here: the first test demands null from protocols
// outside this set, and the last test walks just these rows.
const std::set<int32_t> kFilledRows = {8, 11, 24, 25, 26, 27};

TEST(TemplateTable, OnlyTheFilledRowsHoldTemplatesInCommandsZeroTo80) {
  // Both loops step one past each end of the table, so an index of -1 or of the full count must
  // give null. Commands 80 and 81 straddle the last filled slot.
  for (int32_t protocol = -1; protocol <= kPtzProtocolCount; ++protocol) {
    for (const int32_t command : {-1, 0, 40, 80, 81, 500, kPtzCommandSlotCount - 1, kPtzCommandSlotCount}) {
      const bool filled = kFilledRows.count(protocol) == 1 && command >= 0 && command <= 80;
      EXPECT_EQ(FindSerialTemplate(protocol, command) != nullptr, filled) << protocol << "/" << command;
    }
  }
}

TEST(TemplateTable, RowElevenIsRowEightAndRow26DiffersOnlyInCommand80) {
  for (int32_t command = 0; command <= 80; ++command) {
    EXPECT_STREQ(FindSerialTemplate(11, command), FindSerialTemplate(8, command)) << command;
    if (command != 80) {
      EXPECT_STREQ(FindSerialTemplate(26, command), FindSerialTemplate(8, command)) << command;
    }
  }
  EXPECT_STRNE(FindSerialTemplate(26, 80), FindSerialTemplate(8, 80));
}

// Stricter than the encoder, which also takes "0X%D": here a placeholder must be lower case, and a
// byte needs two digits, so "0x07" passes while "0x7" and "0x%8" do not.
bool IsWellFormedToken(const std::string& token) {
  static const std::set<std::string> kPlaceholders = {"0x%d", "0x%b", "0x%1", "0x%2", "0x%3",
                                                      "0x%4", "0x%5", "0x%6", "0x%7"};
  if (kPlaceholders.count(token) == 1) return true;
  return token.size() == 4 && token.compare(0, 2, "0x") == 0 && std::isxdigit(static_cast<unsigned char>(token[2])) &&
         std::isxdigit(static_cast<unsigned char>(token[3]));
}

TEST(TemplateTable, EveryTemplateIsHexBytesAndPlaceholders) {
  for (const int32_t protocol : kFilledRows) {
    for (int32_t command = 0; command <= 80; ++command) {
      // The stream's string cannot be built from a null pointer, so commands 0 to 80 must be
      // filled in these rows.
      std::istringstream tokens(FindSerialTemplate(protocol, command));
      std::string token;
      int count = 0;
      while (tokens >> token) {
        EXPECT_TRUE(IsWellFormedToken(token)) << protocol << "/" << command << ": " << token;
        ++count;
      }
      // Without this count, a blank template would pass, since the token loop would check nothing.
      EXPECT_GT(count, 0) << protocol << "/" << command;
    }
  }
}

}  // namespace
}  // namespace dvr::devconfig
