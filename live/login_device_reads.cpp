#include "live/login_device_reads.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>

#include "common/text.h"
#include "devconfig/config_reply_parser.h"
#include "devconfig/request_sender.h"
#include "devconfig/request_text.h"
#include "live/device_codes.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {
namespace {

constexpr const char* kCameraSettingsUrl = "http://%s:%d/cgi-bin/user/Config.cgi?action=get&category=Camera.*";
constexpr const char* kRecorderSettingsUrl = "http://%s:%d/cgi-bin/user/Config.cgi?action=get&category=DVR.*";

// Camera display values that show the camera title.
constexpr uint8_t kDisplayCamera = 1;
constexpr uint8_t kDisplayAll = 3;
constexpr uint8_t kTitleShown = 1;

// Position codes in the order they are tried, with the title position each gives.
struct PositionCode {
  const char* code;
  uint8_t position;
};
// The first match wins, so the order decides what a shortened code means: "U" gives upper left and
// "D" gives lower left.
constexpr PositionCode kPositionCodes[] = {
    {"U-L", DVR_TITLE_POSITION_UPPER_LEFT},
    {"U-R", DVR_TITLE_POSITION_UPPER_RIGHT},
    {"D-L", DVR_TITLE_POSITION_LOWER_LEFT},
    {"D-R", DVR_TITLE_POSITION_LOWER_RIGHT},
};

constexpr int kRecorderTitleChannels = LIVE_OVERLAY_TITLES;

// Requests the settings of one category into record (cleared first); true
// when the device answered and the reply parsed.
bool ReadSettings(const LiveState& state, unsigned slot, const LoginParams& host_params, const char* url_format,
                  void* record) {
  // The host's address field need not hold its NUL: read at most the field.
  char address[DVR_ADDRESS_FIELD];
  CopyText(address, sizeof address, host_params.address);
  char url[devconfig::kRequestUrlCapacity];
  const int written = std::snprintf(url, sizeof url, url_format, address, static_cast<int>(host_params.port));
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof url) return false;
  char user_name[DVR_NAME_FIELD];
  char password[DVR_NAME_FIELD];
  CopyText(user_name, sizeof user_name, host_params.user_name);
  CopyText(password, sizeof password, host_params.password);
  const std::string credentials = std::string(user_name) + ":" + password;
  return devconfig::SendAndAccept(state.engine, static_cast<uint8_t>(slot), credentials, url,
                                  devconfig::kReplyBufferCapacity, record, 1, devconfig::ReplyUse::Parse);
}

}  // namespace

void ApplyCameraTitleSettings(LiveConnection& connection, const CameraSettings& camera) {
  std::lock_guard lock(connection.motion_lock);
  LoginParams& params = connection.login_params;
  if (camera.display == kDisplayCamera || camera.display == kDisplayAll) {
    params.title_switch = kTitleShown;
    if (camera.title[0] != '\0') CopyText(params.camera_title, sizeof params.camera_title, camera.title);
  }
  char position[CAMERA_POSITION_FIELD];
  CopyText(position, sizeof position, camera.position);
  std::size_t length = std::strlen(position);
  // A reply with CRLF line ends leaves the carriage return on the text.
  if (length > 0 && position[length - 1] == '\r') position[--length] = '\0';
  for (const PositionCode& code : kPositionCodes) {
    if (length <= std::strlen(code.code) && strncasecmp(position, code.code, length) == 0) {
      params.title_position = code.position;
      return;
    }
  }
}

void ApplyRecorderTitleSettings(LiveConnection& connection, const DvrSettings& recorder) {
  std::lock_guard lock(connection.motion_lock);
  TitleOverlay* overlay = connection.title_overlay.get();
  // Without an overlay there is nowhere to keep the recorder's settings, so the reply is dropped.
  if (overlay == nullptr) return;
  for (int channel = 0; channel < kRecorderTitleChannels; ++channel) {
    const char* title = recorder.camera_channels[channel].title;
    if (title[0] != '\0') CopyText(overlay->titles[channel], sizeof overlay->titles[channel], title);
  }
  overlay->date_format = recorder.date_format;
  overlay->title_switch = recorder.title_display;
}

void ReadDeviceSettingsAtLogin(const LiveState& state, LiveConnection& connection, unsigned slot,
                               const LoginParams& host_params) {
  uint16_t device_type = 0;
  {
    // The scope ends before the request, so that params_mutex is not held while the device
    // answers.
    std::lock_guard lock(connection.params_mutex);
    device_type = connection.login_params.device_type;
  }
  try {
    if (IsSecondCameraSubtype(device_type)) {
      // The record lives on the heap for the length of this branch only; a failed allocation ends
      // in the handler below and login goes on.
      auto camera = std::make_unique<CameraSettings>();
      if (ReadSettings(state, slot, host_params, kCameraSettingsUrl, camera.get())) ApplyCameraTitleSettings(connection, *camera);
      return;
    }
    if (device_type == kTitleOverlayRecorder) {
      auto recorder = std::make_unique<DvrSettings>();
      if (ReadSettings(state, slot, host_params, kRecorderSettingsUrl, recorder.get())) {
        ApplyRecorderTitleSettings(connection, *recorder);
      }
    }
  } catch (const std::bad_alloc&) {
    // No memory for the record or the reply buffer: the read is skipped.
  }
}

}  // namespace dvr::live
