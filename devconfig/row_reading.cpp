// The readings of Reading, applied to a record in place. Fields are written
// with memcpy: the host's records need not be aligned.
#include "devconfig/row_reading.h"

#include <array>
#include <cstring>
#include <limits>

#include "device_settings.h"
#include "devconfig/planned_reading.h"
#include "devconfig/reader_set.h"

namespace dvr::devconfig {
namespace {

int32_t LoadInt(const char* holder, uint32_t offset) {
  int32_t number = 0;
  std::memcpy(&number, holder + offset, sizeof number);
  return number;
}

// Leading blanks are skipped, so "  abc def" gives "abc"; a value of blanks alone gives an empty
// view.
std::string_view FirstWord(std::string_view value) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const std::size_t begin = value.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  const std::size_t end = value.find_first_of(kBlanks, begin);
  return value.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

// The anchor order bytes: the numbers 1..16 of the ";"-separated text, in
// their order, 0 after the last.
void RebuildAnchorOrder(const char* text, uint8_t* order) {
  // Cleared first so that a shorter list leaves no numbers from an earlier one behind.
  std::memset(order, 0, CAMERA_CRUISE_ANCHORS);
  std::size_t stored = 0;
  std::string_view rest(text);
  while (!rest.empty() && stored < CAMERA_CRUISE_ANCHORS) {
    const std::size_t separator = rest.find(';');
    const std::string_view piece = rest.substr(0, separator);
    const std::optional<int32_t> number = ReadDecimal(piece);
    // Unreadable or out-of-range pieces are skipped without leaving a gap: "3;17;5" is stored as
    // 3, 5, 0 and so on. Repeated numbers are kept.
    if (number && *number >= 1 && *number <= CAMERA_CRUISE_ANCHORS) order[stored++] = static_cast<uint8_t>(*number);
    if (separator == std::string_view::npos) break;
    rest.remove_prefix(separator + 1);
  }
}

// kHexBytes and kHexInts.
void ReadHexValues(const KeyRow& row, std::string_view value, char* holder) {
  std::array<uint32_t, CAMERA_DETECTION_MASK_VALUES> values;  // only the `read` first are used
  // Limited by both the row's count and the scratch array, whichever is smaller.
  const std::size_t wanted = row.count < values.size() ? row.count : values.size();
  const std::size_t read = ReadHexList(value, std::span(values.data(), wanted));
  // A byte list must be complete, while an integer list may be short as long as it reaches the
  // row's required count. After a short list the remaining integers keep their old values; a
  // rejected list changes nothing.
  const std::size_t required = row.reading == Reading::kHexBytes ? wanted : row.required;
  if (read < required || read == 0) {
    TraceParse(row.trace, TracePlace::kHexListUnreadable);
    return;
  }
  char* target = holder + row.field.offset;
  for (std::size_t index = 0; index < read; ++index) {
    if (row.reading == Reading::kHexBytes) {
      target[index] = static_cast<char>(values[index] & 0xFFu);
    } else {
      std::memcpy(target + index * sizeof(int32_t), &values[index], sizeof(int32_t));
    }
  }
}

template <typename Stored>
void StoreAs(char* target, int32_t number) {
  const auto narrow = static_cast<Stored>(number);
  std::memcpy(target, &narrow, sizeof narrow);
}

// What a field of `width` bytes holds of a number: a 4-byte field an int,
// a 2-byte field the low 16 bits, any other the low byte. Choice<Stored>
// gives what to use for each.
template <template <typename> class Choice>
auto ByWidth(uint32_t width) {
  if (width == sizeof(int32_t)) return Choice<int32_t>::kValue;
  if (width == sizeof(uint16_t)) return Choice<uint16_t>::kValue;
  return Choice<uint8_t>::kValue;
}

template <typename Stored>
struct NumberStore {
  static constexpr void (*kValue)(char*, int32_t) = StoreAs<Stored>;
};

void StoreNumber(char* holder, Field field, int32_t number) { ByWidth<NumberStore>(field.width)(holder + field.offset, number); }

// The readings that need no entry, one function each, the field's width
// chosen when the function is.
template <typename Stored>
void ReadDecimalRow(const KeyRow& row, std::string_view value, char* holder, ReplyFamily) {
  int32_t number = 0;
  if (!ReadDecimalInto(value, number)) {
    TraceParse(row.trace, TracePlace::kNumberUnreadable);
    return;
  }
  StoreAs<Stored>(holder + row.field.offset, number);
}

template <typename Stored>
void ReadWordRow(const KeyRow& row, std::string_view value, char* holder, ReplyFamily family) {
  int32_t code = 0;
  if (!ReadWordInto(value, row.words, code)) {
    TraceParse(family == ReplyFamily::kOtherCgi ? TraceText::kOtherWord : row.trace, TracePlace::kWordUnknown);
    return;
  }
  StoreAs<Stored>(holder + row.field.offset, code);
}

void ReadTextRow(const KeyRow& row, std::string_view value, char* holder, ReplyFamily) {
  StoreText(value, holder + row.field.offset, row.field.width);
}

void ReadFirstWordRow(const KeyRow& row, std::string_view value, char* holder, ReplyFamily) {
  StoreText(FirstWord(value), holder + row.field.offset, row.field.width);
}

void ReadHexRow(const KeyRow& row, std::string_view value, char* holder, ReplyFamily) { ReadHexValues(row, value, holder); }

void ReadTopicWithoutKey(const KeyRow& row, std::string_view, char*, ReplyFamily) {
  TraceParse(row.trace, TracePlace::kGeneralKeyMissing);
}

void ReadNothing(const KeyRow&, std::string_view, char*, ReplyFamily) {}

template <typename Stored>
struct DecimalReader {
  static constexpr RowReader kValue = ReadDecimalRow<Stored>;
};
template <typename Stored>
struct WordReader {
  static constexpr RowReader kValue = ReadWordRow<Stored>;
};

// The entry index for number n of a run-selected group: a number that
// differs from the last one starts the next entry.
int32_t NextRunIndex(const EntryGroup& group, char* holder, int32_t number) {
  // After kRunStart the index is -1 and the last number 0, so the numbers 5, 5, 7 give the indexes
  // 0, 0, 1. Only the directly preceding number is compared: another 5 after the 7 would open
  // entry 2.
  int32_t fill_index = LoadInt(holder, group.fill_index_offset);
  if (number != LoadInt(holder, group.last_number_offset)) {
    // Stops at the maximum, since incrementing past it would be signed overflow.
    if (fill_index < std::numeric_limits<int32_t>::max()) ++fill_index;
    std::memcpy(holder + group.fill_index_offset, &fill_index, sizeof fill_index);
    std::memcpy(holder + group.last_number_offset, &number, sizeof number);
  }
  return fill_index;
}

// The entry of `holder` that number n selects; null when the index is past
// the entries.
char* SelectEntry(const EntryGroup& group, char* holder, int32_t number) {
  const int32_t index =
      group.selection == Selection::kByNumber ? number - group.first_number : NextRunIndex(group, holder, number);
  if (index < 0 || static_cast<uint32_t>(index) >= group.entry_count) return nullptr;
  return holder + group.entries_offset + static_cast<std::size_t>(index) * group.entry_size;
}

void ReadEntry(const KeyRow& row, std::string_view value, char* holder, ReplyFamily family) {
  const EntryGroup& group = *row.group;
  std::size_t consumed = 0;
  const std::optional<int32_t> number = ReadDecimal(value, &consumed);
  if (!number) {
    TraceParse(TraceText::kConfigLine, TracePlace::kEntryNumberUnreadable);
    return;
  }
  if (*number < group.first_number || *number > group.last_number) {
    TraceParse(TraceText::kConfigLine, TracePlace::kEntryNumberOutOfRange);
    return;
  }
  if (group.ready != nullptr && !group.ready(holder)) return;
  char* const entry = SelectEntry(group, holder, *number);
  bool found = false;
  group.keys().ForEachReader(value.substr(consumed), [&](const ReaderSpec&, const KeyRow& entry_row, std::string_view entry_value) {
    found = true;
    if (entry != nullptr) ReadRow(entry_row, entry_value, entry, family, EntryContext{&group, holder, *number});
  });
  if (!found) TraceParse(group.missing_key_trace, TracePlace::kEntryKeyMissing);
}

}  // namespace

RowReader DirectReaderOf(const KeyRow& row) {
  switch (row.reading) {
    case Reading::kDecimal:
      return ByWidth<DecimalReader>(row.field.width);
    case Reading::kWords:
      return ByWidth<WordReader>(row.field.width);
    case Reading::kText:
      return ReadTextRow;
    case Reading::kFirstWord:
      return ReadFirstWordRow;
    case Reading::kHexBytes:
    case Reading::kHexInts:
      return ReadHexRow;
    case Reading::kTopicWithoutKey:
      return ReadTopicWithoutKey;
    case Reading::kIgnore:
      return ReadNothing;
    case Reading::kCountedText:
    case Reading::kEntry:
    case Reading::kRunStart:
    case Reading::kNumberAndDecimal:
    case Reading::kAnchorOrder:
      break;
  }
  return nullptr;
}

void ReadRow(const KeyRow& row, std::string_view value, char* holder, ReplyFamily family, const EntryContext& entry) {
  if (const RowReader direct = DirectReaderOf(row)) {
    direct(row, value, holder, family);
    return;
  }
  switch (row.reading) {
    case Reading::kRunStart:
    case Reading::kNumberAndDecimal: {
      int32_t number = 0;
      if (!ReadDecimalInto(value, number)) {
        TraceParse(row.trace, TracePlace::kNumberUnreadable);
        return;
      }
      StoreNumber(holder, row.field, number);
      if (row.reading == Reading::kRunStart) {
        constexpr int32_t kBeforeFirst = -1;
        StoreNumber(holder, {row.group->fill_index_offset, sizeof(int32_t)}, kBeforeFirst);
        StoreNumber(holder, {row.group->last_number_offset, sizeof(int32_t)}, 0);
      } else {
        StoreNumber(holder, row.second, entry.number);
      }
      return;
    }
    case Reading::kCountedText:
      StoreText(value, holder + row.field.offset, row.field.width);
      if (entry.group != nullptr && entry.group->counter_offset >= 0) {
        const int32_t count = LoadInt(entry.group_holder, static_cast<uint32_t>(entry.group->counter_offset));
        if (count < std::numeric_limits<int32_t>::max()) {
          StoreNumber(entry.group_holder, {static_cast<uint32_t>(entry.group->counter_offset), sizeof(int32_t)}, count + 1);
        }
      }
      return;
    case Reading::kAnchorOrder: {
      char* text = holder + row.field.offset;
      StoreText(value, text, row.field.width);
      // An empty text leaves no order bytes: text and bytes always agree.
      RebuildAnchorOrder(text, reinterpret_cast<uint8_t*>(holder + row.second.offset));
      return;
    }
    case Reading::kEntry:
      ReadEntry(row, value, holder, family);
      return;
    default:
      return;  // read by DirectReaderOf's reader above
  }
}

void ReadPlannedInPickedEntry(const PlannedReading& planned, std::string_view line, char* base, ReplyFamily family) {
  const EntryGroup& group = *planned.picked_group;
  char* const group_holder = base + planned.group_holder;
  if (group.ready != nullptr && !group.ready(group_holder)) return;
  char* const entry = SelectEntry(group, group_holder, planned.number);
  if (entry != nullptr) ReadPlannedInto(planned, line, entry + planned.holder, group_holder, family);
}

}  // namespace dvr::devconfig
