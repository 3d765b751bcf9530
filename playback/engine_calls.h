// The engine commands of the transport controls and the engine operations
// the library calls, each picking the download form for channel 17. Without
// an engine every operation answers 0 and nothing is called.
#pragma once

#include <cstdint>

#include "playback/playback_state.h"

namespace dvr::playback {

inline constexpr int32_t kOperationRun = 0;
inline constexpr int32_t kOperationPause = 1;
inline constexpr int32_t kOperationStep = 2;
inline constexpr int32_t kDirectionForward = 0;
inline constexpr int32_t kDirectionBackward = 1;
inline constexpr int32_t kNone = 255;

inline constexpr int32_t kDisplayHide = 0;
inline constexpr int32_t kDisplayPicture = 2;
inline constexpr int32_t kDisplayPictureAndSound = 3;

// The only commands the transport controls send.
enum class TransportCommand { Play, Pause, FastForward, Rewind, FrameForward, FrameBackward, ResumeOther };

struct EngineTriple {
  int32_t operation;
  int32_t direction;
  int32_t speed;  // kAtStep: the channel's speed step
};
inline constexpr int32_t kAtStep = -1;

struct TransportCommandRow {
  TransportCommand command;
  EngineTriple triple;
};

inline constexpr TransportCommandRow kTransportCommands[] = {
    {TransportCommand::Play, {kOperationRun, kDirectionForward, 0}},
    {TransportCommand::Pause, {kOperationPause, kNone, kNone}},
    {TransportCommand::FastForward, {kOperationRun, kDirectionForward, kAtStep}},
    {TransportCommand::Rewind, {kOperationRun, kDirectionBackward, kAtStep}},
    {TransportCommand::FrameForward, {kOperationStep, kDirectionForward, kNone}},
    {TransportCommand::FrameBackward, {kOperationStep, kDirectionBackward, kNone}},
    {TransportCommand::ResumeOther, {kNone, kNone, kNone}},
};

// Whether an engine is bound.
bool EngineBound();

// The triple of command at speed step.
EngineTriple TripleOf(TransportCommand command, uint8_t step);

// Control (ControlDownload for 17) with the triple of command; the engine's result.
int32_t SendCommand(int channel, TransportCommand command, uint8_t step);
int32_t SendDisplay(int channel, int32_t flags);
// Hold (HoldDownload for 17).
int32_t SendHold(int channel);
int32_t SendCloseFile(int channel);
int32_t SendStopDownload();
int32_t SendOpenFile(int channel, int32_t reset, OpenParams* params);
int32_t SendStartDownload(const DownloadRequest* request);

}  // namespace dvr::playback
