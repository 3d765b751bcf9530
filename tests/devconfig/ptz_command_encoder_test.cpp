// ConvertToCmdCode on templates of every filled protocol row, its sections
// and parts, its placeholders and its failures.
#include "devconfig/ptz_command_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devconfig/ptz_template_table.h"
#include "platform/trace.h"

namespace dvr::devconfig {
namespace {

constexpr char kUntouched[] = "untouched";

class ConvertToCmdCodeTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::InstallTraceSink([this](std::string_view text) { traces_.emplace_back(text); });
    std::memcpy(output_, kUntouched, sizeof kUntouched);
  }
  void TearDown() override { platform::InstallTraceSink({}); }

  // The encoded text, or "failed" with the output checked untouched.
  std::string Encode(const char* serial_template, int32_t part, int32_t address, int32_t trailer) {
    std::memcpy(output_, kUntouched, sizeof kUntouched);
    if (ConvertToCmdCode(serial_template, output_, part, address, trailer) == 1) return output_;
    EXPECT_STREQ(output_, kUntouched);
    return "failed";
  }
  std::string EncodeRow(int32_t protocol, int32_t command, int32_t part, int32_t address, int32_t trailer) {
    const char* serial_template = FindSerialTemplate(protocol, command);
    EXPECT_NE(serial_template, nullptr) << protocol << "/" << command;
    return Encode(serial_template, part, address, trailer);
  }

  char output_[kSerialDataCapacity];
  std::vector<std::string> traces_;
};

struct RowCase {
  int32_t protocol;
  int32_t command;
  int32_t part;
  int32_t address;
  int32_t trailer;
  const char* expected;
};

TEST_F(ConvertToCmdCodeTest, RowsOfEveryFilledProtocol) {
  constexpr RowCase kCases[] = {
      // Row 8: 0x%1 and the first checksum over every byte after the first.
      {8, 31, 0, 1, 5, "07 D0 01 3C 4B FD FF 54 05 23 "},
      {8, 0, 0, 2, 0x14, "07 D0 02 3C 50 00 00 5E 14 23 "},
      {8, 15, 0, 0xAB, 0, "07 D0 ab 3C 50 0F 00 16 00 23 "},
      {8, 16, 0, 3, 9, "00 FF C0 03 70 7F 09 23 "},
      {8, 64, 0, 1, 1, "00 27 01 23 "},
      {8, 80, 0, 1, 1, "00 01 23 "},
      // Row 11 is row 8.
      {11, 31, 0, 1, 5, "07 D0 01 3C 4B FD FF 54 05 23 "},
      // Row 24.
      {24, 0, 0, 1, 5, "05 FF C0 01 31 7F 05 23 "},
      {24, 58, 0, 0x10, 7, "05 FF C0 10 52 7F 07 23 "},
      // Row 25: two packets, part 0 and part 1; the second checksum.
      {25, 0, 0, 1, 5, "07 FF 01 00 07 00 01 09 05 32 "},
      {25, 0, 1, 1, 5, "07 FF 01 00 03 00 01 05 05 32 "},
      {25, 15, 0, 0xFF, 0, "07 FF ff 00 07 00 10 16 00 32 "},
      {25, 15, 1, 0xFF, 0, "07 FF ff 00 03 00 10 12 00 32 "},
      {25, 24, 0, 1, 2, "00 FF 01 10 00 00 00 11 02 23 "},
      // Tokens 0x%3, 0x%4 and 0x%5 are copied as text and add nothing.
      {25, 62, 0, 1, 3, "0D %3 07 FF 01 00 20 20 20 67 %4 28 %5 32 03 23 "},
      // Row 26 is row 8 except command 80.
      {26, 31, 0, 1, 5, "07 D0 01 3C 4B FD FF 54 05 23 "},
      {26, 80, 0, 9, 4, "07 D0 00 3C 4B FF FD 00 01 23 04 23 "},
      // Row 27.
      {27, 0, 0, 1, 5, "02 37 00 05 23 "},
      {27, 15, 0, 1, 5, "02 46 00 05 23 "},
      {27, 79, 0, 1, 5, "02 7B 00 05 23 "},
      {27, 42, 0, 0x22, 5, "00 FF C0 22 5A 7F 05 23 "},
  };
  for (const RowCase& row : kCases) {
    EXPECT_EQ(EncodeRow(row.protocol, row.command, row.part, row.address, row.trailer), row.expected)
        << "row " << row.protocol << " command " << row.command << " part " << row.part;
  }
}

