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
  // Throws HostError: device unreachable, wrong password, a library missing.
  SingleDevice(const CommandContext& context, const DeviceLogin& login, const std::string& recording_folder = {});

  MessageLoop& loop() { return loop_; }
  LiveSession& live() { return *live_; }
  ConnectionMonitor& monitor() { return *monitor_; }
  DatabaseSession* database() { return database_.get(); }

  // Waits for the first picture; throws HostError (failure) when none comes.
  void WaitForPictures();

 private:
  MessageLoop loop_;
  std::unique_ptr<DatabaseSession> database_;
  std::unique_ptr<LiveSession> live_;
  ConnectionMonitor* monitor_ = nullptr;
};

}  // namespace dvr::host
