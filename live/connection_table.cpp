#include "live/connection_table.h"

#include <array>
#include <mutex>
#include <cstddef>
#include <utility>

#include "live/live_connection.h"

namespace dvr::live {

namespace {

constexpr std::size_t kCacheLineSize = 64;

// Each slot on a cache line of its own: engine threads of different
// connections do not share one.
struct alignas(kCacheLineSize) Slot {
  std::mutex mutex;
  bool reserved = false;
  std::shared_ptr<LiveConnection> connection;
};

// Never destroyed: an engine thread may still look a slot up while the
// process exits.
std::array<Slot, kSlotCount>& Slots() {
  static auto* const slots = new std::array<Slot, kSlotCount>;
  return *slots;
}

Slot& SlotOf(unsigned slot) { return Slots()[slot - 1]; }

}  // namespace

std::shared_ptr<LiveConnection> FindConnection(unsigned slot) {
  if (!IsSlot(slot)) return nullptr;
  Slot& entry = SlotOf(slot);
  std::lock_guard lock(entry.mutex);
  return entry.connection;
}

uint8_t ReserveLowestEmptySlot() {
  for (unsigned slot = 1; slot <= kSlotCount; ++slot) {
    Slot& entry = SlotOf(slot);
    std::lock_guard lock(entry.mutex);
    if (entry.reserved || entry.connection != nullptr) continue;
    entry.reserved = true;
    return static_cast<uint8_t>(slot);
  }
  return 0;
}

void PublishConnection(unsigned slot, std::shared_ptr<LiveConnection> connection) {
  Slot& entry = SlotOf(slot);
  std::lock_guard lock(entry.mutex);
  entry.reserved = false;
  entry.connection = std::move(connection);
}

void CancelReservation(unsigned slot) {
  Slot& entry = SlotOf(slot);
  std::lock_guard lock(entry.mutex);
  entry.reserved = false;
}

bool ReleaseSlot(unsigned slot, const std::shared_ptr<LiveConnection>& connection) {
  if (!IsSlot(slot)) return false;
  std::shared_ptr<LiveConnection> released;  // the last reference may go only after the lock
  Slot& entry = SlotOf(slot);
  std::lock_guard lock(entry.mutex);
  if (entry.connection != connection) return false;
  released = std::move(entry.connection);
  return true;
}

void ReleaseEverySlot() {
  for (Slot& entry : Slots()) {
    std::shared_ptr<LiveConnection> released;
    std::lock_guard lock(entry.mutex);
    released = std::move(entry.connection);
  }
}

}  // namespace dvr::live
