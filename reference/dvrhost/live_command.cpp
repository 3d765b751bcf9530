// dvrhost live: one device's status line once a second, and a snapshot.
#include <csignal>
#include <iostream>
#include <thread>

#include "reference/dvrhost/commands.h"
#include "reference/dvrhost/single_device.h"
#include "reference/host/snapshot_png.h"

namespace dvr::host {

namespace {

// Both waits are typed as milliseconds, so neither needs a conversion at the call that uses it.
constexpr std::chrono::milliseconds kStatusInterval{1000};
constexpr std::chrono::milliseconds kPictureWait{5000};

volatile std::sig_atomic_t interrupted = 0;

// Ctrl-C (or SIGTERM) ends a watch as its end would: the summary and the
// snapshot still come. A second one ends the program.
class Interruptible {
 public:
  Interruptible() {
    struct sigaction action {};
    action.sa_handler = [](int) { interrupted = 1; };
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_interrupt_);
    sigaction(SIGTERM, &action, &previous_terminate_);
  }
  ~Interruptible() {
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    sigaction(SIGTERM, &previous_terminate_, nullptr);
  }
  Interruptible(const Interruptible&) = delete;
  Interruptible& operator=(const Interruptible&) = delete;

 private:
  struct sigaction previous_interrupt_ {};
  struct sigaction previous_terminate_ {};
};

}  // namespace

ExitCode RunLive(const CommandContext& context, const LiveOptions& options) {
  SingleDevice device(context, options.login);
  device.WaitForPictures();
  ConnectionMonitor& monitor = device.monitor();
  monitor.PictureRate();
  {
    const Interruptible until_ctrl_c;
    for (int second = 0; (options.seconds == 0 || second < options.seconds) && interrupted == 0; ++second) {
      std::this_thread::sleep_for(kStatusInterval);
      // Flushed line by line: a pipe sees each status when it is made.
      (context.json ? std::cerr : std::cout) << monitor.StatusLine() << std::endl;
    }
  }
  nlohmann::json out = monitor.Status();
  if (!options.snapshot.empty()) {
    const std::optional<Picture> picture = monitor.NextPicture(kPictureWait);
    if (!picture) throw HostError(ExitCode::kFailure, "no picture for the snapshot");
    WriteSnapshot(*picture, options.snapshot);
    out["snapshot"] = options.snapshot;
    if (!context.json) std::cout << "snapshot " << options.snapshot << '\n';
  }
  if (context.json) std::cout << out.dump(2) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
