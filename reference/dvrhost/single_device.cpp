#include "reference/dvrhost/single_device.h"

#include <iostream>

#include "reference/dvrhost/address_book.h"

namespace dvr::host {

namespace {

constexpr std::chrono::milliseconds kFirstPictureWait{8000};

}  // namespace

SingleDevice::SingleDevice(const CommandContext& context, const DeviceLogin& login,
                           const std::string& recording_folder)
    : login_(login) {
  try {
    database_ = std::make_unique<DatabaseSession>(context.Libraries(), context.UserDatabase());
  } catch (const HostError& error) {
    if (!login.device.empty()) {
      throw HostError(error.code(), "--device " + login.device + " needs the address book: " + error.what());
    }
    std::cerr << "dvrhost: no login log: " << error.what() << '\n';
  }
  if (!login.device.empty()) {
    const AddressBook book(*database_);
    const BookEntry* entry = book.Find(login.device);
    if (entry == nullptr) {
      throw HostError(ExitCode::kBadArguments,
                      "the address book has no device named " + login.device + " (dvrhost devices lists them)");
    }
    login_ = entry->login;
  }
  LiveSessionOptions options;
  options.library_folder = context.Libraries();
  options.keepbook_module = database_ ? database_->module() : nullptr;
  options.recording_folder = recording_folder;
  live_ = std::make_unique<LiveSession>(loop_, options);
  monitor_ = &live_->Connect(login_);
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
  // One picture within 8 seconds is enough.
  if (!monitor_->WaitForPictures(1, kFirstPictureWait)) {
    throw HostError(ExitCode::kFailure, monitor_->device() + " sends no pictures");
  }
}

}  // namespace dvr::host
