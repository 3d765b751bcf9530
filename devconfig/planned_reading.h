// A reading of a known line beginning worked out in full when its reader set
// is built: the row that reads the value and where its field's holder lies,
// through any entries whose numbers the beginning carries. Only an entry
// picked at reading time (one selected by run, or read only once its holder
// is ready) is left to be chosen then, and only as the innermost entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "devconfig/key_rows.h"
#include "devconfig/row_reading.h"

namespace dvr::devconfig {

struct PlannedReading {
  const KeyRow* row = nullptr;
  RowReader direct = nullptr;   // DirectReaderOf(*row)
  // The group whose entry is chosen at reading time, or null.
  const EntryGroup* picked_group = nullptr;
  // The innermost entry group around the row and its entry's number (what
  // counted texts and anchor numbers need), or null.
  const EntryGroup* group = nullptr;
  int32_t number = 0;
  // From the start of the record being read: the record that holds group's
  // entries, and the row's holder (with a picked group: from the start of
  // the picked entry).
  uint32_t group_holder = 0;
  uint32_t holder = 0;
  uint16_t value_begin = 0;   // in the line
};

// Reads the planned row's value in `line` into `holder`, the entry's group
// holding its entries at `group_holder`.
inline void ReadPlannedInto(const PlannedReading& planned, std::string_view line, char* holder, char* group_holder,
                            ReplyFamily family) {
  // The line begins with the known text the reading was planned from.
  const std::string_view value(line.data() + planned.value_begin, line.size() - planned.value_begin);
  if (planned.direct != nullptr) {
    planned.direct(*planned.row, value, holder, family);
    return;
  }
  ReadRow(*planned.row, value, holder, family, EntryContext{planned.group, group_holder, planned.number});
}

// ReadPlanned of a reading whose entry is picked while reading.
void ReadPlannedInPickedEntry(const PlannedReading& planned, std::string_view line, char* base, ReplyFamily family);

// Reads the value of `line` that the planned reading names into the record
// at `base`: what ReadRow, through the entries, would do.
inline void ReadPlanned(const PlannedReading& planned, std::string_view line, char* base, ReplyFamily family) {
  if (planned.picked_group != nullptr) {
    ReadPlannedInPickedEntry(planned, line, base, family);
    return;
  }
  ReadPlannedInto(planned, line, base + planned.holder, base + planned.group_holder, family);
}

}  // namespace dvr::devconfig
