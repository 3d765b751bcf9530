// The simulator's control interface for tests and scripts: one HTTP server
// on 127.0.0.1 of its own, without login (loopback only), that lists the
// devices, stops and restores a device's network, sets and reads its clock
// and hands out its request log and configuration.
//
//   GET /devices                               JSON array of the devices
//   GET /network?device=<name>&state=down|up   OK
//   GET /clock?device=<name>[&time=YYYY-MM-DD HH:MM:SS]  the clock after the change
//   GET /log?device=<name>                     the request log (JSON)
//   GET /state?device=<name>                   key=value lines
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "reference/devsim/http_server.h"
#include "reference/devsim/simulator.h"

namespace dvr::devsim {

class ControlInterface {
 public:
  explicit ControlInterface(Simulator& simulator);
  // Listens on 127.0.0.1:port (0 = any free port); false when it cannot bind.
  bool Start(uint16_t port);
  uint16_t port() const { return server_.port(); }

 private:
  void Handle(HttpExchange& exchange);

  Simulator& simulator_;
  HttpServer server_;
};

// A device's description as /devices lists it.
nlohmann::json DescribeDevice(const SimulatedDevice& device);

}  // namespace dvr::devsim
