// The configuration and command exports of Streamdesk. Each catches
// everything and returns 0 on any failure.
#include "devconfig/command_exports.h"
#include "devconfig/config_exports.h"
#include "streamdesk.h"

namespace {

// Being noexcept, this would end the process if an exception got past it, so the catch takes
// everything and turns it into the failure value.
template <typename Body>
int Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}

// Keeps the low eight bits: 257 becomes 1 and -1 becomes 255. Larger values therefore wrap instead
// of being refused.
uint8_t LowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace

DVR_EXPORT int GetDeviceConfig(int slot, int type, void* target, void* record) {
  return Guarded([&] { return dvr::devconfig::RunQuery(LowByte(slot), LowByte(type), target, record); });
}

DVR_EXPORT int SetDeviceConfig(int slot, int type, void* record) {
  return Guarded([&] { return dvr::devconfig::RunCommand(LowByte(slot), LowByte(type), record); });
}

DVR_EXPORT int SendPtzCommand(unsigned char slot, int channel, unsigned char command, unsigned char speed) {
  return Guarded([&] { return dvr::devconfig::SendPtzCommandOn(slot, channel, command, speed); });
}

DVR_EXPORT int SendDvrCommand(unsigned char slot, int command, int* select) {
  return Guarded([&] { return dvr::devconfig::SendDvrCommandOn(slot, command, select); });
}
