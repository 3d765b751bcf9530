/*
 * Takes sound blocks from the engine to the shared audio player, and carries out the host's sound
 * switches and volume changes. Blocks are found by slot through the connection table, while the
 * player, the audio switch and the audio slot belong to the LiveState and are shared by the
 * connections.
 */
#include "live/live_audio.h"

#include <memory>

#include "live/audio_slot.h"
#include "live/connection_table.h"
#include "live/display_switch.h"
#include "live/engine_calls.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {

namespace {

constexpr uint32_t kVolumeMask = 0xFFFF;

}  // namespace

int TakeSound(unsigned slot, LiveAudio* audio) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  // Tested before the block itself, so a null block for an idle slot gives 1, not 0.
  if (connection == nullptr || connection->running.load() == 0) return 1;
  if (audio == nullptr) return 0;
  return connection->state->audio.Play(*audio);
}

void SwitchSound(uint8_t slot, int on, int remember) {
  const std::shared_ptr<LiveState> state = CurrentLiveState();
  if (state == nullptr) return;
  if (slot == 0 || remember != 0) state->audio_switch.store(on);
  if (slot == 0) return;
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  // The audio switch may already have been set above, even when the slot turns out empty or
  // without sound.
  if (connection == nullptr || connection->sound_flag.load() == 0) return;
  if (on != 0) {
    connection->display_mode.store(kDisplayVideoAndSound);
    SendDisplayMode(*connection, slot);
    state->audio_slot.store(slot);
    return;
  }
  // Only the holder of the audio slot can be switched off: with slot 5 holding it, switching off
  // slot 3 ends here and leaves its display mode alone.
  if (!ReleaseAudioSlot(*state, slot)) return;
  connection->display_mode.store(kDisplayVideo);
  SendDisplayMode(*connection, slot);
}

void SetSoundVolume(uint32_t volume) {
  const std::shared_ptr<LiveState> state = CurrentLiveState();
  // Higher bits are cut off, not clamped: 0x12345 becomes 0x2345 and 0x10000 becomes 0.
  if (state != nullptr) state->audio.SetVolume(static_cast<uint16_t>(volume & kVolumeMask));
}

void SetSoundVolumeControl(int on) {
  const std::shared_ptr<LiveState> state = CurrentLiveState();
  if (state != nullptr) state->audio.SetVolumeControl(static_cast<uint32_t>(on));
}

int HasSound(uint8_t slot) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  return connection == nullptr ? 0 : connection->sound_flag.load();
}

}  // namespace dvr::live
