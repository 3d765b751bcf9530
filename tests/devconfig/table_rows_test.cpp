// The big tables row by row: every filled PTZ template slot, every reply key
// of the configuration sections and of the other CGIs' records (field,
// reading, width, each enumeration word with its code) and every request item of the configuration change
// (group, bit, text sent). The rows in tests/devconfig/data were written out
// once from the device interface's published record tables (the layouts of
// device_config.h with their reply keys, request texts and mask bits, and
// the serial template tables of the PTZ protocols), not from this code's
// tables, so that a changed byte in a table of the code fails the row that
// names it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config_commands.h"
#include "devconfig/ptz_template_table.h"
#include "device_config.h"
#include "tests/devconfig/reply_parser_support.h"
#include "tests/devconfig/request_test_context.h"
#include "tests/devconfig/table_rows.h"

namespace dvr::devconfig::test {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream stream(text);
  for (std::string piece; std::getline(stream, piece, separator);) pieces.push_back(piece);
  return pieces;
}

std::string Tokens(const char* text) {
  std::istringstream stream(text == nullptr ? "" : text);
  std::string joined;
  for (std::string token; stream >> token;) joined += (joined.empty() ? "" : " ") + token;
  return joined;
}

// ---- PTZ templates: protocol, command, template ----

TEST(TableRows, EveryPtzTemplateSlotHoldsItsRow) {
  const std::string file = "ptz_templates.tsv";
  std::set<std::pair<int32_t, int32_t>> listed;
  for (const TableRow& row : ReadTableRows(file, 3)) {
    const int32_t protocol = std::stoi(row.cells[0]);
    const int32_t command = std::stoi(row.cells[1]);
    listed.insert({protocol, command});
    EXPECT_EQ(Tokens(FindSerialTemplate(protocol, command)), row.cells[2])
        << RowName(file, row) << ": row " << protocol << " command " << command;
  }
  // And no template beyond the rows.
  for (int32_t protocol = 0; protocol < kPtzProtocolCount; ++protocol) {
    for (int32_t command = 0; command < kPtzCommandSlotCount; ++command) {
      if (listed.count({protocol, command}) == 0) {
        EXPECT_EQ(FindSerialTemplate(protocol, command), nullptr) << "row " << protocol << " command " << command;
      }
    }
  }
  EXPECT_EQ(listed.size(), 6u * 81u);
}

// ---- Reply keys: record, category, preamble, key, reading, offset, width,
// words or second offset, working offsets ----

const std::map<std::string, std::size_t>& RecordSizes() {
  static const std::map<std::string, std::size_t> sizes = {
      {"GeneralSettings", sizeof(GeneralSettings)},
      {"NetworkSettings", sizeof(NetworkSettings)},
      {"VideoSettings", sizeof(VideoSettings)},
      {"NotificationSettings", sizeof(NotificationSettings)},
      {"AudioSettings", sizeof(AudioSettings)},
      {"PropertiesSettings", sizeof(PropertiesSettings)},
      {"DvrSettings", sizeof(DvrSettings)},
      {"CameraSettings", sizeof(CameraSettings)},
      {"DeviceConfig", sizeof(DeviceConfig)},
      {"AccountSettings", sizeof(AccountSettings)},
      {"PtzLimits", sizeof(PtzLimits)},
      {"PtzLocation", sizeof(PtzLocation)},
      {"OnlineUserList", sizeof(OnlineUserList)},
      {"LoginInfo", sizeof(LoginInfo)},
  };
  return sizes;
}

constexpr uint8_t kUntouched = 0x5A;

// One parse of a key's line into a record of untouched bytes (after the
// row's preamble lines), and which bytes the line itself changed.
class KeyLine {
 public:
  KeyLine(const TableRow& row, const std::string& value) : bytes_(RecordSizes().at(row.cells[0]), kUntouched) {
    // A configuration category, or the whole URL of another CGI's query.
    const std::string url = row.cells[1].starts_with("http://") ? row.cells[1] : ConfigUrl(row.cells[1]);
    if (row.cells[2] != "-") {
      std::vector<std::string> preamble;
      for (std::string line : Split(row.cells[2], '~')) {
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        preamble.push_back(line);
      }
      parsed_ = Parse(url, Reply(preamble), bytes_.data(), 0) == 1;
    }
    before_ = bytes_;
    parsed_ = Parse(url, Reply({row.cells[3] + value}), bytes_.data(), 0) == 1 && parsed_;
  }

