// The device's CGI interface: which handler answers which request path
// ("/cgi-bin/<area>/<Name>.cgi", and the audio channel request
// "/OPTION:SET_PARAMETER&audio_ch=<n>").
#pragma once

#include <string_view>

#include "reference/devsim/device_core.h"

namespace dvr::devsim {

// nullptr for a path that names no CGI of the device.
RequestHandler FindCgi(std::string_view path);

void HandleConfigCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandlePwdGrpCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleUserInfoCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleLoginCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleFirmwareCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleTimeCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleNetworkBkCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleImageCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleAudioChannel(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleLogCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandlePtzCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandlePresetCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleSerialCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);
void HandleCruiseCgi(SimulatedDevice::Impl&, HttpExchange&, const Caller&, RequestNotes&);

}  // namespace dvr::devsim
