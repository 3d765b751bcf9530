#include "reference/viewer/simulated_devices.h"

#include <stdexcept>

#include <QSettings>

namespace dvr::viewer {

namespace {

devsim::SimulatedDevice& Start(devsim::Simulator& simulator, bool recorder, const char* setting) {
  QSettings settings;
  devsim::DeviceOptions options;
  options.port = static_cast<uint16_t>(settings.value(setting, 0).toUInt());
  devsim::SimulatedDevice* device = nullptr;
  try {
    device = recorder ? &simulator.AddRecorder(options) : &simulator.AddCamera(options);
  } catch (const std::runtime_error&) {
    if (options.port == 0) throw;
    options.port = 0;  // last time's port is taken: any free one
    device = recorder ? &simulator.AddRecorder(options) : &simulator.AddCamera(options);
  }
  settings.setValue(setting, device->port());
  return *device;
}

}  // namespace

std::unique_ptr<devsim::Simulator> StartSimulatedDevices(AddressBook& book) {
  auto simulator = std::make_unique<devsim::Simulator>();
  const devsim::SimulatedDevice* devices[] = {&Start(*simulator, true, "simulated/recorder_port"),
                                              &Start(*simulator, false, "simulated/camera_port")};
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
