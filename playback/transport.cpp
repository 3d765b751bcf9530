/*
 * Turns each control call into a change of the channel's state, saved state and speed step,
 * followed by an engine command. The state is written before the command goes out, and only
 * SendStep looks at a command's result. saved_state remembers what a paused or stopped channel was
 * doing, and Pause and SetStatus copy it back. Stop with a nonzero release closes the file or
 * download and then gives up the channel record.
 */
#include "playback/transport.h"

#include "common/debug_trace.h"
#include "playback/channel_records.h"
#include "playback/engine_calls.h"
#include "playback/playback_state.h"

namespace dvr::playback {
namespace {

// The channel of an opened flag's control call, or nullptr.
PlaybackChannel* OpenedChannel(int channel) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return nullptr;
  PlaybackChannel* record = FindChannel(*context, channel);
  // A record can exist while opened is still 0; Pause, Fast and Rewind then refuse the call,
  // whereas Play accepts it.
  return record != nullptr && record->opened != 0 ? record : nullptr;
}

void SetTransport(PlaybackChannel& record, uint8_t state, uint8_t saved_state, uint8_t step) {
  record.state = state;
  record.saved_state = saved_state;
  SetSpeedStep(record, step);
}

// The command that resumes a pause whose saved state is state.
TransportCommand ResumeCommand(uint8_t state) {
  switch (state) {
    case kStatePlaying: return TransportCommand::Play;
    case kStateFastForward: return TransportCommand::FastForward;
    case kStateRewinding: return TransportCommand::Rewind;
    // Reached when the pause began in another state, for instance at the beginning of the file or
    // after Stop with release 0.
    default: return TransportCommand::ResumeOther;
  }
}

// Sends the faster step; a refused step is taken back when above 1.
int SendStep(int channel, PlaybackChannel& record, TransportCommand command) {
  // Example: Fast raises step 3 to 4 and sends 4; if the engine refuses, the step returns to 3. A
  // step of 0 or 1 is left alone, and the state is not changed back.
  if (SendCommand(channel, command, SpeedStep(record)) == 1) return 1;
  if (SpeedStep(record) > 1) SetSpeedStep(record, static_cast<uint8_t>(SpeedStep(record) - 1));
  return 0;
}

}  // namespace

int Play(int channel) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return 0;
  PlaybackChannel* record = FindChannel(*context, channel);
  if (record == nullptr) return 0;
  // A file channel that already plays needs no second command. The download channel skips this
  // shortcut and sends Play every time.
  if (channel != kDownloadChannel && record->state == kStatePlaying) return 1;
  // Step 0 clears the speed left over from an earlier fast forward or rewind.
  SetTransport(*record, kStatePlaying, kStatePlaying, 0);
  SendCommand(channel, TransportCommand::Play, 0);
  return 1;
}

int Pause(int channel) {
  PlaybackChannel* record = OpenedChannel(channel);
  if (record == nullptr) return 0;
  if (record->state == kStateAtEnd || record->state == kStateHalted) return 0;
  // A second Pause resumes. Pausing leaves the step untouched, so a channel paused in fast forward
  // at step 3 goes back to fast forward and sends FastForward with step 3 again.
  if (record->state == kStatePaused) {
    record->state = record->saved_state;
    SendCommand(channel, ResumeCommand(record->state), SpeedStep(*record));
    return 1;
  }
  // The state must be saved before it is overwritten, or the resume would have nothing to return
  // to.
  record->saved_state = record->state;
  record->state = kStatePaused;
  SendCommand(channel, TransportCommand::Pause, 0);
  return 1;
}

int Fast(int channel) {
  PlaybackChannel* record = OpenedChannel(channel);
  if (record == nullptr) return 0;
  if (record->state == kStateAtEnd || record->state == kStateHalted) return 0;
  // At step 4 the call returns 0 and sends nothing, so the step cannot grow past the top.
  if (record->state == kStateFastForward && SpeedStep(*record) >= kTopSpeedStep) return 0;
  // On a paused channel the call moves one frame forward; the state stays paused and the step is
  // not changed.
  if (record->state == kStatePaused) {
    SendCommand(channel, TransportCommand::FrameForward, 0);
    return 1;
  }
  if (record->state == kStateFastForward) {
    SetSpeedStep(*record, static_cast<uint8_t>(SpeedStep(*record) + 1));
  } else {
    // The first call sends step 1 and later ones 2, 3 and 4, as long as the engine accepts them.
    SetTransport(*record, kStateFastForward, kStateFastForward, 1);
  }
  return SendStep(channel, *record, TransportCommand::FastForward);
}

