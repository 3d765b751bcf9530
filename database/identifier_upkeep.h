// The start-up upkeep of the identifiers: "log" is trimmed to its newest
// kKeptLogRows rows, and the IDs of "log", "recordlog", "addressbook" and
// "downloadlog" are renumbered 1..N in their order, which sets the four
// next identifiers to N + 1.
//
// Called by DBDllInitial with the guard held, before any other export can
// run. Uses the table cursor and leaves it closed.
#pragma once

#include <cstddef>

#include "database/library_state.h"

namespace keepbook {

inline constexpr std::size_t kKeptLogRows = 1000;

// Runs the upkeep in one transaction. A row whose new ID cannot be written
// stops that table's walk, and its next ID stays at its last ID + 1; when
// the transaction cannot be committed nothing changes and every next ID is
// its table's last ID + 1.
void RunIdentifierUpkeep(LibraryState& state);

}  // namespace keepbook
