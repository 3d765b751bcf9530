/*
 * Wraps the engine's operation table in plain functions. Each wrapper fetches its operation
 * through EngineOperation and calls it with the engine as first argument, filling in the fixed
 * arguments. When the engine, its table or the entry is null, the call is skipped, and wrappers
 * with a result return 0.
 */
#include "live/engine_calls.h"

#include "streamdesk.h"

namespace dvr::live {

namespace {

// The member pointer selects the table entry and also fixes the return type, so each wrapper gets
// a function pointer with the exact signature of its operation.
template <typename Operation>
Operation EngineOperation(LiveEngine* engine, Operation LiveEngineOps::*member) {
  if (engine == nullptr || engine->ops == nullptr) return nullptr;
  return engine->ops->*member;
}

}  // namespace

void EngineRegisterCallbacks(LiveEngine* engine, const LiveEntryPoints* table) {
  auto operation = EngineOperation(engine, &LiveEngineOps::RegisterCallbacks);
  if (operation != nullptr) operation(engine, table);
}

int32_t EngineConnect(LiveEngine* engine, int32_t slot, ConnectBlock* block) {
  auto operation = EngineOperation(engine, &LiveEngineOps::Connect);
  if (operation == nullptr) return 0;
  // The engine leaves the slot number unchanged; it gets a copy to point at.
  int32_t slot_number = slot;
  // The size passed is the constant 524, not sizeof, so ConnectBlock must keep exactly that layout
  // size.
  return operation(engine, &slot_number, block, STREAMDESK_CONNECT_BLOCK_SIZE, 0);
}

int32_t EngineStart(LiveEngine* engine, int32_t slot) {
  auto operation = EngineOperation(engine, &LiveEngineOps::Start);
  return operation == nullptr ? 0 : operation(engine, slot);
}

void EngineDisconnect(LiveEngine* engine, int32_t slot) {
  auto operation = EngineOperation(engine, &LiveEngineOps::Disconnect);
  if (operation != nullptr) operation(engine, slot);
}

void EngineSetDisplayMode(LiveEngine* engine, int32_t slot, uint8_t mode) {
  auto operation = EngineOperation(engine, &LiveEngineOps::SetDisplayMode);
  if (operation != nullptr) operation(engine, slot, mode);
}

int32_t EngineServerCommand(LiveEngine* engine, int32_t slot, int32_t code, int32_t value) {
  auto operation = EngineOperation(engine, &LiveEngineOps::ServerCommand);
  return operation == nullptr ? 0 : operation(engine, slot, code, value, 0, 0);
}

void EngineScalePicture(LiveEngine* engine, int32_t format_flag, const void* source, int32_t source_width,
                        int32_t source_height, void* destination, int32_t width, int32_t height) {
  auto operation = EngineOperation(engine, &LiveEngineOps::ScalePicture);
  // There is no result to check: without the operation the destination keeps its earlier contents.
  if (operation != nullptr) {
    operation(engine, format_flag, 1, source, source_width, source_height, destination, width, height, 0, 0);
  }
}

}  // namespace dvr::live
