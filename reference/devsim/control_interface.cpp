/*
 * Turns control requests into calls on the simulated devices. The server hands each exchange to
 * Handle, which picks the action by path, finds the device by its name argument and replies with
 * what the device reports. The list and the log go out as JSON, the other replies as plain text.
 * No device state is kept here, so a reply shows the device as it is at that moment.
 */
#include "reference/devsim/control_interface.h"

#include <microhttpd.h>

#include <cstdio>

#include "reference/devsim/device_clock.h"

namespace dvr::devsim {

namespace {

// A missing argument and an unknown name both give nullptr, which Handle answers in the same way.
SimulatedDevice* FindDevice(const Simulator& simulator, const HttpRequest& request) {
  const auto name = request.Argument("device");
  if (!name) return nullptr;
  for (SimulatedDevice* device : simulator.devices()) {
    if (device->name() == *name) return device;
  }
  return nullptr;
}

// "YYYY-MM-DD HH:MM:SS", with a space or a "T" between date and time.
bool ParseClockText(const std::string& text, DeviceClock::TimePoint* out) {
  CalendarTime time;
  char separator = 0;
  int consumed = 0;
  // %n isn't counted among the 7 results; it stores how many characters were read. "2024-03-05
  // 10:20:30" gives 19, its full length, while any text after the seconds makes the two differ. %c
  // takes any character, hence the separate test of the separator.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &time.year, &time.month, &time.day, &separator,
                  &time.hour, &time.minute, &time.second, &consumed) != 7 ||
      static_cast<std::size_t>(consumed) != text.size() || (separator != ' ' && separator != 'T')) {
    return false;
  }
  // The scan checks only the form; whether the date is accepted is decided by FromCalendar.
  return DeviceClock::FromCalendar(time, out);
}

void Answer(HttpExchange& exchange, int status, const std::string& text) { exchange.ReplyText(status, text + "\n"); }

}  // namespace

nlohmann::json DescribeDevice(const SimulatedDevice& device) {
  return {{"name", device.name()},
          {"kind", device.kind() == DeviceKind::Recorder ? "recorder" : "camera"},
          {"type", device.type_code()},
          {"channels", device.channels()},
          {"address", device.address()},
          {"port", device.port()},
          {"url", device.base_url()},
          {"network", device.network_up() ? "up" : "down"}};
}

ControlInterface::ControlInterface(Simulator& simulator)
    : simulator_(simulator), server_([this](HttpExchange& exchange) { Handle(exchange); }) {}

bool ControlInterface::Start(uint16_t port) { return server_.Start(port); }

void ControlInterface::Handle(HttpExchange& exchange) {
  const HttpRequest& request = exchange.request();
  // Handled before the device lookup because it is the one request that needs no device argument.
  if (request.path == "/devices") {
    nlohmann::json all = nlohmann::json::array();
    for (const SimulatedDevice* device : simulator_.devices()) all.push_back(DescribeDevice(*device));
    return exchange.ReplyText(MHD_HTTP_OK, all.dump() + "\n", "application/json");
  }
  SimulatedDevice* device = FindDevice(simulator_, request);
  // Comes before the path is checked, so an unknown path without a valid device is reported as a
  // missing device.
  if (device == nullptr) return Answer(exchange, MHD_HTTP_NOT_FOUND, "ERROR: no such device");
  if (request.path == "/network") {
    const auto state = request.Argument("state");
    if (state == "down") {
      device->StopNetwork();
      return Answer(exchange, MHD_HTTP_OK, "OK");
    }
    if (state == "up") {
      // Restoring can fail, unlike stopping, because the device has to listen again.
      return device->RestoreNetwork() ? Answer(exchange, MHD_HTTP_OK, "OK")
                                      : Answer(exchange, MHD_HTTP_SERVICE_UNAVAILABLE, "ERROR: cannot listen again");
    }
    return Answer(exchange, MHD_HTTP_BAD_REQUEST, "ERROR: state must be down or up");
  }
  if (request.path == "/clock") {
    // Without a time argument the clock is only read. A time that can't be parsed returns before
    // SetClock, leaving the clock unchanged.
    if (const auto text = request.Argument("time")) {
      DeviceClock::TimePoint time;
      if (!ParseClockText(*text, &time)) return Answer(exchange, MHD_HTTP_BAD_REQUEST, "ERROR: time");
      device->SetClock(time);
    }
    return Answer(exchange, MHD_HTTP_OK, DeviceClock::Text(device->Clock()));
  }
  if (request.path == "/log") return exchange.ReplyText(MHD_HTTP_OK, device->LogJson() + "\n", "application/json");
  if (request.path == "/state") return exchange.ReplyText(MHD_HTTP_OK, device->StateText());
  Answer(exchange, MHD_HTTP_NOT_FOUND, "ERROR: unknown request");
}

}  // namespace dvr::devsim
