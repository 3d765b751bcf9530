// SendPtzCommand and SendDvrCommand behind the exports.
#pragma once

#include <cstdint>

namespace dvr::devconfig {

// The serial PTZ command of channel (0 the device's own port, 1..16 a
// recorder channel) with the template index command and speed as trailer.
// 0 for an empty slot, a connection not logged in or a channel outside 0..16.
int32_t SendPtzCommandOn(uint8_t slot, int32_t channel, uint8_t command, uint8_t speed);

// A recorder key code: a channel switch, the master serial command or the
// engine's recorder command. 0 for an empty slot or one not logged in.
int32_t SendDvrCommandOn(uint8_t slot, int32_t command, const int32_t* select);

}  // namespace dvr::devconfig
