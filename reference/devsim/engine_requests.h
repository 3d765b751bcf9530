// The requests of the engine's own protocol with a device (/kmx/...).
#pragma once

#include "reference/devsim/device_core.h"

namespace dvr::devsim {

// Declares the handlers for the engine protocol, which share one parameter list: the device's
// internal state, the exchange that carries the request and takes its single reply, the caller,
// and notes passed by non-const reference so a handler can fill them in.
void HandleDeviceInfo(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller,
                      RequestNotes& notes);
void HandleVideo(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller, RequestNotes& notes);
void HandleAudio(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller, RequestNotes& notes);
void HandleDisplay(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller, RequestNotes& notes);
void HandleCommand(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller, RequestNotes& notes);

}  // namespace dvr::devsim
