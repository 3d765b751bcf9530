// Lines that begin with a known key are scanned from their first "=" on,
// and most are read through readings planned from their beginning, entries
// and all; every line must still give what a scan of the whole line gives,
// and leave the record as reading it the whole way would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "device_config.h"
#include "devconfig/config_reply_parser.h"
#include "devconfig/key_matcher.h"
#include "devconfig/planned_reading.h"
#include "devconfig/reader_set.h"
#include "devconfig/row_reading.h"
#include "devconfig/url_parts.h"
#include "devconfig/value_readings.h"
#include "tests/devconfig/reply_parser_support.h"

namespace dvr::devconfig::test {
namespace {

using Result = std::tuple<const ReaderSpec*, const KeyRow*, std::string>;

std::vector<Result> Quick(const ReaderSet& readers, std::string_view line) {
  std::vector<Result> results;
  readers.ForEachReader(line, [&](const ReaderSpec& reader, const KeyRow& row, std::string_view value) {
    results.emplace_back(&reader, &row, std::string(value));
  });
  return results;
}

std::vector<Result> Whole(const ReaderSet& readers, std::string_view line) {
  std::vector<Result> results;
  readers.ForEachReaderScanningWholeLine(line, [&](const ReaderSpec& reader, const KeyRow& row, std::string_view value) {
    results.emplace_back(&reader, &row, std::string(value));
  });
  return results;
}

// Two records that take the same lines, one the parser's way (planned
// readings where there are some, each line looked up after the one before)
// and one by whole-line scans and ReadRow through the entries. The records
// are as large as a DeviceConfig, which holds every table's record at its
// readers' offsets.
class TwoRecords {
 public:
  TwoRecords() : planned_(std::make_unique<DeviceConfig>()), scanned_(std::make_unique<DeviceConfig>()) {
    std::memset(planned_.get(), 0, sizeof(DeviceConfig));
    std::memset(scanned_.get(), 0, sizeof(DeviceConfig));
  }

  // Reads the line into both; returns how many planned readings it took.
  int Read(const ReaderSet& readers, std::string_view line) {
    int planned_readings = 0;
    char* const planned = reinterpret_cast<char*>(planned_.get());
    char* const scanned = reinterpret_cast<char*>(scanned_.get());
    readers.ForEachReading(
        line, line.find('='), position_,
        [&](const PlannedReading& reading) {
          ++planned_readings;
          ReadPlanned(reading, line, planned, ReplyFamily::kConfigCgi);
        },
        [&](const ReaderSpec& reader, const KeyRow& row, std::string_view value) {
          ReadRow(row, value, planned + reader.record_offset, ReplyFamily::kConfigCgi);
        });
    readers.ForEachReaderScanningWholeLine(line, [&](const ReaderSpec& reader, const KeyRow& row, std::string_view value) {
      ReadRow(row, value, scanned + reader.record_offset, ReplyFamily::kConfigCgi);
    });
    return planned_readings;
  }

  bool Same() const { return std::memcmp(planned_.get(), scanned_.get(), sizeof(DeviceConfig)) == 0; }
  const DeviceConfig& planned() const { return *planned_; }

 private:
  std::unique_ptr<DeviceConfig> planned_;
  std::unique_ptr<DeviceConfig> scanned_;
  ReaderSet::Position position_;
};

// The keys of a set's rows, then those of the entry groups below them.
void AddKeys(const ReaderSet& readers, std::vector<std::string>& keys) {
  for (const ReaderSpec& reader : readers.readers()) {
    for (const KeyRow& row : reader.rows) {
      keys.emplace_back(row.key);
      if (row.reading == Reading::kEntry) AddKeys(row.group->keys(), keys);
    }
  }
}

// Lines made of keys, pieces of keys, entry numbers and values, in the ways
// a device or a fault could put them together.
class LineMaker {
 public:
  LineMaker(std::vector<std::string> keys, uint32_t seed) : keys_(std::move(keys)), random_(seed) {}

  std::string Next() {
    std::string line;
    switch (random_() % 8) {
      case 0:  // a key and its value
        line = Key() + Value();
        break;
      case 1:  // a value that holds another key
        line = Key() + Value() + Key() + Value();
        break;
      case 2:  // an entry: key, number, one of the entry's keys (or any key)
        line = Key() + Number() + Key() + Number() + Key() + Value();
        break;
      case 3:  // a piece of a key before a key: prefixes and suffixes of keys
        line = Piece() + Key() + Value();
        break;
      case 4:  // pieces of keys on both sides of an "="
        line = Piece() + "=" + Piece() + Key();
        break;
      case 5:  // no "=" at all
        line = Piece() + Piece() + Number() + Piece();
        break;
      case 6:  // text before the key
        line = Value() + Key() + Value();
        break;
      default:
        for (int part = 0; part < 4; ++part) line += random_() % 2 == 0 ? Piece() : Value();
        break;
    }
    if (random_() % 4 == 0) line += '\r';
    return line;
  }

