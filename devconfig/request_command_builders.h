// The builders behind BuildCommand, one per command family. Each appends
// the command's path and query to url (which holds the base already) or
// refuses it.
#pragma once

#include <cstdint>
#include <cstring>

#include "config_commands.h"
#include "device_config.h"
#include "devconfig/request_context.h"
#include "devconfig/request_text.h"

namespace dvr::devconfig {

// The 32-bit number a command record of type int holds.
inline int32_t ReadIntRecord(const void* record) {
  int32_t value = 0;
  std::memcpy(&value, record, sizeof value);
  return value;
}

// Commands 4, 5 and 7: serial data for PTZ cameras.
void AppendClickToCentre(const RequestContext& connection, const HotPointRequest& request, RequestText& url);
void AppendSerialPtz(const RequestContext& connection, const SerialPtzRequest& request, RequestText& url);
void AppendMasterSerialCommand(const RequestContext& connection, int32_t command, RequestText& url);

// Commands 9, 19, 20 and 29.
void AppendPictureAdjust(const RequestContext& connection, const ImageAdjustRequest& request, RequestText& url);
void AppendDetection(const RequestContext& connection, const void* record, RequestText& url);
void AppendDeviceChannel(const DvrSettings& settings, RequestText& url);
void AppendCruise(const CameraSettings& camera, RequestText& url);

// Command 1.
void AppendConfigItems(const RequestContext& connection, const DeviceConfig& config, RequestText& url);

// The recorder channel count of commands 1 and 9 from the ConnectBlock's
// count and the device type; 0 for none.
int32_t ConfigChannelCount(const RequestContext& connection);
int32_t PictureAdjustChannelCount(const RequestContext& connection);

}  // namespace dvr::devconfig
