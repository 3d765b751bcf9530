// A simulated recorder and PTZ cameras started in the viewer's own process
// (dvrviewer --simulate, --simulated-cameras), on the ports they had the last
// time when those are free, and added to the address book when it does not
// hold them yet.
#pragma once

#include <memory>

#include "reference/devsim/simulator.h"
#include "reference/viewer/address_book.h"

namespace dvr::viewer {

// The recorder and cameras (at least 1) PTZ cameras. Throws
// std::runtime_error when a device cannot be started.
std::unique_ptr<devsim::Simulator> StartSimulatedDevices(AddressBook& book, int cameras);

}  // namespace dvr::viewer
