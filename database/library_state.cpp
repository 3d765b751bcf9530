#include "database/library_state.h"

#include <algorithm>
#include <limits>

namespace keepbook {
namespace {

std::unique_ptr<LibraryState>& StateSlot() {
  static std::unique_ptr<LibraryState> state;
  return state;
}

std::size_t Index(LogTable table) { return static_cast<std::size_t>(table); }

}  // namespace

int32_t ClampIdentifier(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

IdentifierCounters::IdentifierCounters() {
  // Matches the first ID of an empty table.
  for (std::atomic<int32_t>& next : next_) next.store(1);
}

// Returns the value before the increase: a counter at 4 yields 4 and becomes 5.
int32_t IdentifierCounters::Take(LogTable table) { return next_[Index(table)].fetch_add(1); }

int32_t IdentifierCounters::TakeAtLeast(LogTable table, int32_t stored_next) {
  std::atomic<int32_t>& next = next_[Index(table)];
  int32_t current = next.load();
  int32_t taken = 0;
  do {
    taken = std::max(current, stored_next);
  } while (!next.compare_exchange_weak(current, taken + 1));
  return taken;
}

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