 private:
  const std::string& Key() { return keys_[random_() % keys_.size()]; }
  std::string Piece() {
    const std::string& key = Key();
    const std::size_t begin = random_() % (key.size() + 1);
    return key.substr(begin, random_() % (key.size() - begin + 1));
  }
  std::string Number() {
    static constexpr const char* kNumbers[] = {"1", "2", "9", "16", "17", "63", "64", "65", "0", "-1", "+3", " 4", ""};
    return kNumbers[random_() % std::size(kNumbers)];
  }
  std::string Value() {
    static constexpr const char* kValues[] = {"", "1", "ON", "128", "Camera 3", "a=b", "=", "==", "0x1,0x2", " \t", ".", "\r"};
    return kValues[random_() % std::size(kValues)];
  }

  std::vector<std::string> keys_;
  std::mt19937 random_;
};

// Lines that begin almost as `line` does up to its first "=": a byte
// changed at either end of the key, one missing, one more, and no "=".
std::vector<std::string> NearMisses(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return {};
  std::string last_changed = line;
  last_changed[equals - 1] = last_changed[equals - 1] == 'x' ? 'y' : 'x';
  std::string first_changed = line;
  first_changed[0] = first_changed[0] == 'x' ? 'y' : 'x';
  return {last_changed, first_changed, line.substr(0, equals - 1) + line.substr(equals),
          line.substr(0, equals) + "x" + line.substr(equals), line.substr(0, equals) + ":" + line.substr(equals + 1)};
}

// Returns how many planned readings the lines took.
int ExpectBothWaysAgree(const ReaderSet& readers, uint32_t seed, int lines) {
  std::vector<std::string> keys;
  AddKeys(readers, keys);
  LineMaker maker(keys, seed);
  TwoRecords records;
  int planned_readings = 0;
  // False, after a failure, to stop at the first line that fails.
  const auto agree = [&](const std::string& line) {
    EXPECT_EQ(Quick(readers, line), Whole(readers, line)) << '"' << line << '"';
    planned_readings += records.Read(readers, line);
    EXPECT_TRUE(records.Same()) << "the record differs after \"" << line << '"';
    return !testing::Test::HasFailure();
  };
  // A line, after near misses of it that each follow the line before it:
  // lines are looked up first as the beginning after the last line's.
  std::string previous;
  const auto agree_in_order = [&](const std::string& line) {
    for (const std::string& miss : NearMisses(line)) {
      if (!agree(previous) || !agree(miss)) return false;
    }
    previous = line;
    return agree(line);
  };
  for (int count = 0; count < lines; ++count) {
    if (!agree(maker.Next())) return planned_readings;
  }
  // Every key up to its "=", as most lines begin, in the order of the tables.
  for (const std::string& key : keys) {
    if (!agree_in_order(key + "5")) return planned_readings;
    for (const std::string& value : {std::string(), std::string("x") + key}) {
      if (!agree(key + value)) return planned_readings;
    }
  }
  // Every entry key with a number and each key of its entries, as entry lines begin.
  for (const ReaderSpec& reader : readers.readers()) {
    for (const KeyRow& row : reader.rows) {
      if (row.reading != Reading::kEntry) continue;
      std::vector<std::string> entry_keys;
      AddKeys(row.group->keys(), entry_keys);
      for (const char* number : {"1", "2", "16", "17", "64", "65", "-1", "+3", " 4", "x"}) {
        for (const std::string& entry_key : entry_keys) {
          if (!agree_in_order(std::string(row.key) + number + entry_key + "5")) return planned_readings;
        }
      }
    }
  }
  return planned_readings;
}

// The nine sections at their places in a DeviceConfig: the set the parser
// reads the all-categories reply with.
const ReaderSet& AllSections() { return ConfigCgiReaders(kAllCategories); }

TEST(ReaderSetFastPathTest, AllNineSectionsGiveWhatTheWholeLineScanGives) {
  const ReaderSet& readers = AllSections();
  EXPECT_GT(readers.known_prefix_count(), 1000u);  // keys, and entries with their numbers
  EXPECT_GT(readers.planned_prefix_count(), readers.known_prefix_count() / 2);
  EXPECT_GT(ExpectBothWaysAgree(readers, 11, 40000), 1000);
}

// Entries as devices write them, nested ones too: a line whose beginning is
// known is read through one planned reading (through both entries for an
// anchor in a sequence); a line whose value holds a key that changes a
// reading, whose number selects no entry or is past the known ones, or
// whose entry has no such key, is read the slower way.
TEST(ReaderSetFastPathTest, EntryLinesAreReadThroughPlannedReadingsThatAgree) {
  const ReaderSet& readers = AllSections();
  struct Case {
    const char* line;
    int planned_readings;
  };
  const Case cases[] = {
      {"DVR.Camera.CH3.Title=Gate", 1},           {"DVR.Camera.CH16.Hue=128\r", 1},
      {"DVR.Camera.CH17.Title=x", 0},             {"DVR.Camera.CH0.Title=x", 0},
      {"Camera.Preset.P7.Name=Door", 1},          {"Camera.Preset.P64.Name=Door", 1},
      {"Camera.Preset.P65.Name=Door", 0},         {"Camera.Cruise.Seq2.Anchor3.PresetNo=4", 1},
      {"Camera.Cruise.Seq1.Count=4", 1},          {"Account.User2.Level=USER", 1},
      {"Account.User1.Username=admin", 1},        {"DVR.Timer.Record.L7.Time=0x0,0x8", 1},
      {"DVR.Camera.CH3.Title=.Hue=1", 0},         {"DVR.Camera.CH3.Title=DVR.Timer.Motion.Enable=ON", 0},
      {"DVR.Camera.CH3.Unknown=1", 0},            {"General.DeviceTitle=Gate", 1},
  };
  TwoRecords records;
  for (const Case& test_case : cases) {
    EXPECT_EQ(Quick(readers, test_case.line), Whole(readers, test_case.line)) << test_case.line;
    EXPECT_EQ(records.Read(readers, test_case.line), test_case.planned_readings) << test_case.line;
    EXPECT_TRUE(records.Same()) << test_case.line;
  }
}

// Entries picked while reading: presets by run of numbers, anchors by run
// and only once their sequence has a count and an order. The planned way
// must pick the same entries, line after line.
TEST(ReaderSetFastPathTest, EntriesPickedWhileReadingAgreeLineByLine) {
  const ReaderSet& readers = AllSections();
  const char* const lines[] = {
      "Camera.Preset.P3.No=3",            "Camera.Preset.Count=3",           "Camera.Preset.P3.No=3",
      "Camera.Preset.P3.Name=Door",       "Camera.Preset.P5.Name=Yard",      "Camera.Preset.P5.Pan=120",
      "Camera.Preset.P3.Zoom=2",          "Camera.Cruise.Seq2.Anchor1.PresetNo=4",
      "Camera.Cruise.Seq2.Count=2",       "Camera.Cruise.Seq2.Anchor1.DwellTime=9",
      "Camera.Cruise.Seq2.AnchorNo=2;1",  "Camera.Cruise.Seq2.Anchor2.PresetNo=5",
      "Camera.Cruise.Seq2.Anchor2.DwellTime=7", "Camera.Cruise.Seq2.Anchor1.PresetNo=4",
      "Camera.Cruise.Seq2.Anchor1.Speed.Pan=3", "Account.User1.Username=admin", "Account.User3.Username=guest",
  };
  TwoRecords records;
  int planned_readings = 0;
  for (const char* line : lines) {
    planned_readings += records.Read(readers, line);
    ASSERT_TRUE(records.Same()) << "after " << line;
  }
  EXPECT_EQ(planned_readings, static_cast<int>(std::size(lines)));
  const CameraSettings& camera = records.planned().camera;
  EXPECT_STREQ(camera.presets[0].name, "Door");
  EXPECT_STREQ(camera.presets[1].name, "Yard");
  EXPECT_EQ(camera.presets[1].pan, 120);
  EXPECT_EQ(camera.presets[2].zoom, 2);
  const CruiseSequence& sequence = camera.cruise_sequences[1];
  EXPECT_EQ(sequence.anchors[0].anchor_number, 2);
  EXPECT_EQ(sequence.anchors[0].preset_number, 5);
  EXPECT_EQ(sequence.anchors[0].dwell_time, 7);
  EXPECT_EQ(sequence.anchors[1].preset_number, 4);
  EXPECT_EQ(sequence.anchors[1].pan_speed, 3);
  EXPECT_EQ(sequence.anchors[1].dwell_time, 0);   // read before the sequence had its order
  EXPECT_EQ(records.planned().account.user_count, 2);
}

TEST(ReaderSetFastPathTest, EachSectionAndEntryGroupGivesWhatTheWholeLineScanGives) {
  uint32_t seed = 100;
  for (const ReaderSpec& section : AllSections().readers()) {
    const ReaderSet readers(section.rows);
    ExpectBothWaysAgree(readers, ++seed, 3000);
    for (const KeyRow& row : section.rows) {
      if (row.reading == Reading::kEntry) ExpectBothWaysAgree(row.group->keys(), ++seed, 2000);
    }
  }
}

// Keys that begin, end and hold one another, one with an "=" inside, and
// keys that count only at the line start: the known beginnings hold keys
// that end inside them and keys that run on past their "=".
constexpr KeyRow kTangledEntry[] = {{.key = ".V="}, {.key = "V=1"}, {.key = "="}};
constexpr EntryGroup kTangledGroup{.first_number = 1, .last_number = 3, .selection = Selection::kByNumber,
                                   .entries_offset = 0, .entry_size = 1, .entry_count = 3,
                                   .keys = ReadersOf<kTangledEntry>};
constexpr KeyRow kTangledFirst[] = {
    {.key = "Ab=", .at_line_start = true}, {.key = "b="}, {.key = "A"}, {.key = "b=c"}, {.key = "=c="},
    {.key = "Ab=c=d"}, {.key = "E", .reading = Reading::kEntry, .group = &kTangledGroup},
};
constexpr KeyRow kTangledSecond[] = {
    {.key = "c=d", .at_line_start = true}, {.key = "Ab"}, {.key = "d"}, {.key = "E1.V="}, {.key = "2.V=1"},
};

TEST(ReaderSetFastPathTest, TangledKeysGiveWhatTheWholeLineScanGives) {
  const ReaderSpec specs[] = {{kTangledFirst, 0}, {kTangledSecond, 0}};
  const ReaderSet readers(specs);
  for (const char* line : {"Ab=", "Ab=c", "Ab=c=d", "Ab=c=d\r", "xAb=c=d", "b=c=d", "c=d", "E1.V=1", "E2.V=1",
                           "E2.V=11=c=", "E3.V=", "=c=d", "A", "b", ""}) {
    EXPECT_EQ(Quick(readers, line), Whole(readers, line)) << '"' << line << '"';
  }
  ExpectBothWaysAgree(readers, 5, 20000);
  ExpectBothWaysAgree(kTangledGroup.keys(), 6, 5000);
}

TEST(KeyMatcherTest, AScanGoesOnFromWhereAnotherStopped) {
  const std::vector<std::string_view> keys = {"he", "she", "his", "hers", "e=", "=s", "s"};
  const KeyMatcher matcher(keys);
  std::mt19937 random(3);
  const std::string alphabet = "hers=i";
  for (int round = 0; round < 2000; ++round) {
    std::string text = RandomText(random, alphabet, 30);
    using Matches = std::vector<std::pair<uint32_t, std::size_t>>;
    const auto scan_into = [&](Matches& matches) {
      return [&matches](uint32_t key, std::size_t begin) { matches.emplace_back(key, begin); };
    };
    Matches whole;
    const KeyMatcher::State end = matcher.Resume(text, 0, KeyMatcher::kStart, scan_into(whole));
    const std::size_t split = random() % (text.size() + 1);
    Matches in_parts;
    const KeyMatcher::State middle = matcher.Resume(text.substr(0, split), 0, KeyMatcher::kStart, scan_into(in_parts));
    Matches settled_parts = in_parts;
    const KeyMatcher::State part_end = matcher.Resume(text, split, middle, scan_into(in_parts));
    // A settled state goes on exactly as the state it stands for.
    const KeyMatcher::State settled_end = matcher.Resume(text, split, matcher.Settled(middle), scan_into(settled_parts));
    ASSERT_EQ(in_parts, whole) << text << " split at " << split;
    ASSERT_EQ(settled_parts, whole) << text << " split at " << split;
    EXPECT_EQ(part_end, end);
    EXPECT_EQ(matcher.Settled(settled_end), matcher.Settled(end));
  }
}

// Every occurrence of every key, whether the keys begin with one byte or
// with several, against a plain search at each offset.
TEST(KeyMatcherTest, FindsEveryOccurrenceThatAPlainSearchFinds) {
  const std::vector<std::vector<std::string_view>> key_lists = {
      {".T=", ".Title=", ".", ".Hue=", "..", ".e"},   // one first byte
      {"he", "she", "e=", "=", "T", ".Title="},       // several
  };
  std::mt19937 random(7);
  const std::string alphabet = ".Title=Hushe";
  for (const std::vector<std::string_view>& keys : key_lists) {
    const KeyMatcher matcher(keys);
    for (int round = 0; round < 2000; ++round) {
      std::string text = RandomText(random, alphabet, 40);
      using Matches = std::vector<std::pair<uint32_t, std::size_t>>;
      Matches found;
      matcher.ForEachMatch(text, [&](uint32_t key, std::size_t begin) { found.emplace_back(key, begin); });
      Matches expected;
      for (uint32_t key = 0; key < keys.size(); ++key) {
        for (std::size_t begin = text.find(keys[key]); begin != std::string::npos; begin = text.find(keys[key], begin + 1)) {
          expected.emplace_back(key, begin);
        }
      }
      std::sort(found.begin(), found.end());
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(found, expected) << text;
    }
  }
}

}  // namespace
}  // namespace dvr::devconfig::test