TEST_F(ConvertToCmdCodeTest, AddressesOutsideOneTo255AreZero) {
  for (const int32_t address : {0, 256, 300, -1}) {
    EXPECT_EQ(EncodeRow(8, 31, 0, address, 5), "07 D0 00 3C 4B FD FF 53 05 23 ") << address;
  }
  EXPECT_EQ(EncodeRow(8, 31, 0, 255, 5), "07 D0 ff 3C 4B FD FF 52 05 23 ");
}

TEST_F(ConvertToCmdCodeTest, PartsOfTwoPacketTemplates) {
  // Part 2 fails at the first section mark, with the trace.
  EXPECT_EQ(EncodeRow(25, 3, 2, 1, 5), "failed");
  EXPECT_EQ(EncodeRow(25, 3, -1, 1, 5), "failed");
  ASSERT_EQ(traces_.size(), 2u);
  EXPECT_EQ(traces_[0], "?#2 KMX: ConvertToCmdCode error. \n");
  // Part 1 without a second section fails too.
  traces_.clear();
  EXPECT_EQ(Encode("0x07 0x%7 0x01 0x02", 1, 1, 0), "failed");
  EXPECT_EQ(traces_.size(), 1u);
  // A template without a section mark ignores the part.
  EXPECT_EQ(Encode("0x01 0x02", 2, 1, 0), "01 02 00 23 ");
  EXPECT_EQ(Encode("0x01 0x02", 1, 1, 0), "01 02 00 23 ");
  // A third packet is never reached: the second mark ends part 1 too.
  EXPECT_EQ(Encode("0x%7 0x01 0x%7 0x02 0x%7 0x03", 1, 1, 0), "02 00 32 ");
}

TEST_F(ConvertToCmdCodeTest, SumsRunAcrossTheSectionMark) {
  // Before the mark 0x10 is position 1 and 0x20 position 2; after it the
  // positions restart, but the sums keep what came before.
  EXPECT_EQ(Encode("0x00 0x10 0x20 0x%7 0x01 0x02 0x03 0x%2 0x%6", 0, 0, 0), "01 02 03 35 23 00 32 ");
}

TEST_F(ConvertToCmdCodeTest, PlaceholdersAndSeparators) {
  // Case-insensitive by the first four characters, spaces and tabs.
  EXPECT_EQ(Encode(" 0X%D\t0x%Bxx  0x%1\t\t0x%2 ", 0, 0x11, 0), "11 11 3C 5E 00 23 ");
  // Text that is no number is copied and adds nothing; long numbers add
  // their value modulo 256; a token of two characters or fewer copies as
  // the empty text.
  EXPECT_EQ(Encode("0x00 0xZZ 0x1FF 0x 7 0x%2", 0, 0, 0), "00 ZZ 1FF   FF 00 23 ");
}

TEST_F(ConvertToCmdCodeTest, MissingEmptyOrOversizedTemplatesFail) {
  EXPECT_EQ(Encode(nullptr, 0, 1, 0), "failed");
  EXPECT_EQ(Encode("", 0, 1, 0), "failed");
  EXPECT_EQ(Encode(" \t ", 0, 1, 0), "failed");
  // 339 bytes and the trailer fill the output to its last character.
  std::string longest;
  for (int i = 0; i < 339; ++i) longest += "0xAB ";
  const std::string fitting = Encode(longest.c_str(), 0, 1, 0);
  EXPECT_EQ(fitting.size(), kSerialDataCapacity - 1);
  EXPECT_EQ(fitting.substr(fitting.size() - 9), "AB 00 23 ");
  EXPECT_EQ(Encode((longest + "0xAB").c_str(), 0, 1, 0), "failed");
  // A text of exactly the output's size leaves no room for its NUL.
  std::string exact;
  for (int i = 0; i < 338; ++i) exact += "0xAB ";
  exact += "0xABC";  // 338 * 3 + 4 + 3 + 3 = 1024 characters
  EXPECT_EQ(Encode(exact.c_str(), 0, 1, 0), "failed");
}

}  // namespace
}  // namespace dvr::devconfig
