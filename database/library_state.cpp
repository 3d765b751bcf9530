/*
 * Keeps the single state in a function-local static, whose pointer is not locked, so creating and
 * destroying it must not overlap other calls.
 */
#include "database/library_state.h"

namespace keepbook {
namespace {

std::unique_ptr<LibraryState>& StateSlot() {
  static std::unique_ptr<LibraryState> state;
  return state;
}

std::size_t Index(LogTable table) { return static_cast<std::size_t>(table); }

}  // namespace

IdentifierCounters::IdentifierCounters() {
  // Matches the first ID of an empty table.
  for (std::atomic<int32_t>& next : next_) next.store(1);
}

// Returns the value before the increase: a counter at 4 yields 4 and becomes 5.
int32_t IdentifierCounters::Take(LogTable table) { return next_[Index(table)].fetch_add(1); }

void IdentifierCounters::Set(LogTable table, int32_t next) { next_[Index(table)].store(next); }

LibraryState* State() { return StateSlot().get(); }

bool CreateState() {
  if (StateSlot()) return false;
  StateSlot() = std::make_unique<LibraryState>();
  return true;
}

void DestroyState() { StateSlot().reset(); }

LibraryState* StateWithCursor() {
  LibraryState* state = State();
  return state != nullptr && state->cursor ? state : nullptr;
}

}  // namespace keepbook