  bool parsed() const { return parsed_; }
  const uint8_t* at(std::size_t offset) const { return bytes_.data() + offset; }
  int32_t Int(std::size_t offset, std::size_t width = 4) const {
    if (width == 1) return bytes_[offset];
    int32_t value = 0;
    std::memcpy(&value, at(offset), sizeof value);
    return value;
  }

  // The offsets of the bytes the line changed outside the allowed ranges.
  std::vector<std::size_t> ChangedOutside(const std::vector<std::pair<std::size_t, std::size_t>>& allowed) const {
    std::vector<std::size_t> outside;
    for (std::size_t index = 0; index < bytes_.size(); ++index) {
      if (bytes_[index] == before_[index]) continue;
      bool inside = false;
      for (const auto& [begin, length] : allowed) inside = inside || (index >= begin && index < begin + length);
      if (!inside) outside.push_back(index);
    }
    return outside;
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> before_;
  bool parsed_ = true;
};

std::vector<std::pair<std::size_t, std::size_t>> Allowed(const TableRow& row, std::size_t offset, std::size_t length) {
  std::vector<std::pair<std::size_t, std::size_t>> allowed = {{offset, length}};
  if (row.cells[8] != "-") {
    for (const std::string& working : Split(row.cells[8], ',')) allowed.emplace_back(std::stoul(working), 4);
  }
  return allowed;
}

std::string HexValues(std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) {
    char value[16];
    std::snprintf(value, sizeof value, "%s%zx", index == 0 ? "" : ",", 0x100 * index + 0x1F);
    text += value;
  }
  return text;
}

void ExpectKeyRow(const std::string& file, const TableRow& row) {
  const std::string name = RowName(file, row) + ": " + row.cells[3];
  const std::string& reading = row.cells[4];
  const std::size_t offset = std::stoul(row.cells[5]);
  const std::size_t width = std::stoul(row.cells[6]);
  if (reading == "decimal") {
    const KeyLine line(row, "-123456789");
    ASSERT_TRUE(line.parsed()) << name;
    EXPECT_EQ(line.Int(offset, width), width == 1 ? (-123456789 & 0xFF) : -123456789) << name;
    EXPECT_EQ(line.ChangedOutside(Allowed(row, offset, width)), std::vector<std::size_t>{}) << name;
  } else if (reading == "text") {
    std::string value;
    for (std::size_t index = 0; index < width + 8; ++index) value += static_cast<char>('A' + index % 26);
    const KeyLine line(row, value);
    ASSERT_TRUE(line.parsed()) << name;
    // Cut to the field's width minus one, terminated, nothing beyond.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.at(offset))), value.substr(0, width - 1)) << name;
    EXPECT_EQ(line.ChangedOutside(Allowed(row, offset, width)), std::vector<std::size_t>{}) << name;
  } else if (reading == "word") {
    // The first blank-separated word, cut like a text.
    const KeyLine short_word(row, "first second");
    ASSERT_TRUE(short_word.parsed()) << name;
    EXPECT_STREQ(reinterpret_cast<const char*>(short_word.at(offset)), "first") << name;
    const std::string long_word(width + 8, 'W');
    const KeyLine line(row, long_word + " second");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.at(offset))), long_word.substr(0, width - 1)) << name;
    EXPECT_EQ(line.ChangedOutside(Allowed(row, offset, width)), std::vector<std::size_t>{}) << name;
  } else if (reading == "words") {
    for (const std::string& word_code : Split(row.cells[7], '|')) {
      const std::size_t equals = word_code.rfind('=');
      const std::string word = word_code.substr(0, equals);
      const KeyLine line(row, word);
      ASSERT_TRUE(line.parsed()) << name << word;
      EXPECT_EQ(line.Int(offset, width), std::stoi(word_code.substr(equals + 1))) << name << word;
      EXPECT_EQ(line.ChangedOutside(Allowed(row, offset, width)), std::vector<std::size_t>{}) << name << word;
    }
  } else if (reading == "hexbytes" || reading == "hexints") {
    const KeyLine line(row, HexValues(width));
    ASSERT_TRUE(line.parsed()) << name;
    const std::size_t size = reading == "hexbytes" ? 1 : 4;
    for (std::size_t index = 0; index < width; ++index) {
      const int32_t expected = static_cast<int32_t>(0x100 * index + 0x1F);
      EXPECT_EQ(line.Int(offset + index * size, size), size == 1 ? (expected & 0xFF) : expected)
          << name << " value " << index;
    }
    EXPECT_EQ(line.ChangedOutside(Allowed(row, offset, width * size)), std::vector<std::size_t>{}) << name;
  } else if (reading == "order") {
    const KeyLine line(row, "3;1;17;2");
    ASSERT_TRUE(line.parsed()) << name;
    EXPECT_STREQ(reinterpret_cast<const char*>(line.at(offset)), "3;1;17;2") << name;
    const std::size_t order = std::stoul(row.cells[7]);
    const uint8_t expected[CAMERA_CRUISE_ANCHORS] = {3, 1, 2};
    EXPECT_EQ(std::memcmp(line.at(order), expected, sizeof expected), 0) << name;
    auto allowed = Allowed(row, offset, width);
    allowed.emplace_back(order, CAMERA_CRUISE_ANCHORS);
    EXPECT_EQ(line.ChangedOutside(allowed), std::vector<std::size_t>{}) << name;
  } else if (reading == "numberand") {
    // The value and the number the key carries, into two fields.
    const std::vector<std::string> second = Split(row.cells[7], ':');
    const KeyLine line(row, "77");
    ASSERT_TRUE(line.parsed()) << name;
    EXPECT_EQ(line.Int(offset), 77) << name;
    EXPECT_EQ(line.Int(std::stoul(second[0])), std::stoi(second[1])) << name;
    auto allowed = Allowed(row, offset, width);
    allowed.emplace_back(std::stoul(second[0]), 4);
    EXPECT_EQ(line.ChangedOutside(allowed), std::vector<std::size_t>{}) << name;
  } else {
    ADD_FAILURE() << name << ": unknown reading " << reading;
  }
}

