// Commands 9, 19, 20 and 29: picture adjustment, detection, a recorder's
// device channel and the cruise settings of a PTZ camera.
#include <string_view>

#include "common/device_types.h"
#include "devconfig/request_command_builders.h"
#include "devconfig/request_commands.h"

namespace dvr::devconfig {
namespace {

// Channel numbers in the requests run from 1 to this value, while the arrays holding the channels
// start at 0.
constexpr int32_t kHighestChannel = DVR_RECORDER_CHANNELS;
// Mask values a camera sends: fewer for a camera sub-type.
constexpr int32_t kSubtypeCameraMaskValues = 38;

// Guards each use of channel - 1 as an index below; 0 would otherwise reach element -1.
constexpr bool IsChannel(int32_t channel) { return channel >= 1 && channel <= kHighestChannel; }

// "&<key>=" then the values, each "%x," but the last "%x".
void AppendMaskArea(const char* key, const int32_t* values, int32_t count, RequestText& url) {
  url.Append("%s", key);
  // The values 1, 255 and 16 give "1,ff,10". The comma depends on the position, so the last value
  // has none. The cast suits %x, which takes an unsigned argument.
  for (int32_t i = 0; i < count; ++i) url.Append(i + 1 < count ? "%x," : "%x", static_cast<uint32_t>(values[i]));
}

// The position is the stored alarm_input value: 0 sends "N.C.", 2 sends "OFF".
constexpr const char* kAlarmWords[] = {"N.C.", "N.O.", "OFF"};
constexpr const char* kRateWords[] = {"2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// Sends one channel per call, the one named in detection_channel_to_send, and of that channel just
// the items whose bit is set in the mask. For n = 3 the values come from detection_channels[2] and
// the keys say CH3.
void AppendRecorderDetection(const DvrSettings& settings, RequestText& url) {
  const int32_t n = settings.detection_channel_to_send;
  if (!IsChannel(n)) return url.Refuse();
  const DvrDetectionChannel& channel = settings.detection_channels[n - 1];
  const uint8_t items = settings.detection_item_mask;
  url.Append("user/Config.cgi?action=set");
  if (items & DVR_DETECTION_ITEM_DETECT) url.Append("&DVR.Detection.CH%d.Detect=%s", n, channel.detection_on ? "ON" : "OFF");
  if (items & DVR_DETECTION_ITEM_LS) url.Append("&DVR.Detection.CH%d.LS=%d", n, channel.ls);
  if (items & DVR_DETECTION_ITEM_SS) url.Append("&DVR.Detection.CH%d.SS=%d", n, channel.ss);
  if (items & DVR_DETECTION_ITEM_TS) url.Append("&DVR.Detection.CH%d.TS=%d", n, channel.ts);
  if (items & DVR_DETECTION_ITEM_RE) url.Append("&DVR.Detection.CH%d.RE=%d", n, channel.re);
  // A value beyond the word table drops this one item; the rest of the request still goes out.
  if ((items & DVR_DETECTION_ITEM_ALARM) && channel.alarm_input < std::size(kAlarmWords)) {
    url.Append("&DVR.Detection.CH%d.Alarm=%s", n, kAlarmWords[channel.alarm_input]);
  }
  if (items & DVR_DETECTION_ITEM_MASK_AREA) {
    // The key contains the channel number, so it is formatted here instead of being passed to
    // AppendMaskArea.
    url.Append("&DVR.Detection.CH%d.MaskArea=", n);
    AppendMaskArea("", channel.mask, DVR_DETECTION_MASK_VALUES, url);
  }
}

void AppendCameraDetection(const RequestContext& connection, const CameraSettings& camera, RequestText& url) {
  const uint8_t items = camera.detection_item_mask;
  url.Append("user/Config.cgi?action=set");
  if (items & CAMERA_DETECTION_ITEM_MASK_AREA) {
    // A camera sub-type gets the first 38 values of the same array; the remaining ones are not
    // sent.
    const int32_t count = IsCameraSubtype(connection.device_type) ? kSubtypeCameraMaskValues : CAMERA_DETECTION_MASK_VALUES;
    AppendMaskArea("&Camera.Detection.MaskArea=", camera.detection_mask, count, url);
  }
  if (items & CAMERA_DETECTION_ITEM_SENSITIVITY) url.Append("&Camera.Detection.Sensitivity=%d", camera.detection_sensitivity);
  if (items & CAMERA_DETECTION_ITEM_LS) url.Append("&Camera.Detection.LS=%d", camera.detection_ls);
}

// n is the 1-based number and is repeated because each of the four keys names its channel.
// Saturation travels under the key Sue here, unlike the camera form in AppendPictureAdjust.
void AppendAdjustOfChannel(int32_t n, const ImageAdjustRequest& request, RequestText& url) {
  url.Append("&DVR.Camera.CH%d.Brightness=%d&DVR.Camera.CH%d.Contrast=%d&DVR.Camera.CH%d.Hue=%d&DVR.Camera.CH%d.Sue=%d", n,
             request.brightness, n, request.contrast, n, request.hue, n, request.saturation);
}

}  // namespace

// The largest size is tested first, so it wins when the reported count and the device type
// disagree: a count of 4 on a sixteen-channel type gives 16. PictureAdjustChannelCount tests in
// the opposite order and gives 4 for the same device, so the two are not interchangeable.
int32_t ConfigChannelCount(const RequestContext& connection) {
  const int32_t count = connection.block.channel_count;
  const uint32_t type = connection.device_type;
  if (count == 16) return 16;
  if (IsSixteenChannelType(type)) return 16;
  if (count == 8 || IsEightChannelType(type)) return 8;
  if (count == 4 || IsFourChannelType(type)) return 4;
  // Another count within the channel range is taken as it is; 0 means that no usable count is
  // known.
  return IsChannel(count) ? count : 0;
}

int32_t PictureAdjustChannelCount(const RequestContext& connection) {
  const int32_t count = connection.block.channel_count;
  const uint32_t type = connection.device_type;
  if (count == 4 || IsFourChannelType(type)) return 4;
  if (count == 8 || IsEightChannelType(type)) return 8;
  if (count == 16 || IsSixteenChannelType(type)) return 16;
  return IsChannel(count) ? count : 0;
}

void AppendPictureAdjust(const RequestContext& connection, const ImageAdjustRequest& request, RequestText& url) {
  const uint32_t type = connection.device_type;
  if (IsRecorderType(type)) {
    url.Append("user/Config.cgi?action=set");
    // The channel counts from 0 here, unlike the 1-based channel fields of DvrSettings, so channel
    // 0 is sent as CH1. A negative channel means every channel of the recorder.
    if (request.channel >= 0) {
      if (request.channel >= kHighestChannel) return url.Refuse();
      return AppendAdjustOfChannel(request.channel + 1, request, url);
    }
    const int32_t count = PictureAdjustChannelCount(connection);
    // Without a count the loop would add nothing and leave a request that sets no value.
    if (count == 0) return url.Refuse();
    // With two-digit values CH1 alone takes 100 characters, so sixteen channels exceed the default
    // capacity of 1024. The caller has to supply a RequestText with a larger one, or the request
    // is refused.
    for (int32_t n = 1; n <= count; ++n) AppendAdjustOfChannel(n, request, url);
    return;
  }
  if (IsCameraType(type)) {
    url.Append("user/Config.cgi?action=set");
    return url.Append("&Video.I0.Brightness=%d&Video.I0.Contrast=%d&Video.I0.Hue=%d&Video.I0.Saturation=%d",
                      request.brightness, request.contrast, request.hue, request.saturation);
  }
  url.Refuse();
}

// The device type alone decides how record is read: DvrSettings for a recorder, CameraSettings for
// a camera. The caller must pass the matching structure, since the cast cannot check it.
void AppendDetection(const RequestContext& connection, const void* record, RequestText& url) {
  if (IsRecorderType(connection.device_type)) {
    return AppendRecorderDetection(*static_cast<const DvrSettings*>(record), url);
  }
  if (IsCameraType(connection.device_type)) {
    return AppendCameraDetection(connection, *static_cast<const CameraSettings*>(record), url);
  }
  url.Refuse();
}

// Works like the recorder detection: one channel per call, chosen by device_channel_to_send, with
// the item mask deciding which keys appear.
void AppendDeviceChannel(const DvrSettings& settings, RequestText& url) {
  const int32_t n = settings.device_channel_to_send;
  if (!IsChannel(n)) return url.Refuse();
  const DvrDeviceChannel& channel = settings.device_channels[n - 1];
  const uint8_t items = settings.device_item_mask;
  url.Append("user/Config.cgi?action=set");
  if (items & DVR_DEVICE_ITEM_TYPE) url.Append("&DVR.Device.CH%d.DeviceType=%s", n, channel.device_type ? "PTZ" : "CAMERA");
  if (items & DVR_DEVICE_ITEM_ID) url.Append("&DVR.Device.CH%d.ID=%d", n, channel.ptz_address);
  if (items & DVR_DEVICE_ITEM_PROTOCOL) url.Append("&DVR.Device.CH%d.Protocol=%s", n, channel.protocol ? "NORMAL" : "P-D");
  // Index 3 sends "19200". An index outside the table leaves the rate out without refusing the
  // other items.
  if ((items & DVR_DEVICE_ITEM_RATE) && channel.baud_rate_index >= 0 &&
      channel.baud_rate_index < static_cast<int32_t>(std::size(kRateWords))) {
    url.Append("&DVR.Device.CH%d.Rate=%s", n, kRateWords[channel.baud_rate_index]);
  }
}

// The order of the items matters: the autopan limits and the speed share one action parameter,
// which is written by whichever of them comes first.
void AppendCruise(const CameraSettings& camera, RequestText& url) {
  constexpr std::string_view kAutopanAction = "&action=autopan";
  const uint8_t items = camera.cruise_item_mask;
  url.Append("supervisor/Cruise.cgi?");
  if (items & CAMERA_CRUISE_ITEM_MODE) url.Append("&mode=%s", camera.cruise_mode ? "AutoPan" : "Sequence");
  // The result is a 1-based sequence number, and 0 skips the block. One sequence is sent per
  // request, so further changed ones need requests of their own.
  if (const int32_t sequence = FirstChangedCruiseSequence(camera)) {
    url.Append("&sequence=%d&name=%s", sequence, url.Value(camera.cruise_sequences[sequence - 1].name));
  }
  if (items & CAMERA_CRUISE_ITEM_ACTIVE_SEQUENCE) url.Append("&activeseq=%d", camera.active_sequence);
  if (items & CAMERA_CRUISE_ITEM_AUTOPAN_LEFT) url.Append("&action=autopan&left=%d", camera.autopan_left_limit);
  if (items & CAMERA_CRUISE_ITEM_AUTOPAN_RIGHT) {
    // Looks in the text built so far, so the action appears once. Left 10 and right 200 give
    // "&action=autopan&left=10&right=200"; right alone gives "&action=autopan&right=200". A
    // sequence name cannot cause a false match, because Value refuses a name containing "&".
    url.Append(url.Contains(kAutopanAction) ? "&right=%d" : "&action=autopan&right=%d", camera.autopan_right_limit);
  }
  if (items & CAMERA_CRUISE_ITEM_AUTOPAN_SPEED) {
    url.Append(url.Contains(kAutopanAction) ? "&speed=%d" : "&action=autopan&speed=%d", camera.autopan_speed);
  }
  if (items & CAMERA_CRUISE_ITEM_SMART_SORTING) {
    url.Append("&smart_sorting=%s", camera.smart_sorting ? "ENABLE" : "DISABLE");
  }
}

}  // namespace dvr::devconfig
