/*
 * Decides which channels show a picture and which one carries the sound, and sends the resulting
 * flags to the engine. The owner of the sound is library.audio_channel, with 0 for nobody: showing
 * a channel may claim it, hiding the owner gives it up. The displayed mark in each record keeps
 * the show-all and hide-all walks from sending a command twice. audio_switch is a separate,
 * remembered setting that is read when one channel is shown alone.
 */
#include "playback/display_and_sound.h"

#include "common/debug_trace.h"
#include "playback/audio_output.h"
#include "playback/engine_calls.h"
#include "playback/playback_state.h"

namespace dvr::playback {
namespace {

// The flags that show channel by the sound rule; claims the sound for it
// when it gets it.
int32_t ShowingFlags(int channel, const PlaybackChannel& record, int with_sound) {
  PlaybackLibrary& library = Library();
  const bool sound_free = library.audio_channel == channel || library.audio_channel == 0;
  // A file channel needs has_sound; the download channel is taken to have sound without asking its
  // record.
  const bool file_sound = channel == kDownloadChannel || record.has_sound != 0;
  // With channel 3 owning the sound, showing channel 5 with sound gives picture only and leaves
  // the owner at 3.
  if (with_sound == 0 || !file_sound || !sound_free) return kDisplayPicture;
  library.audio_channel = channel;
  return kDisplayPictureAndSound;
}

void Show(int channel, PlaybackChannel& record, int with_sound) {
  SetDisplayed(record, true);
  SendDisplay(channel, ShowingFlags(channel, record, with_sound));
}

void Hide(int channel, PlaybackChannel& record) {
  SetDisplayed(record, false);
  PlaybackLibrary& library = Library();
  // Only the owner frees the sound; hiding a silent channel must not take it from another.
  if (library.audio_channel == channel) library.audio_channel = 0;
  SendDisplay(channel, kDisplayHide);
}

// Calls visit(number, record) for every allocated file channel. Every slot
// is walked: a released channel below an allocated one leaves a gap.
template <typename Visit>
void ForEachFileChannel(PlaybackContext& context, Visit visit) {
  for (int number = 1; number <= kFileChannels; ++number) {
    PlaybackChannel* record = FindChannel(context, number);
    if (record != nullptr) visit(number, *record);
  }
}

void ShowAll(PlaybackContext& context, int with_sound) {
  ForEachFileChannel(context, [&](int number, PlaybackChannel& record) {
    // Channels are walked upwards, so when nobody owns the sound the lowest newly shown file
    // channel that has sound gets it. The download channel comes last, below.
    if (!IsDisplayed(record)) Show(number, record, with_sound);
  });
  if (context.download_slot != nullptr && !IsDisplayed(*context.download_slot)) {
    Show(kDownloadChannel, *context.download_slot, with_sound);
  }
}

void HideAll(PlaybackContext& context, bool traced) {
  ForEachFileChannel(context, [&](int number, PlaybackChannel& record) {
    if (!IsDisplayed(record)) return;
    Hide(number, record);
    if (traced) DebugTrace("Playback hide channel %d\n", number);
  });
  if (context.download_slot != nullptr && IsDisplayed(*context.download_slot)) {
    Hide(kDownloadChannel, *context.download_slot);
  }
}

// Shows channel alone with the sound: every other channel is hidden.
void ShowAlone(PlaybackContext& context, int channel) {
  PlaybackLibrary& library = Library();
  ForEachFileChannel(context, [&](int number, PlaybackChannel& record) {
    if (number != channel) {
      // Hiding a channel above the chosen one happens after the claim below, but Hide clears the
      // owner only when it is that same channel, so the claim survives.
      if (IsDisplayed(record)) Hide(number, record);
      return;
    }
    if (IsDisplayed(record)) return;
    SetDisplayed(record, true);
    // Takes the sound over without asking whether it is free, unlike ShowingFlags. The claim is
    // made even when the flags below come out as picture only.
    library.audio_channel = number;
    const bool sound = record.has_sound != 0 && library.audio_switch != 0;
    SendDisplay(number, sound ? kDisplayPictureAndSound : kDisplayPicture);
  });
  if (context.download_slot != nullptr && IsDisplayed(*context.download_slot)) {
    Hide(kDownloadChannel, *context.download_slot);
  }
}

}  // namespace

// A non-zero show wins over hide, and channel 0 then means all channels. With both zero the call
// selects a single view: 0 hides everything, a file channel is shown alone, and the download
// channel is shown without hiding the others.
void SwitchDisplay(uint8_t show, uint8_t hide, uint8_t channel, int with_sound) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return;
  PlaybackChannel* record = FindChannel(*context, channel);
  if (show != 0) {
    if (channel == 0) {
      ShowAll(*context, with_sound);
      return;
    }
    if (record == nullptr || IsDisplayed(*record)) return;
    Show(channel, *record, with_sound);
    DebugTrace("Playback display channel %d\n", channel);
    return;
  }
  if (hide != 0) {
    if (channel == 0) {
      HideAll(*context, true);
      return;
    }
    if (record == nullptr || !IsDisplayed(*record)) return;
    Hide(channel, *record);
    DebugTrace("Playback hide channel %d\n", channel);
    return;
  }
  if (channel == 0) {
    HideAll(*context, false);
  } else if (channel == kDownloadChannel) {
    // No check for an already displayed channel here, so the flags are sent again on each call.
    if (record != nullptr) Show(channel, *record, with_sound);
  } else {
    // Runs even when the channel has no record; the displayed ones are then all hidden.
    ShowAlone(*context, channel);
  }
}

void SwitchAudio(uint8_t channel, int on, int remember) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return;
  PlaybackLibrary& library = Library();
  // Channel 0 changes just this setting and reaches no engine call. For a real channel it changes
  // only when remember is set, so a passing switch leaves it alone.
  if (channel == 0 || remember != 0) library.audio_switch = on;
  if (channel == 0) return;
  const PlaybackChannel* record = FindChannel(*context, channel);
  if (on != 0) {
    if (record == nullptr || (channel != kDownloadChannel && record->has_sound == 0)) return;
    SendDisplay(channel, kDisplayPictureAndSound);
    library.audio_channel = channel;
    return;
  }
  // Switching off a channel that does not own the sound must not silence the owner.
  if (library.audio_channel != channel) return;
  if (record != nullptr && (channel == kDownloadChannel || record->has_sound != 0)) {
    SendDisplay(channel, kDisplayPicture);
  }
  // Cleared even if the record is gone, so the sound does not stay claimed by a released channel.
  library.audio_channel = 0;
}

void ApplyHostVolume(unsigned int volume) { ApplyAudioOutputVolume(static_cast<uint16_t>(volume & 0xFFFFu)); }

void SetVolumeControl(int on) { SetAudioOutputVolumeControl(static_cast<uint32_t>(on)); }

}  // namespace dvr::playback