using TableRowsTest = ReplyParserTest;

TEST_F(TableRowsTest, EveryReplyKeyFillsItsFieldWithItsReading) {
  const std::string file = "reply_keys.tsv";
  const std::vector<TableRow> rows = ReadTableRows(file, 9);
  for (const TableRow& row : rows) ExpectKeyRow(file, row);
  EXPECT_GE(rows.size(), 260u);
}

// ---- Command-1 items: group, category bit, item mask offset, item bit,
// field offset, width, value, text sent ----

// The item masks of the groups lie in the mask header (ints); the channel
// and timer line masks elsewhere in the record are single bytes.
constexpr std::size_t kMaskHeaderEnd = sizeof(DeviceConfigMasks);

void SetValue(uint8_t* bytes, std::size_t offset, std::size_t width, const std::string& value) {
  const std::size_t colon = value.find(':');
  const std::string kind = value.substr(0, colon);
  const std::string text = value.substr(colon + 1);
  if (kind == "text") {
    std::memcpy(bytes + offset, text.data(), text.size());
  } else if (kind == "int") {
    const int32_t number = std::stoi(text);
    if (width == 1) {
      bytes[offset] = static_cast<uint8_t>(number);
    } else {
      std::memcpy(bytes + offset, &number, sizeof number);
    }
  } else {
    std::size_t index = 0;
    for (const std::string& byte : Split(text, ',')) {
      bytes[offset + index++] = static_cast<uint8_t>(std::stoul(byte, nullptr, 16));
    }
  }
}

TEST(TableRows, EveryConfigurationItemSendsItsTextForItsGroupAndBit) {
  const std::string file = "config_items.tsv";
  const std::vector<TableRow> rows = ReadTableRows(file, 8);
  for (const TableRow& row : rows) {
    const std::string name = RowName(file, row) + ": " + row.cells[0] + " " + row.cells[3] + " " + row.cells[6];
    auto config = std::make_unique<DeviceConfig>();
    auto* bytes = reinterpret_cast<uint8_t*>(config.get());
    config->masks.category_mask = static_cast<int32_t>(std::stoul(row.cells[1], nullptr, 16));
    const std::size_t mask_offset = std::stoul(row.cells[2]);
    const uint32_t bit = static_cast<uint32_t>(std::stoul(row.cells[3], nullptr, 16));
    if (mask_offset < kMaskHeaderEnd) {
      std::memcpy(bytes + mask_offset, &bit, sizeof bit);
    } else {
      bytes[mask_offset] = static_cast<uint8_t>(bit);
    }
    SetValue(bytes, std::stoul(row.cells[4]), std::stoul(row.cells[5]), row.cells[6]);
    const std::string sent = row.cells[7] == "(nothing)" ? "" : row.cells[7];
    EXPECT_EQ(BuildCommandUrl(1, TestContext(31, 4), config.get()),
              std::string(kTestBase) + "user/Config.cgi?action=set" + sent)
        << name;
  }
  EXPECT_GE(rows.size(), 160u);
}

}  // namespace
}  // namespace dvr::devconfig::test
