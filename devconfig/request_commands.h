// The requests of SetDeviceConfig: the URL of every command type, built
// from the command's record and the connection.
#pragma once

#include <cstdint>

#include "devconfig/request_context.h"
#include "devconfig/request_text.h"
#include "device_settings.h"

namespace dvr::devconfig {

// Every command's reply, parsed for its status only, fits this.
inline constexpr int32_t kCommandReplyLimit = 1024;

// Command types with rules of their own after the first request.
inline constexpr int32_t kConfigChangeCommand = 1;
inline constexpr int32_t kAudioChannelCommand = 11;
inline constexpr int32_t kUpdateUserCommand = 15;
inline constexpr int32_t kCruiseCommand = 29;

// The first (for most commands the only) request of command type with its
// record; refused for an unknown type, a missing record, values the command
// does not accept, an unsafe value or a URL that does not fit.
RequestText BuildCommand(int32_t type, const RequestContext& connection, const void* record);

// The request of each name-changed cruise sequence after the first, sent
// once the first request succeeded: the sequences (1..4) in order.
RequestText BuildCruiseNameRequest(const RequestContext& connection, int32_t sequence, const CameraSettings& camera);
// The first sequence (1..4) whose name changed, or 0.
int32_t FirstChangedCruiseSequence(const CameraSettings& camera);

}  // namespace dvr::devconfig
