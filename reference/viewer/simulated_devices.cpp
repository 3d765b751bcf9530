/*
 * Starts a recorder and the cameras in one Simulator, each on the port QSettings holds for it, and
 * adds to the book those whose address and port are in no entry. Start saves the port a device
 * really got, so the next run asks for the same one.
 */
#include "reference/viewer/simulated_devices.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <QSettings>
#include <QString>

namespace dvr::viewer {

namespace {

devsim::SimulatedDevice& Start(devsim::Simulator& simulator, bool recorder, const QString& setting) {
  QSettings settings;
  devsim::DeviceOptions options;
  options.port = static_cast<uint16_t>(settings.value(setting, 0).toUInt());
  devsim::SimulatedDevice* device = nullptr;
  try {
    device = recorder ? &simulator.AddRecorder(options) : &simulator.AddCamera(options);
  } catch (const std::runtime_error&) {
    // Port 0 already asked for any free port, so a second try would ask the same; the error goes
    // to the caller.
    if (options.port == 0) throw;
    options.port = 0;  // last time's port is taken: any free one
    device = recorder ? &simulator.AddRecorder(options) : &simulator.AddCamera(options);
  }
  settings.setValue(setting, device->port());
  return *device;
}

}  // namespace

std::unique_ptr<devsim::Simulator> StartSimulatedDevices(AddressBook& book, int cameras) {
  auto simulator = std::make_unique<devsim::Simulator>();
  // These pointers are used after more devices have been added, so the simulator must not move the
  // ones it holds.
  std::vector<const devsim::SimulatedDevice*> devices = {&Start(*simulator, true, "simulated/recorder_port")};
  for (int camera = 1; camera <= std::max(cameras, 1); ++camera) {
    // The first camera's setting keeps the name it had when there was one.
    devices.push_back(&Start(*simulator, false,
                             camera == 1 ? QString("simulated/camera_port") : QString("simulated/camera%1_port").arg(camera)));
  }
  const std::vector<BookEntry> entries = book.Entries();
  for (const devsim::SimulatedDevice* device : devices) {
    bool known = false;
    for (const BookEntry& entry : entries) {
      known = known || (entry.login.address == device->address() && entry.login.port == device->port());
    }
    if (known) continue;
    host::DeviceLogin login;
    login.address = device->address();
    login.port = device->port();
    book.Add(login);
  }
  return simulator;
}

}  // namespace dvr::viewer