int Rewind(int channel) {
  PlaybackChannel* record = OpenedChannel(channel);
  if (record == nullptr) return 0;
  // Unlike Fast, this is refused only at the beginning; a channel at its end or halted can still
  // be rewound.
  if (record->state == kStateAtBegin) return 0;
  if (record->state == kStateRewinding && SpeedStep(*record) >= kTopSpeedStep) return 0;
  if (record->state == kStatePaused) {
    SendCommand(channel, TransportCommand::FrameBackward, 0);
    return 1;
  }
  if (record->state == kStateRewinding) {
    SetSpeedStep(*record, static_cast<uint8_t>(SpeedStep(*record) + 1));
  } else {
    // Rewinding starts at step 0, one lower than fast forward, so accepted calls send 0, 1, 2, 3
    // and 4.
    SetTransport(*record, kStateRewinding, kStateRewinding, 0);
  }
  return SendStep(channel, *record, TransportCommand::Rewind);
}

void Stop(int channel, int release) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return;
  PlaybackChannel* record = FindChannel(*context, channel);
  if (record == nullptr) return;
  if (release == 0) {
    // Without release the channel keeps its record. The previous state is saved first, so
    // SetStatus can bring it back.
    record->saved_state = record->state;
    record->state = kStateStopped;
    SendCommand(channel, TransportCommand::Pause, 0);
    SendHold(channel);
    return;
  }
  PlaybackLibrary& library = Library();
  if (library.audio_channel == channel) library.audio_channel = 0;
  // The engine is told to stop before the record goes away. A record that was never opened skips
  // this step but is released all the same.
  if (record->opened != 0) {
    if (channel == kDownloadChannel) {
      SendStopDownload();
    } else {
      DebugTrace("PlaybackStop Func Call KMXPB_Stop\n");
      SendCloseFile(channel);
    }
  }
  ReleaseChannel(*context, channel);
}

void Snapshot(int channel) {
  PlaybackContext* context = HostContext();
  if (context == nullptr || channel == kDownloadChannel) return;
  PlaybackChannel* record = FindChannel(*context, channel);
  // Only leaves a mark in the record; no command is sent from here.
  if (record != nullptr) record->snapshot_request = 1;
}

// Null pointers are skipped. Without a context or a record nothing is written, so callers should
// preset their variables.
void GetStatus(int channel, unsigned char* state, unsigned char* saved_state, unsigned char* speed_step) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return;
  const PlaybackChannel* record = FindChannel(*context, channel);
  if (record == nullptr) return;
  if (state != nullptr) *state = record->state;
  if (saved_state != nullptr) *saved_state = record->saved_state;
  if (speed_step != nullptr) *speed_step = record->speed_step;
}

// Sends no command: after Stop with release 0 on a playing channel, the state simply reads as
// playing again.
void SetStatus(int channel) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return;
  PlaybackChannel* record = FindChannel(*context, channel);
  if (record != nullptr) record->state = record->saved_state;
}

int OpenFileChannelCount() {
  const PlaybackContext* context = HostContext();
  return context == nullptr ? 0 : context->open_file_channels;
}

// The pointer leads into the record itself, so its text changes with SetCurrentPath and it is
// valid only while the record exists.
char* CurrentFileName(int channel) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return nullptr;
  PlaybackChannel* record = FindChannel(*context, channel);
  return record == nullptr ? nullptr : record->file_path;
}

int ChannelHasAudio(int channel) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return 0;
  const PlaybackChannel* record = FindChannel(*context, channel);
  return record != nullptr && record->no_sound == 0 ? 1 : 0;
}

}  // namespace dvr::playback
