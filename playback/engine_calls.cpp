/*
 * Forwards requests to the bound engine through its ops table and turns transport commands into
 * the three numbers the engine takes. Each Send function looks the engine up afresh, so no state
 * is kept between calls. A result of 0 may be the engine's own answer or mean that there is no
 * engine; EngineBound tells whether one is there.
 */
#include "playback/engine_calls.h"

namespace dvr::playback {
namespace {

// An engine without an ops table counts as unbound, so callers need to test only this result
// before going through ops.
PlaybackEngine* Engine() {
  PlaybackEngine* engine = Library().engine;
  return engine != nullptr && engine->ops != nullptr ? engine : nullptr;
}

}  // namespace

bool EngineBound() { return Engine() != nullptr; }

EngineTriple TripleOf(TransportCommand command, uint8_t step) {
  for (const TransportCommandRow& row : kTransportCommands) {
    if (row.command != command) continue;
    EngineTriple triple = row.triple;
    // Rewind at step 3 gives run, backward, 3, while Play keeps speed 0 at whatever step. kAtStep
    // is only a marker and must be replaced before the triple is sent.
    if (triple.speed == kAtStep) triple.speed = step;
    return triple;
  }
  return {kNone, kNone, kNone};
}

int32_t SendCommand(int channel, TransportCommand command, uint8_t step) {
  PlaybackEngine* engine = Engine();
  if (engine == nullptr) return 0;
  const EngineTriple triple = TripleOf(command, step);
  if (channel == kDownloadChannel) {
    return engine->ops->ControlDownload(engine, triple.operation, triple.direction, triple.speed, 0);
  }
  return engine->ops->Control(engine, channel, triple.operation, triple.direction, triple.speed);
}

int32_t SendDisplay(int channel, int32_t flags) {
  PlaybackEngine* engine = Engine();
  if (engine == nullptr) return 0;
  if (channel == kDownloadChannel) return engine->ops->DisplayDownload(engine, flags, 0, 0, 0);
  return engine->ops->Display(engine, channel, flags);
}

int32_t SendHold(int channel) {
  PlaybackEngine* engine = Engine();
  if (engine == nullptr) return 0;
  if (channel == kDownloadChannel) return engine->ops->HoldDownload(engine, 0, 0, 0, 0);
  return engine->ops->Hold(engine, channel, 0, 0, 0, 0);
}

int32_t SendCloseFile(int channel) {
  PlaybackEngine* engine = Engine();
  return engine == nullptr ? 0 : engine->ops->CloseFile(engine, channel);
}

int32_t SendStopDownload() {
  PlaybackEngine* engine = Engine();
  return engine == nullptr ? 0 : engine->ops->StopDownload(engine);
}

int32_t SendOpenFile(int channel, int32_t reset, OpenParams* params) {
  PlaybackEngine* engine = Engine();
  if (engine == nullptr) return 0;
  // The engine takes channel and reset as one pair; the array lives only until OpenFile returns.
  int32_t channel_and_reset[2] = {channel, reset};
  return engine->ops->OpenFile(engine, channel_and_reset, params, 0, 0);
}

int32_t SendStartDownload(const DownloadRequest* request) {
  PlaybackEngine* engine = Engine();
  if (engine == nullptr) return 0;
  return engine->ops->StartDownload(engine, request, REWINDLE_DOWNLOAD_REQUEST_SIZE, 0, 0);
}

}  // namespace dvr::playback
