// The live side as a viewer runs it: libStreamdesk.so with the reference
// live engine and the companion library, logins that report unreachable
// devices and wrong passwords apart, one ConnectionMonitor per connection,
// and the window messages of breaks and relogins. Every library call runs
// on the message loop's thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "reference/host/connection_monitor.h"
#include "reference/host/host_libraries.h"
#include "reference/host/login_options.h"
#include "reference/host/message_loop.h"
#include "reference/host/reply_keeping_engine.h"

namespace dvr::host {

struct LiveSessionOptions {
  std::string library_folder;
  void* keepbook_module = nullptr;  // 0: no login log
  std::string recording_folder;     // empty: no recording
  HostWindow* window = nullptr;     // the window logins post to; 0: the loop's
};

class LiveSession {
 public:
  // Throws HostError when a library or the engine cannot be loaded.
  LiveSession(MessageLoop& loop, const LiveSessionOptions& options);
  // Logs every connection out, closes the library, frees the engine.
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // Logs in and lets pictures flow. Throws HostError: device unreachable,
  // wrong password, or failure (all slots taken, another refusal).
  ConnectionMonitor& Connect(const DeviceLogin& login);
  // Logs the connection out and forgets its monitor; once it returns the
  // connection's callbacks are no longer called. False for an unknown slot.
  bool Disconnect(int slot);

  const StreamdeskApi& api() const { return streamdesk_.api; }
  const CapturistApi& capturist() const { return capturist_.api; }
  MessageLoop& loop() { return loop_; }
  // What the devices answered to the configuration requests.
  const ReplyKeepingEngine& replies() const { return *replies_; }
  std::map<int, std::unique_ptr<ConnectionMonitor>>& connections() { return connections_; }

  // The connection's pictures from now on at 1/denominator (1, 2, 4 or 8) of
  // their width and height, decoded so (MJPEG only); a relogin keeps it.
  // False for another denominator or slot. Any thread.
  bool SetPictureScale(int slot, int denominator);

  // Records the connection's frames through the companion library.
  bool StartRecording(int slot);
  bool StopRecording(int slot);

 private:
  ConnectionMonitor* Find(uintptr_t slot);

  MessageLoop& loop_;
  HostWindow* window_;
  BoundLibrary<StreamdeskApi> streamdesk_;
  BoundLibrary<CapturistApi> capturist_;
  BoundLibrary<LiveEngineApi> engine_library_;
  LiveEngine* engine_ = nullptr;
  std::unique_ptr<ReplyKeepingEngine> replies_;
  bool started_ = false;
  bool sound_output_ = false;  // a sound device plays what the devices send
  std::map<int, std::unique_ptr<ConnectionMonitor>> connections_;
};

}  // namespace dvr::host
