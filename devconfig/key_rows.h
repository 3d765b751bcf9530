// The rows of the reply key tables: each row is a key as it appears in a
// reply line, how the value after it is read and which field of the record
// it fills. Tables are constant data; reply_readers walks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "devconfig/parse_trace.h"
#include "devconfig/value_readings.h"

namespace dvr::devconfig {

enum class Reading : uint8_t {
  kDecimal,             // "%d" into a 1- or 4-byte field (a 1-byte field keeps the low byte)
  kText,                // the rest of the line, cut to the field's width minus one
  kFirstWord,           // "%s": the value's first blank-separated word, cut like kText
  kCountedText,         // kText, and the entry group's counter goes up by one
  kWords,               // enumeration: the code of the first word the value begins with
  kHexBytes,            // `count` hexadecimal values, all needed, each stored as its low byte
  kHexInts,             // up to `count` hexadecimal values into ints, at least `required`
  kIgnore,              // recognised, nothing stored
  kTopicWithoutKey,     // the line names the reader's topic but none of its keys: trace
  kEntry,               // a number follows the key and selects an entry of `group`
  kRunStart,            // "%d" into the field; the group's fill index becomes -1 and its last number 0
  kNumberAndDecimal,    // "%d" into the field and the entry's number into `second`
  kAnchorOrder,         // a cruise sequence's order text and the order bytes rebuilt from it
};

struct Field {
  uint32_t offset = 0;
  uint32_t width = 0;
};

// A field of a record type, for the tables.
#define DVR_FIELD(type, member) \
  ::dvr::devconfig::Field { offsetof(type, member), sizeof(type::member) }

struct EntryGroup;
class ReaderSet;

struct KeyRow {
  std::string_view key;
  Reading reading = Reading::kIgnore;
  Field field{};
  std::span<const WordCode> words{};
  uint32_t count = 0;
  uint32_t required = 0;
  const EntryGroup* group = nullptr;
  Field second{};
  bool at_line_start = false;             // the key must begin the line
  TraceText trace = TraceText::kConfigLine;
};

// How an entry of a numbered group is selected.
enum class Selection : uint8_t {
  kByNumber,   // number n (first..last) is entry n - first
  kByRun,      // a new number starts the next entry: the fill index goes up by one
};

// Entries selected by a number read right after a key, for example the
// channel n of "DVR.Camera.CH%d.Title". Offsets are in the record that holds
// the entries.
struct EntryGroup {
  int32_t first_number;
  int32_t last_number;
  Selection selection;
  uint32_t entries_offset;
  uint32_t entry_size;
  uint32_t entry_count;
  const ReaderSet& (*keys)();            // the keys after the number, in the entry
  uint32_t fill_index_offset = 0;        // kByRun: the working values
  uint32_t last_number_offset = 0;
  int32_t counter_offset = -1;           // an int counted up by kCountedText rows, or -1
  bool (*ready)(const char* holder) = nullptr;  // entries are read only when this holds
  TraceText missing_key_trace = TraceText::kConfigLine;
};

}  // namespace dvr::devconfig
