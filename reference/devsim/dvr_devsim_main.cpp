// dvr-devsim: simulated recorders and PTZ cameras on 127.0.0.1 until
// interrupted. Prints each device's address (and the control interface's)
// on stdout, one line each, or one JSON object with --json.
#include <CLI/CLI.hpp>
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "reference/devsim/control_interface.h"
#include "reference/devsim/simulator.h"

namespace {

using dvr::devsim::AuthScheme;
using dvr::devsim::DeviceOptions;
using dvr::devsim::DeviceUser;
using dvr::devsim::UserLevel;

struct LevelWord {
  const char* word;
  UserLevel level;
};
constexpr LevelWord kLevelWords[] = {{"SUPERVISOR", UserLevel::Supervisor},
                                     {"POWER_USER", UserLevel::PowerUser},
                                     {"USER", UserLevel::User},
                                     {"GUEST", UserLevel::Guest}};

// "name:password[:LEVEL]"
DeviceUser ParseUser(const std::string& text) {
  // Splits at the first two colons, so a password cannot contain one. For "op:pw:USER", first is 2
  // and second is 5, which makes the password the 5 - 2 - 1 = 2 characters from index 3. An empty
  // name is refused, while an empty password is accepted.
  const std::size_t first = text.find(':');
  if (first == std::string::npos || first == 0) throw std::runtime_error("--user takes name:password[:LEVEL]");
  const std::size_t second = text.find(':', first + 1);
  DeviceUser user{text.substr(0, first), text.substr(first + 1, second == std::string::npos ? second : second - first - 1),
                  UserLevel::Supervisor};
  // Without a level the user stays a Supervisor, the value set just above.
  if (second == std::string::npos) return user;
  const std::string word = text.substr(second + 1);
  for (const LevelWord& level : kLevelWords) {
    // The comparison is case-sensitive, so "user" is not a level.
    if (word == level.word) {
      user.level = level.level;
      return user;
    }
  }
  // A misspelt level ends the program; otherwise the user would silently keep the Supervisor
  // level.
  throw std::runtime_error("unknown user level " + word + " (SUPERVISOR, POWER_USER, USER or GUEST)");
}

// A device with no port of its own in the list gets 0, any free port. With two recorders and one
// --recorder-port, the second recorder's port is chosen by the system.
uint16_t PortAt(const std::vector<uint16_t>& ports, int index) {
  return index < static_cast<int>(ports.size()) ? ports[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Simulated recorders (type 31, 4 channels) and PTZ cameras (type 24) on 127.0.0.1"};
  int recorders = 1;
  int cameras = 1;
  std::vector<uint16_t> recorder_ports;
  std::vector<uint16_t> camera_ports;
  std::vector<std::string> user_texts;
  std::string auth = "basic";
  int width = 352;
  int height = 288;
  int frame_rate = 25;
  int ptz_protocol = 25;
  int recorded_seconds = 0;
  int piece_seconds = 2;
  uint16_t control_port = 0;
  bool json = false;
  app.add_option("--recorders", recorders, "how many recorders")->check(CLI::Range(0, 64));
  app.add_option("--cameras", cameras, "how many PTZ cameras")->check(CLI::Range(0, 64));
  app.add_option("--recorder-port", recorder_ports, "port of each recorder in order (0 or missing: any free port)");
  app.add_option("--camera-port", camera_ports, "port of each camera in order (0 or missing: any free port)");
  app.add_option("--user", user_texts, "a user of every device, name:password[:LEVEL] (default admin:admin)");
  app.add_option("--auth", auth, "HTTP authentication the devices ask for")->check(CLI::IsMember({"basic", "digest"}));
  app.add_option("--width", width, "picture width");
  app.add_option("--height", height, "picture height");
  app.add_option("--fps", frame_rate, "pictures a second");
  app.add_option("--ptz-protocol", ptz_protocol, "serial PTZ protocol the devices report (8, 11, 24, 25, 26, 27)");
  app.add_option("--recorded-seconds", recorded_seconds,
                 "seconds of each recorder channel recorded at start-up, to search and download (0: none)")
      ->check(CLI::Range(0, 3600));
  app.add_option("--piece-seconds", piece_seconds, "seconds of each piece of those recordings")->check(CLI::Range(1, 3600));
  app.add_option("--control-port", control_port, "port of the control interface (0: any free port)");
  app.add_flag("--json", json, "print the addresses as one JSON object");
  // On a parse error or --help this macro prints the message and returns from main, so the code
  // below sees only values that passed the checks above.
  CLI11_PARSE(app, argc, argv);

  // Wait for the end signals on this thread only; the servers' threads inherit the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // This has to come before any device starts a thread. A thread created earlier would leave the
  // signals unblocked, and the default action of SIGINT would end the process without running the
  // destructors, leaving the recordings' temporary folders behind.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    DeviceOptions options;
    options.auth = auth == "digest" ? AuthScheme::Digest : AuthScheme::Basic;
    // Giving any --user replaces the default users instead of adding to them.
    if (!user_texts.empty()) {
      options.users.clear();
      for (const std::string& text : user_texts) options.users.push_back(ParseUser(text));
    }
    options.width = width;
    options.height = height;
    options.frame_rate = frame_rate;
    options.ptz_protocol = ptz_protocol;
    options.recorded_seconds = recorded_seconds;
    options.recording_piece_seconds = piece_seconds;

    dvr::devsim::Simulator simulator;
    // One options object serves all devices and only its port changes from one to the next, so
    // they share users, picture size and authentication. The recording settings make no recordings
    // for cameras, because MakeRecordings returns nullptr for them.
    for (int i = 0; i < recorders; ++i) {
      options.port = PortAt(recorder_ports, i);
      simulator.AddRecorder(options);
    }
    for (int i = 0; i < cameras; ++i) {
      options.port = PortAt(camera_ports, i);
      simulator.AddCamera(options);
    }
    // Declared after simulator and therefore destroyed before it, so the simulator it was given
    // outlives it.
    dvr::devsim::ControlInterface control(simulator);
    if (!control.Start(control_port)) throw std::runtime_error("cannot listen on the control port");

    // The port is read back after Start, because a control_port of 0 leaves the choice to the
    // system.
    const std::string control_url = "http://127.0.0.1:" + std::to_string(control.port());
    if (json) {
      nlohmann::json out = {{"control", control_url}, {"devices", nlohmann::json::array()}};
      for (const auto* device : simulator.devices()) out["devices"].push_back(dvr::devsim::DescribeDevice(*device));
      // std::endl flushes, so a program reading this through a pipe gets the addresses at once
      // although this process keeps running. The plain output relies on the same flush in its last
      // line.
      std::cout << out.dump() << std::endl;
    } else {
      for (const auto* device : simulator.devices()) {
        std::cout << (device->kind() == dvr::devsim::DeviceKind::Recorder ? "recorder " : "camera ") << device->name()
                  << " " << device->base_url() << " type=" << device->type_code()
                  << " channels=" << device->channels() << "\n";
      }
      std::cout << "control " << control_url << std::endl;
    }
    int signal_number = 0;
    // Blocks until SIGINT or SIGTERM arrives. Returning then unwinds the try block, and the
    // destructors of control and simulator run in that order.
    sigwait(&stop_signals, &signal_number);
    return 0;
  } catch (const std::exception& error) {
    // Errors go to stderr, which keeps stdout for addresses that a script may parse.
    std::cerr << "dvr-devsim: " << error.what() << "\n";
    return 1;
  }
}
