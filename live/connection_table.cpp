#include "live/connection_table.h"

#include <array>
#include <atomic>

#include "live/live_connection.h"

namespace dvr::live {

namespace {

using Slot = std::atomic<std::shared_ptr<LiveConnection>>;

// Never destroyed: an engine thread may still look a slot up while the
// process exits.
std::array<Slot, kSlotCount>& Slots() {
  static auto* const slots = new std::array<Slot, kSlotCount>;
  return *slots;
}

}  // namespace

std::shared_ptr<LiveConnection> FindConnection(unsigned slot) {
  if (!IsSlot(slot)) return nullptr;
  return Slots()[slot - 1].load(std::memory_order_acquire);
}

uint8_t ClaimLowestEmptySlot(const std::shared_ptr<LiveConnection>& connection) {
  for (unsigned slot = 1; slot <= kSlotCount; ++slot) {
    std::shared_ptr<LiveConnection> empty;
    if (Slots()[slot - 1].compare_exchange_strong(empty, connection)) return static_cast<uint8_t>(slot);
  }
  return 0;
}

bool ReleaseSlot(unsigned slot, const std::shared_ptr<LiveConnection>& connection) {
  if (!IsSlot(slot)) return false;
  std::shared_ptr<LiveConnection> expected = connection;
  return Slots()[slot - 1].compare_exchange_strong(expected, nullptr);
}

void ReleaseEverySlot() {
  for (Slot& slot : Slots()) slot.store(nullptr);
}

}  // namespace dvr::live
