// Commands 4, 5 and 7: serial data for the device's own PTZ port (the master
// port) or for the PTZ camera on a recorder channel.
#include <cmath>
#include <cstdint>
#include <optional>

#include "common/debug_trace.h"
#include "devconfig/ptz_click_to_centre.h"
#include "devconfig/ptz_command_encoder.h"
#include "devconfig/ptz_template_table.h"
#include "devconfig/request_command_builders.h"

namespace dvr::devconfig {
namespace {

// Upper bound checked before a channel number reaches ChannelPtz, which does no check itself.
constexpr int32_t kHighestPtzChannel = LIVE_PTZ_CHANNELS;
// The trailer of a channel's serial command in limit mode.
constexpr int32_t kLimitModeTrailer = 20;

// The values start at 1 and follow the order of the two path tables below, which are indexed with
// mode - 1.
enum SerialMode : uint8_t { kPlainMode = 1, kMoveMode = 2, kLimitMode = 3 };

// The request paths by mode 1..3: for a channel and for the master port.
constexpr const char* kChannelSerialPaths[] = {
    "user/Serial.cgi?action=write&device=SLAVE&channel=%d&data=%s",
    "user/Serial.cgi?action=write&instruct=move&device=SLAVE&channel=%d&data=%s",
    "user/Serial.cgi?action=write&instruct=limit&device=SLAVE&channel=%d&data=%s",
};
constexpr const char* kMasterSerialPaths[] = {
    "user/Serial.cgi?action=write&device=MASTER&data=%s",
    "user/Serial.cgi?action=write&instruct=move&device=MASTER&data=%s",
    "user/Serial.cgi?action=write&instruct=limit&device=MASTER&data=%s",
};

// The channel number indexes ptz directly, without subtracting 1. Callers must have checked it
// against kHighestPtzChannel first.
const ConnectBlockPtz& ChannelPtz(const RequestContext& connection, int32_t channel) {
  return connection.block.ptz[channel];
}

// Encodes the master port's template of command with trailer; false when
// there is none or it cannot be encoded.
// value × scale ÷ size cut towards zero, or nothing when it does not fit.
std::optional<int32_t> ScaleToPicture(int32_t value, int32_t scale, int32_t size) {
  // The product is formed in double, so it cannot overflow int32_t. For value 200, scale 720 and
  // size 352 the quotient 409.09 becomes 409; for value -1 it is -2.05 and becomes -2.
  const double scaled = std::trunc(static_cast<double>(value) * scale / size);
  // Written as a negated range test so that NaN fails it too; casting a double outside the int32_t
  // range would be undefined behaviour.
  if (!(scaled >= INT32_MIN && scaled <= INT32_MAX)) return std::nullopt;
  return static_cast<int32_t>(scaled);
}

// Protocol and address come from the connection block's master port fields. A result other than 1
// means data must not be sent.
bool EncodeMaster(const RequestContext& connection, int32_t command, int32_t trailer, char (&data)[kSerialDataCapacity]) {
  return ConvertToCmdCode(FindSerialTemplate(connection.block.master_ptz_protocol, command), data, 0,
                          connection.block.master_ptz_address, trailer) == 1;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"  // the path tables' own literals

// A channel below 1 addresses the device's own PTZ: the click goes out unscaled together with the
// image size it refers to. For a recorder channel the click is first converted to picture
// coordinates and then encoded here as serial data.
void AppendClickToCentre(const RequestContext& connection, const HotPointRequest& request, RequestText& url) {
  if (request.channel < 1) {
    url.Append("user/PTZ.cgi?action=set&info=coordinates&PointX=%d&PointY=%d&Resolution=%dx%d", request.point_x,
               request.point_y, request.image_width, request.image_height);
    // A zoom_direction of 0 matches neither test, so the request then carries no zoom parameters.
    if (request.zoom_direction < 0) url.Append("&ZoomWidth=%d&Direction=zoom_out", request.zoom_width);
    if (request.zoom_direction > 0) url.Append("&ZoomWidth=%d&Direction=zoom_in", request.zoom_width);
    return;
  }
  const int32_t width = connection.picture_width;
  const int32_t height = connection.picture_height;
  // Must come before the scaling, which divides by the image size, and before ChannelPtz, which
  // indexes with the channel.
  if (request.channel > kHighestPtzChannel || width <= 0 || height <= 0 || request.image_width == 0 ||
      request.image_height == 0) {
    return url.Refuse();
  }
  // A click at x 176 in an image 352 wide becomes 360 for a picture 720 wide.
  const std::optional<int32_t> x = ScaleToPicture(request.point_x, width, request.image_width);
  const std::optional<int32_t> y = ScaleToPicture(request.point_y, height, request.image_height);
  if (!x || !y) return url.Refuse();
  DebugTrace("Streamdesk.Dll: HotPoint position=%dX%d, Image size=%dx%d", *x, *y, width, height);
  char data[kSerialDataCapacity];
  if (EncodeClickToCentre(*x, *y, width, height, data, ChannelPtz(connection, request.channel).address) != 1) {
    return url.Refuse();
  }
  url.Append("user/Serial.cgi?action=write&device=SLAVE&channel=%d&data=%s", request.channel, data);
}

void AppendSerialPtz(const RequestContext& connection, const SerialPtzRequest& request, RequestText& url) {
  // Checked first because mode then selects a path and channel an array element. The channel has
  // no lower bound here: 0 and below mean the master port.
  if (request.mode < kPlainMode || request.mode > kLimitMode || request.channel > kHighestPtzChannel) {
    return url.Refuse();
  }
  // Mode 1 gives index 0, the plain path; mode 3 gives index 2, the path with instruct=limit.
  const std::size_t path = request.mode - kPlainMode;
  char data[kSerialDataCapacity];
  if (request.channel <= 0) {
    if (!EncodeMaster(connection, request.command, request.speed, data)) return url.Refuse();
    return url.Append(kMasterSerialPaths[path], data);
  }
  const ConnectBlockPtz& ptz = ChannelPtz(connection, request.channel);
  // On a channel, limit mode replaces the requested speed with the fixed trailer. The master
  // branch above passes the speed on in all three modes.
  const int32_t trailer = request.mode == kLimitMode ? kLimitModeTrailer : request.speed;
  if (ConvertToCmdCode(FindSerialTemplate(ptz.protocol, request.command), data, 0, ptz.address, trailer) != 1) {
    return url.Refuse();
  }
  url.Append(kChannelSerialPaths[path], request.channel, data);
}

// Sends the command in the plain form, with a trailer of 0 since there is no speed to pass.
void AppendMasterSerialCommand(const RequestContext& connection, int32_t command, RequestText& url) {
  char data[kSerialDataCapacity];
  if (!EncodeMaster(connection, command, 0, data)) return url.Refuse();
  url.Append("user/Serial.cgi?action=write&device=MASTER&data=%s", data);
}

#pragma GCC diagnostic pop

}  // namespace dvr::devconfig
