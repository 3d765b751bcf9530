// A simulated recorder and PTZ camera started in the viewer's own process
// (dvrviewer --simulate), on the ports they had the last time when those are
// free, and added to the address book when it does not hold them yet.
#pragma once

#include <memory>

#include "reference/devsim/simulator.h"
#include "reference/viewer/address_book.h"

namespace dvr::viewer {

// Throws std::runtime_error when a device cannot be started.
std::unique_ptr<devsim::Simulator> StartSimulatedDevices(AddressBook& book);

}  // namespace dvr::viewer
