// Which connections the host displays, and so for which the engine delivers
// pictures and sound. Host threads; no lock.
#pragma once

#include <cstdint>

namespace dvr::live {

struct LiveConnection;
struct LiveState;

// Sends the connection's display mode to the engine, or leaves it pending
// for the next StartRun while the connection is disconnected.
void SendDisplayMode(LiveConnection& connection, unsigned slot);

// Shows a connection: video, or video and sound when it has sound, sound is
// allowed and the audio slot is free or its own (it then takes the slot).
void ShowConnection(LiveState& state, LiveConnection& connection, unsigned slot, bool sound_allowed);
// Hides a connection and frees the audio slot when it held it.
void HideConnection(LiveState& state, LiveConnection& connection, unsigned slot);

// What Switchdisplay does for each combination of its arguments.
enum class DisplaySwitch : uint8_t { ShowEvery, ShowOne, HideEvery, HideOne, ShowAlone, Nothing };

// Which arguments a row of the Switchdisplay table matches.
enum class ArgumentMatch : uint8_t { Zero, Nonzero, Any, InSlotRange, AboveSlotRange };

struct DisplaySwitchRow {
  ArgumentMatch show;
  ArgumentMatch hide;
  ArgumentMatch slot;
  DisplaySwitch action;
};

inline constexpr DisplaySwitchRow kDisplaySwitchRows[] = {
    {ArgumentMatch::Nonzero, ArgumentMatch::Any, ArgumentMatch::Zero, DisplaySwitch::ShowEvery},
    {ArgumentMatch::Nonzero, ArgumentMatch::Any, ArgumentMatch::InSlotRange, DisplaySwitch::ShowOne},
    {ArgumentMatch::Nonzero, ArgumentMatch::Any, ArgumentMatch::AboveSlotRange, DisplaySwitch::Nothing},
    {ArgumentMatch::Zero, ArgumentMatch::Nonzero, ArgumentMatch::Zero, DisplaySwitch::HideEvery},
    {ArgumentMatch::Zero, ArgumentMatch::Nonzero, ArgumentMatch::InSlotRange, DisplaySwitch::HideOne},
    {ArgumentMatch::Zero, ArgumentMatch::Nonzero, ArgumentMatch::AboveSlotRange, DisplaySwitch::Nothing},
    {ArgumentMatch::Zero, ArgumentMatch::Zero, ArgumentMatch::Zero, DisplaySwitch::HideEvery},
    {ArgumentMatch::Zero, ArgumentMatch::Zero, ArgumentMatch::Nonzero, DisplaySwitch::ShowAlone},
};

DisplaySwitch ChooseDisplaySwitch(uint8_t show, uint8_t hide, uint8_t slot);

// Switchdisplay: runs the action of the matching row. Show-alone (a slot
// above 16 names no connection, so every displayed one is hidden) allows
// sound when the audio switch is on.
void SwitchDisplay(uint8_t show, uint8_t hide, uint8_t slot, int with_sound);

}  // namespace dvr::live
