// What a successful command changes in the library's own state: the title
// overlay of a type-31 recorder, the camera title of every connection to the
// same device (and the companion library's copy), the stored password.
#include <strings.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "capturist.h"
#include "common/text.h"
#include "devconfig/config_exports.h"
#include "live/connection_table.h"
#include "live/device_codes.h"
#include "live/live_state.h"
#include "platform/module.h"

namespace dvr::devconfig {
namespace {

constexpr uint32_t kOverlayChannels = LIVE_OVERLAY_TITLES;

// An item counts only when its category is chosen too; an item bit left set under an unselected
// category has no effect. The casts keep the bit tests unsigned.
bool Selected(const DeviceConfig& config, uint32_t category, int32_t items, uint32_t item) {
  return (static_cast<uint32_t>(config.masks.category_mask) & category) != 0 &&
         (static_cast<uint32_t>(items) & item) != 0;
}

bool ChannelTitleSelected(const DeviceConfig& config) {
  if ((static_cast<uint32_t>(config.masks.category_mask) & CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES) == 0) return false;
  // One channel with its title bit set is enough, and MirrorOverlay then copies the titles of all
  // overlay channels.
  for (const DvrCameraChannel& channel : config.dvr.camera_channels) {
    if (channel.item_mask & DVR_CAMERA_ITEM_TITLE) return true;
  }
  return false;
}

uint16_t BlockDeviceType(const live::LiveConnection& connection) {
  std::lock_guard lock(connection.block_mutex);
  return connection.connect_block.device_type;
}

// The overlay is read by the picture path under the motion lock.
void MirrorOverlay(live::LiveConnection& connection, const DeviceConfig& config) {
  // The device type is read before the motion lock is taken, so the block mutex is never held
  // inside it here.
  if (BlockDeviceType(connection) != live::kTitleOverlayRecorder || connection.title_overlay == nullptr) return;
  const int32_t display_items = config.masks.recorder_display_items;
  std::lock_guard lock(connection.motion_lock);
  TitleOverlay& overlay = *connection.title_overlay;
  if (ChannelTitleSelected(config)) {
    for (uint32_t n = 0; n < kOverlayChannels; ++n) {
      CopyText(overlay.titles[n], sizeof overlay.titles[n], config.dvr.camera_channels[n].title);
    }
  }
  if (Selected(config, CONFIG_CATEGORY_RECORDER_DISPLAY, display_items, CONFIG_DISPLAY_DATE_FORMAT)) {
    std::atomic_ref(overlay.date_format).store(config.dvr.date_format);
  }
  if (Selected(config, CONFIG_CATEGORY_RECORDER_DISPLAY, display_items, CONFIG_DISPLAY_TITLE)) {
    std::atomic_ref(overlay.title_switch).store(config.dvr.title_display);
  }
}

// Same device: this connection's address over its own length (without
// regard to case) and the same port.
bool SameDevice(const live::LiveConnection& other, const char* address, uint16_t port) {
  // Address and port are copied out first, which leaves the comparison free of the other
  // connection's params mutex.
  char other_address[DVR_ADDRESS_FIELD];
  other.CopyAddress(other_address);
  uint16_t other_port = 0;
  {
    std::lock_guard lock(other.params_mutex);
    other_port = other.login_params.port;
  }
  return other_port == port && strncasecmp(other_address, address, std::strlen(address)) == 0;
}

void SetCameraTitle(live::LiveConnection& connection, const char* title) {
  // The stored camera title is written under the motion lock, while the port and password in the
  // same login_params are handled under params_mutex. Keep to the lock that belongs to the field.
  std::lock_guard lock(connection.motion_lock);
  // Trimming needs a writable buffer, so the caller's text stays untouched and the stored field
  // never shows the untrimmed form.
  char trimmed[DVR_CAMERA_TITLE_FIELD];
  CopyText(trimmed, sizeof trimmed, title);
  TrimSpaces(trimmed);
  CopyText(connection.login_params.camera_title, sizeof connection.login_params.camera_title, trimmed);
}

void MirrorDeviceTitle(live::LiveConnection& connection, uint8_t slot, const DeviceConfig& config) {
  char title[CONFIG_TEXT_FIELD];
  CopyText(title, sizeof title, config.general.device_title);
  char address[DVR_ADDRESS_FIELD];
  connection.CopyAddress(address);
  uint16_t port = 0;
  {
    std::lock_guard lock(connection.params_mutex);
    port = connection.login_params.port;
  }

  // What UpdateTitle needs of each retitled connection is copied while the
  // walk holds it: another thread may log a connection out once the walk
  // has let go of it.
  struct Retitled {
    unsigned slot;
    char name[LIVE_CONNECTION_NAME_FIELD];
  };
  std::vector<Retitled> retitled;
  const auto note = [&retitled](const live::LiveConnection& retitled_connection, unsigned retitled_slot) {
    Retitled& entry = retitled.emplace_back();
    entry.slot = retitled_slot;
    CopyText(entry.name, sizeof entry.name, retitled_connection.name);
  };
  SetCameraTitle(connection, title);
  note(connection, slot);
  live::ForEachConnection([&](live::LiveConnection& other, unsigned other_slot) {
    if (other_slot == slot || !SameDevice(other, address, port)) return;
    SetCameraTitle(other, title);
    note(other, other_slot);
  });

  const auto update_title = platform::FindFunction<CapturistUpdateTitleFunction>(connection.state->companion_module,
                                                                                 "UpdateTitle");
  if (update_title == nullptr) return;
  for (const Retitled& entry : retitled) {
    update_title(static_cast<int>(entry.slot), title[0] != '\0' ? title : entry.name);
  }
}

}  // namespace

void MirrorConfigChange(live::LiveConnection& connection, uint8_t slot, const DeviceConfig& config) {
  // The overlay has its own selection tests and runs whether or not the device title was chosen.
  MirrorOverlay(connection, config);
  if (Selected(config, CONFIG_CATEGORY_GENERAL, config.masks.general_items, CONFIG_GENERAL_DEVICE_TITLE)) {
    MirrorDeviceTitle(connection, slot, config);
  }
}

void MirrorPasswordChange(live::LiveConnection& connection, const UserRequest& user) {
  char user_name[CONFIG_TEXT_FIELD];
  char password[CONFIG_TEXT_FIELD];
  CopyText(user_name, sizeof user_name, user.user_name);
  CopyText(password, sizeof password, user.password);
  // One lock spans the user check and the store, so the password cannot land on login parameters
  // that were changed in between.
  std::lock_guard lock(connection.params_mutex);
  LoginParams& params = connection.login_params;
  // Only the connection's own user's password is the one later relogins use.
  if (std::strncmp(params.user_name, user_name, sizeof params.user_name) != 0) return;
  // An unchanged password needs no write.
  if (std::strncmp(params.password, password, sizeof params.password) == 0) return;
  CopyText(params.password, sizeof params.password, password);
}

}  // namespace dvr::devconfig
