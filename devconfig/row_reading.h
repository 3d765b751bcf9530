// Reads a reply value into a record as its key row says.
#pragma once

#include <cstdint>
#include <string_view>

#include "devconfig/key_rows.h"

namespace dvr::devconfig {

// Which of the two readers is reading: an unknown enumeration word writes
// the trace of that reader.
enum class ReplyFamily { kConfigCgi, kOtherCgi };

// The entry a row is read into, when it belongs to an entry group.
struct EntryContext {
  const EntryGroup* group = nullptr;
  char* group_holder = nullptr;   // the record that holds the group's entries
  int32_t number = 0;             // the entry's number as the reply gave it
};

// Reads a row's value into its field of `holder`, for the readings that
// need nothing of an entry.
using RowReader = void (*)(const KeyRow& row, std::string_view value, char* holder, ReplyFamily family);

// The reader of the row's reading when it needs nothing of an entry (all
// but counted texts, entries, run starts, anchor numbers and order texts),
// else null. ReadRow reads such rows with it.
RowReader DirectReaderOf(const KeyRow& row);

// value: the rest of the line after the row's key. holder: the record whose
// layout the row's fields refer to. A value that cannot be read writes a
// trace and leaves the field as it was.
void ReadRow(const KeyRow& row, std::string_view value, char* holder, ReplyFamily family, const EntryContext& entry = {});

}  // namespace dvr::devconfig
