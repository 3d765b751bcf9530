// Lines that begin with a known key are scanned from their first "=" on;
// every line must still give what a scan of the whole line gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "devconfig/config_key_tables.h"
#include "devconfig/key_matcher.h"
#include "devconfig/reader_set.h"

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

void ExpectBothWaysAgree(const ReaderSet& readers, uint32_t seed, int lines) {
  std::vector<std::string> keys;
  AddKeys(readers, keys);
  LineMaker maker(keys, seed);
  for (int count = 0; count < lines; ++count) {
    const std::string line = maker.Next();
    ASSERT_EQ(Quick(readers, line), Whole(readers, line)) << '"' << line << '"';
  }
  // Every key up to its "=", as most lines begin.
  for (const std::string& key : keys) {
    for (const std::string& value : {std::string(), std::string("5"), std::string("x") + key}) {
      const std::string line = key + value;
      ASSERT_EQ(Quick(readers, line), Whole(readers, line)) << '"' << line << '"';
    }
  }
}

std::vector<ReaderSpec> AllSections() {
  return {{GeneralKeys(), 0}, {NetworkKeys(), 0}, {NotificationKeys(), 0}, {DvrKeys(), 0}, {VideoKeys(), 0},
          {AudioKeys(), 0},   {PropertiesKeys(), 0}, {CameraKeys(), 0}, {AccountKeys(), 0}};
}

TEST(ReaderSetFastPathTest, AllNineSectionsGiveWhatTheWholeLineScanGives) {
  const std::vector<ReaderSpec> sections = AllSections();
  const ReaderSet readers(sections);
  EXPECT_GT(readers.known_prefix_count(), 1000u);  // keys, and entries with their numbers
  ExpectBothWaysAgree(readers, 11, 40000);
}

TEST(ReaderSetFastPathTest, EachSectionAndEntryGroupGivesWhatTheWholeLineScanGives) {
  uint32_t seed = 100;
  for (const ReaderSpec& section : AllSections()) {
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
    std::string text;
    const std::size_t length = random() % 30;
    for (std::size_t index = 0; index < length; ++index) text += alphabet[random() % alphabet.size()];
    using Matches = std::vector<std::pair<uint32_t, std::size_t>>;
    const auto scan_into = [&](Matches& matches) {
      return [&matches](uint32_t key, std::size_t begin) { matches.emplace_back(key, begin); };
    };
    Matches whole;
    const KeyMatcher::State end = matcher.Resume(text, 0, KeyMatcher::kStart, scan_into(whole));
    const std::size_t split = random() % (length + 1);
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

}  // namespace
}  // namespace dvr::devconfig::test
