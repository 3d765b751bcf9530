// The connection table: slot n (1..16) holds the LiveConnection of that slot
// or nothing. A new login reserves its slot first and publishes the
// connection once it is set up, so no other thread ever sees a connection
// in the middle of its first login. The table lives as long as the library
// is loaded (not as long as one LiveDllInitial..LiveDllClose), so that an
// engine callback arriving at any time finds either an empty slot or a
// connection, which keeps its library state alive. Every operation is safe
// from any thread; each slot has a lock of its own, held only to copy or
// swap the slot's reference.
#pragma once

#include <cstdint>
#include <memory>

#include "streamdesk.h"

namespace dvr::live {

struct LiveConnection;

inline constexpr unsigned kSlotCount = STREAMDESK_SLOT_COUNT;

constexpr bool IsSlot(unsigned slot) { return slot >= 1 && slot <= kSlotCount; }

// Bit n - 1 for slot n, as the engine's connection masks carry it.
constexpr uint32_t SlotBit(unsigned slot) { return IsSlot(slot) ? uint32_t{1} << (slot - 1) : 0; }

// The connection of slot, or nothing for an empty or reserved slot or one
// outside 1..16.
std::shared_ptr<LiveConnection> FindConnection(unsigned slot);

// Reserves the lowest empty slot and returns it; 0 when all 16 are taken.
uint8_t ReserveLowestEmptySlot();
// Puts connection into the slot reserved for it.
void PublishConnection(unsigned slot, std::shared_ptr<LiveConnection> connection);
// Gives a reserved slot back without a connection.
void CancelReservation(unsigned slot);

// Empties slot if it still holds connection; true when it did.
bool ReleaseSlot(unsigned slot, const std::shared_ptr<LiveConnection>& connection);

// Empties every slot.
void ReleaseEverySlot();

// Calls visit(connection, slot) for every connection, in slot order.
template <typename Visit>
void ForEachConnection(Visit visit) {
  for (unsigned slot = 1; slot <= kSlotCount; ++slot) {
    if (const std::shared_ptr<LiveConnection> connection = FindConnection(slot)) visit(*connection, slot);
  }
}

}  // namespace dvr::live
