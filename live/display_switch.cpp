/*
 * Decides which connections are shown and tells the engine. SwitchDisplay maps its three arguments
 * to an action through the row table, then shows or hides the connections concerned, skipping
 * those already in the wanted state. Showing and hiding store the new mode in the connection and
 * claim or free the shared audio slot before SendDisplayMode passes the mode on.
 */
#include "live/display_switch.h"

#include <memory>

#include "live/audio_slot.h"
#include "live/connection_table.h"
#include "live/engine_calls.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {

namespace {

bool Matches(ArgumentMatch match, uint8_t value) {
  switch (match) {
    case ArgumentMatch::Zero:
      return value == 0;
    case ArgumentMatch::Nonzero:
      return value != 0;
    case ArgumentMatch::Any:
      return true;
    case ArgumentMatch::InSlotRange:
      return IsSlot(value);
    case ArgumentMatch::AboveSlotRange:
      return value > kSlotCount;
  }
  return false;
}

bool IsDisplayed(const LiveConnection& connection) { return connection.displayed.load() != 0; }

}  // namespace

void SendDisplayMode(LiveConnection& connection, unsigned slot) {
  // The mode itself is already stored in display_mode, so a flag is enough to have it sent later.
  if (connection.disconnected.load() != 0) {
    connection.pending_display_command.store(1);
    return;
  }
  EngineSetDisplayMode(connection.state->engine, static_cast<int32_t>(slot), connection.display_mode.load());
}

void ShowConnection(LiveState& state, LiveConnection& connection, unsigned slot, bool sound_allowed) {
  connection.displayed.store(1);
  // The order of the conditions matters: TakeFreeAudioSlot changes the shared slot, so it must
  // come last, or a connection without sound could occupy it and keep others silent.
  const bool with_sound = sound_allowed && connection.sound_flag.load() != 0 && TakeFreeAudioSlot(state, slot);
  connection.display_mode.store(with_sound ? kDisplayVideoAndSound : kDisplayVideo);
  SendDisplayMode(connection, slot);
}

void HideConnection(LiveState& state, LiveConnection& connection, unsigned slot) {
  connection.displayed.store(0);
  connection.display_mode.store(kDisplayNothing);
  // Does nothing when another connection holds the audio slot, so hiding a silent connection
  // leaves the sound of the other one on.
  ReleaseAudioSlot(state, slot);
  SendDisplayMode(connection, slot);
}

DisplaySwitch ChooseDisplaySwitch(uint8_t show, uint8_t hide, uint8_t slot) {
  // The first matching row wins. For show 0, hide 0, slot 5 the rows with a nonzero show or hide
  // fail, the row for slot 0 fails too, and the last one gives ShowAlone; with hide 1 the same
  // slot gives HideOne.
  for (const DisplaySwitchRow& row : kDisplaySwitchRows) {
    if (Matches(row.show, show) && Matches(row.hide, hide) && Matches(row.slot, slot)) return row.action;
  }
  return DisplaySwitch::Nothing;
}

void SwitchDisplay(uint8_t show, uint8_t hide, uint8_t slot, int with_sound) {
  const std::shared_ptr<LiveState> current = CurrentLiveState();
  // There is no library state, so the call is ignored.
  if (current == nullptr) return;
  const bool sound_allowed = with_sound != 0;
  switch (ChooseDisplaySwitch(show, hide, slot)) {
    case DisplaySwitch::ShowEvery:
      ForEachConnection([&](LiveConnection& connection, unsigned n) {
        // Slots are visited in ascending order, so if the audio slot is free, the lowest hidden
        // connection with its sound flag set takes it and the later ones get video only.
        if (!IsDisplayed(connection)) ShowConnection(*connection.state, connection, n, sound_allowed);
      });
      return;
    case DisplaySwitch::ShowOne: {
      const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
      if (connection != nullptr && !IsDisplayed(*connection)) {
        ShowConnection(*connection->state, *connection, slot, sound_allowed);
      }
      return;
    }
    case DisplaySwitch::HideEvery:
      ForEachConnection([&](LiveConnection& connection, unsigned n) {
        if (IsDisplayed(connection)) HideConnection(*connection.state, connection, n);
      });
      return;
    case DisplaySwitch::HideOne: {
      const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
      if (connection != nullptr && IsDisplayed(*connection)) HideConnection(*connection->state, *connection, slot);
      return;
    }
    case DisplaySwitch::ShowAlone: {
      const bool alone_with_sound = current->audio_switch.load() != 0;
      ForEachConnection([&](LiveConnection& connection, unsigned n) {
        if (n != slot && IsDisplayed(connection)) HideConnection(*connection.state, connection, n);
        // A connection that is already displayed keeps its current mode; it is not given sound
        // here.
        if (n == slot && !IsDisplayed(connection)) ShowConnection(*connection.state, connection, n, alone_with_sound);
      });
      return;
    }
    case DisplaySwitch::Nothing:
      return;
  }
}

}  // namespace dvr::live
