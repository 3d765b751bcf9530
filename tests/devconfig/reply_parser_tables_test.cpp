// The key tables against their records, and the matcher and the key end
// filter against a plain search.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "device_config.h"
#include "devconfig/config_key_tables.h"
#include "devconfig/key_matcher.h"
#include "devconfig/key_tail_filter.h"
#include "devconfig/reader_set.h"
#include "tests/devconfig/reply_parser_support.h"

namespace dvr::devconfig::test {
namespace {

// Every field of every row, entry groups included, lies inside its record.
void ExpectRowsInside(std::span<const KeyRow> rows, std::size_t record_size, const std::string& where) {
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(where + " " + std::string(row.key));
    // An entry row describes a whole array of entries through its group, so the group's extent is
    // checked in place of the row's own field, and the continue below skips the field checks.
    if (row.reading == Reading::kEntry) {
      const EntryGroup& group = *row.group;
      // The sum is the offset one past the last entry, so an array that ends exactly at the end of
      // the record still passes.
      EXPECT_LE(group.entries_offset + group.entry_size * group.entry_count, record_size);
      // A group selected by run also keeps two int32_t fields in the record, and both must fit
      // there too. Groups with another selection are not asked for these offsets.
      if (group.selection == Selection::kByRun) {
        EXPECT_LE(group.fill_index_offset + sizeof(int32_t), record_size);
        EXPECT_LE(group.last_number_offset + sizeof(int32_t), record_size);
      }
      continue;
    }
    // For hex rows the size comes from the number of values, so a count of 6 takes 24 bytes. In
    // the other rows the width already is the size in bytes.
    const std::size_t values = row.reading == Reading::kHexInts ? row.count * sizeof(int32_t) : row.field.width;
    EXPECT_LE(row.field.offset + values, record_size);
    if (row.reading == Reading::kDecimal || row.reading == Reading::kWords) {
      EXPECT_TRUE(row.field.width == 1 || row.field.width == 4);
    }
  }
}

// Each table is paired with the struct its offsets count from, which is the section and not the
// whole DeviceConfig. A table checked against the wrong struct could pass with offsets that are
// too large.
TEST(KeyTablesTest, EveryFieldLiesInsideItsSection) {
  ExpectRowsInside(GeneralKeys(), sizeof(GeneralSettings), "General");
  ExpectRowsInside(AccountKeys(), sizeof(AccountSettings), "Account");
  ExpectRowsInside(NetworkKeys(), sizeof(NetworkSettings), "Network");
  ExpectRowsInside(NotificationKeys(), sizeof(NotificationSettings), "Notification");
  ExpectRowsInside(DvrKeys(), sizeof(DvrSettings), "DVR");
  ExpectRowsInside(VideoKeys(), sizeof(VideoSettings), "Video");
  ExpectRowsInside(AudioKeys(), sizeof(AudioSettings), "Audio");
  ExpectRowsInside(PropertiesKeys(), sizeof(PropertiesSettings), "Properties");
  ExpectRowsInside(CameraKeys(), sizeof(CameraSettings), "Camera");
}

// A set keeps one copy of equal keys, so a key that stands twice, in one table or in two, leaves
// the set smaller than the row total.
TEST(KeyTablesTest, KeysAreDistinctAcrossAllSections) {
  std::set<std::string_view> keys;
  std::size_t total = 0;
  for (const auto& table : {GeneralKeys(), AccountKeys(), NetworkKeys(), NotificationKeys(), DvrKeys(), VideoKeys(),
                            AudioKeys(), PropertiesKeys(), CameraKeys()}) {
    for (const KeyRow& row : table) {
      keys.insert(row.key);
      ++total;
    }
  }
  EXPECT_EQ(keys.size(), total);
}

TEST(KeyMatcherTest, FindsEveryOccurrenceThatAPlainSearchFinds) {
  // The keys overlap on purpose: some lie inside others or start them. The text "shers" must give
  // "she" at 0, "he" and "hers" at 1, "e" at 2, and "s" at 0 and 4.
  const std::vector<std::string_view> keys = {"he", "she", "his", "hers", "e", "DVR.", "DVR.Misc.", "s"};
  const KeyMatcher matcher(keys);
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string alphabet = "hersiDVR.Mc";
  for (int round = 0; round < 500; ++round) {
    std::string text = RandomText(random, alphabet, 40);
    // Matches are collected as pairs of key index and start in a set, so the order in which the
    // matcher reports them does not matter.
    std::set<std::pair<uint32_t, std::size_t>> found;
    matcher.ForEachMatch(text, [&](uint32_t key, std::size_t begin) { found.insert({key, begin}); });
    std::set<std::pair<uint32_t, std::size_t>> expected;
    for (uint32_t key = 0; key < keys.size(); ++key) {
      // The search goes on one byte after the last hit, not after its end, so occurrences that
      // overlap are expected as well.
      for (std::size_t at = text.find(keys[key]); at != std::string::npos; at = text.find(keys[key], at + 1)) {
        expected.insert({key, at});
      }
    }
    ASSERT_EQ(found, expected) << text;
  }
}

// "Early" stands first in the text, but "Late" is the first row of the table and is chosen. The
// value handed over is the text right behind the chosen key, here "=1", and the reader is called
// once.
TEST(KeyMatcherTest, TheFirstRowOfEachReaderWinsWhateverItsPosition) {
  static constexpr KeyRow kFirst[] = {{.key = "Late"}, {.key = "Early"}};
  static constexpr KeyRow kSecond[] = {{.key = "Early"}};
  const ReaderSpec specs[] = {{kFirst, 0}, {kSecond, 16}};
  EXPECT_THROW(ReaderSet{specs}, std::invalid_argument);  // one key in two readers
  const ReaderSpec distinct[] = {{kFirst, 0}};
  const ReaderSet readers(distinct);
  std::vector<std::string_view> chosen;
  readers.ForEachReader("Early Late=1", [&](const ReaderSpec&, const KeyRow& row, std::string_view value) {
    chosen.push_back(row.key);
    EXPECT_EQ(value, "=1");
  });
  EXPECT_EQ(chosen, std::vector<std::string_view>{"Late"});
}

// The filter may say "may hold" of a text without a key, only when the text
// holds the end of a key; it must never miss a key the text holds.
TEST(KeyTailFilterTest, NeverMissesAKeyAndPassesTextsWithoutKeyEnds) {
  struct Case {
    const char* text;
    bool may_hold;
  };
  // The shortest of these keys has five bytes, and the cases show key ends of four: "Hue=", "eral"
  // and "a.CH". So "eral" alone passes, while "ue=" is a byte too short and "Genera" holds no end.
  const std::vector<std::string_view> long_keys = {".Hue=", "General", "DVR.Camera.CH"};
  const Case long_cases[] = {
      {"", false},        {"128", false},      {"Camera 3", false}, {"Genera", false}, {"ue=", false},
      {"x.Hue=1", true},  {"eral", true},      {"General", true},   {"a.CH", true},    {"0x0,0x8,DVR.Camera.CH", true},
  };
  const KeyTailFilter long_filter(long_keys);
  for (const Case& test_case : long_cases) EXPECT_EQ(long_filter.MayHoldKey(test_case.text), test_case.may_hold) << test_case.text;

  // The shortest key sets how many bytes a key end has.
  const std::vector<std::string_view> short_keys = {"=", "ab"};
  const KeyTailFilter short_filter(short_keys);
  EXPECT_TRUE(short_filter.MayHoldKey("x=y"));
  EXPECT_TRUE(short_filter.MayHoldKey("b"));     // the end of "ab" is "b": a key end of one byte
  EXPECT_FALSE(short_filter.MayHoldKey("ccc a"));

  // Without keys there is no shortest key to take a length from; the filter must still be
  // constructible and turn texts away.
  const KeyTailFilter no_keys(std::vector<std::string_view>{});
  EXPECT_FALSE(no_keys.MayHoldKey("anything=at all"));

  std::mt19937 random(9);
  const std::string alphabet = ".HueGnralDVRCamH=1 ";
  for (int round = 0; round < 20000; ++round) {
    std::string text = RandomText(random, alphabet, 24);
    // Random letters seldom spell a whole key, so about a third of the texts get one inserted. The
    // position may equal the text's size, which appends the key.
    if (random() % 3 == 0) text.insert(random() % (text.size() + 1), long_keys[random() % long_keys.size()]);
    const auto holds_any = [&](auto&& piece_of) {
      return std::any_of(long_keys.begin(), long_keys.end(),
                         [&](std::string_view key) { return text.find(piece_of(key)) != std::string::npos; });
    };
    if (holds_any([](std::string_view key) { return key; })) {
      // Three outcomes are possible. A text with a whole key must pass, a text without any key's
      // last four bytes must be turned away, and a text with only such an end is left unchecked,
      // because either answer is allowed there.
      ASSERT_TRUE(long_filter.MayHoldKey(text)) << text;
    } else if (!holds_any([](std::string_view key) { return key.substr(key.size() - 4); })) {
      ASSERT_FALSE(long_filter.MayHoldKey(text)) << text;
    }
  }
}

}  // namespace
}  // namespace dvr::devconfig::test
