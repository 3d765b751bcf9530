// The start-up upkeep of the identifiers: "log" is trimmed to its newest
// kKeptLogRows rows, and the IDs of "log", "recordlog", "addressbook" and
// "downloadlog" are renumbered 1..N in their order, which sets the four
// next identifiers to N + 1.
//
// Called by DBDllInitial with the guard held, inside the start-up
// transaction, before any other export can run. Uses the table cursor and
// leaves it closed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "database/library_state.h"

namespace keepbook {

inline constexpr std::size_t kKeptLogRows = 1000;

// The next IDs the upkeep found, per table: when its changes are kept, and
// when the start-up transaction cannot be committed and nothing changed.
class NextIdentifiers {
 public:
  struct Table {
    int32_t renumbered = 1;
    int32_t unchanged = 1;
  };
  Table& operator[](LogTable table) { return tables_[static_cast<std::size_t>(table)]; }
  // Sets the library's counters.
  void ApplyTo(IdentifierCounters& counters, bool kept) const;

 private:
  std::array<Table, kLogTableCount> tables_{};
};

// Trims and renumbers. A row whose new ID cannot be written stops that
// table's walk, and its next ID stays at its last ID + 1.
NextIdentifiers RunIdentifierUpkeep(LibraryState& state);

}  // namespace keepbook
