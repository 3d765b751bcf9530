#include "reference/dvrhost/single_device.h"

#include <iostream>

namespace dvr::host {

namespace {

constexpr std::chrono::milliseconds kFirstPictureWait{8000};

}  // namespace

SingleDevice::SingleDevice(const CommandContext& context, const DeviceLogin& login,
                           const std::string& recording_folder) {
  try {
    database_ = std::make_unique<DatabaseSession>(context.Libraries(), context.UserDatabase());
  } catch (const HostError& error) {
    std::cerr << "dvrhost: no login log: " << error.what() << '\n';
  }
  LiveSessionOptions options;
  options.library_folder = context.Libraries();
  options.keepbook_module = database_ ? database_->module() : nullptr;
  options.recording_folder = recording_folder;
  live_ = std::make_unique<LiveSession>(loop_, options);
  monitor_ = &live_->Connect(login);
}

void SingleDevice::Get(int type, void* target, void* record, const std::string& what) {
  const StreamdeskApi& api = live_->api();
  const int slot = monitor_->slot();
  const uint64_t before = live_->replies().requests();
  if (loop_.Invoke([&] { return api.GetDeviceConfig(slot, type, target, record); }) != 1) {
    throw HostError(ExitCode::kFailure, RefusalText(live_->replies(), before, what));
  }
}

void SingleDevice::Set(int type, void* record, const std::string& what) {
  const StreamdeskApi& api = live_->api();
  const int slot = monitor_->slot();
  const uint64_t before = live_->replies().requests();
  if (loop_.Invoke([&] { return api.SetDeviceConfig(slot, type, record); }) != 1) {
    throw HostError(ExitCode::kFailure, RefusalText(live_->replies(), before, what));
  }
}

void SingleDevice::SendPtz(int channel, unsigned char command, unsigned char speed, const std::string& what) {
  const StreamdeskApi& api = live_->api();
  const auto slot = static_cast<unsigned char>(monitor_->slot());
  const uint64_t before = live_->replies().requests();
  if (loop_.Invoke([&] { return api.SendPtzCommand(slot, channel, command, speed); }) != 1) {
    throw HostError(ExitCode::kFailure, RefusalText(live_->replies(), before, what));
  }
}

void SingleDevice::WaitForPictures() {
  if (!monitor_->WaitForPictures(1, kFirstPictureWait)) {
    throw HostError(ExitCode::kFailure, monitor_->device() + " sends no pictures");
  }
}

}  // namespace dvr::host
