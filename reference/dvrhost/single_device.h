// What the everyday commands share: one device logged in on the live
// library, with the user's database for the login log when it opens.
#pragma once

#include <memory>
#include <string>

#include "reference/dvrhost/command_context.h"
#include "reference/host/connection_monitor.h"
#include "reference/host/database_session.h"
#include "reference/host/live_session.h"
#include "reference/host/login_options.h"
#include "reference/host/message_loop.h"

namespace dvr::host {

class SingleDevice {
 public:
  // Throws HostError: device unreachable, wrong password, a library missing,
  // a --device name the address book does not hold.
  SingleDevice(const CommandContext& context, const DeviceLogin& login, const std::string& recording_folder = {});

  // The login used: the one given, or the address book's entry it names.
  const DeviceLogin& login() const { return login_; }

  MessageLoop& loop() { return loop_; }
  LiveSession& live() { return *live_; }
  ConnectionMonitor& monitor() { return *monitor_; }
  DatabaseSession* database() { return database_.get(); }

  // Waits for the first picture; throws HostError (failure) when none comes.
  void WaitForPictures();

  // GetDeviceConfig and SetDeviceConfig on this device's slot. Each throws
  // HostError (failure) when it fails, with the device's own answer or the
  // library's refusal, naming what was asked.
  void Get(int type, void* target, void* record, const std::string& what);
  void Set(int type, void* record, const std::string& what);
  // SendPtzCommand on this device's slot; throws as Set does.
  void SendPtz(int channel, unsigned char command, unsigned char speed, const std::string& what);

 private:
  MessageLoop loop_;
  DeviceLogin login_;
  std::unique_ptr<DatabaseSession> database_;
  std::unique_ptr<LiveSession> live_;
  ConnectionMonitor* monitor_ = nullptr;
};

}  // namespace dvr::host
