// The live engine's operations as the library uses them. Each call does
// nothing and returns 0 when no engine (or no such operation) was given to
// LiveDllInitial, so a library started without an engine never reaches one.
#pragma once

#include <cstdint>

#include "live_engine.h"
#include "live_records.h"

namespace dvr::live {

// Display modes of SetDisplayMode.
inline constexpr uint8_t kDisplayNothing = 0;
inline constexpr uint8_t kDisplayVideo = 2;
inline constexpr uint8_t kDisplayVideoAndSound = 3;

// Operation codes of ServerCommand.
inline constexpr int32_t kServerCommandSetExtraEnabled = 3;
inline constexpr int32_t kServerCommandSelectConnections = 4;

inline constexpr int32_t kEngineDone = 1;

void EngineRegisterCallbacks(LiveEngine* engine, const LiveEntryPoints* table);
int32_t EngineConnect(LiveEngine* engine, int32_t slot, ConnectBlock* block);
int32_t EngineStart(LiveEngine* engine, int32_t slot);
void EngineDisconnect(LiveEngine* engine, int32_t slot);
void EngineSetDisplayMode(LiveEngine* engine, int32_t slot, uint8_t mode);
int32_t EngineServerCommand(LiveEngine* engine, int32_t slot, int32_t code, int32_t value);
void EngineScalePicture(LiveEngine* engine, int32_t format_flag, const void* source, int32_t source_width,
                        int32_t source_height, void* destination, int32_t width, int32_t height);

}  // namespace dvr::live
