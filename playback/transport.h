// The transport controls: each call turns the channel's transport state into
// one engine command. Host thread only.
#pragma once

#include <cstdint>

#include "rewindle.h"

namespace dvr::playback {

inline constexpr uint8_t kStatePlaying = REWINDLE_STATE_PLAYING;
inline constexpr uint8_t kStatePaused = REWINDLE_STATE_PAUSED;
inline constexpr uint8_t kStateFastForward = REWINDLE_STATE_FAST_FORWARD;
inline constexpr uint8_t kStateRewinding = REWINDLE_STATE_REWINDING;
inline constexpr uint8_t kStateAtBegin = REWINDLE_STATE_AT_BEGIN;
inline constexpr uint8_t kStateAtEnd = REWINDLE_STATE_AT_END;
inline constexpr uint8_t kStateHalted = REWINDLE_STATE_HALTED;
inline constexpr uint8_t kStateStopped = REWINDLE_STATE_STOPPED;
// Once the step reaches this value, further Fast or Rewind calls in the same direction return 0.
inline constexpr uint8_t kTopSpeedStep = 4;

// Returns 0 without a started library or a channel record, otherwise 1, whatever the engine
// answers.
int Play(int channel);
int Pause(int channel);
int Fast(int channel);
int Rewind(int channel);
// release 0 pauses and keeps the channel; any other value closes what is open and releases the
// record.
void Stop(int channel, int release);
void Snapshot(int channel);
void GetStatus(int channel, unsigned char* state, unsigned char* saved_state, unsigned char* speed_step);
void SetStatus(int channel);
int OpenFileChannelCount();
// Copy the text before the channel is released, because the pointer leads into its record.
char* CurrentFileName(int channel);
int ChannelHasAudio(int channel);

}  // namespace dvr::playback
