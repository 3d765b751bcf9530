// Serial.cgi: serial PTZ data written to the device's own port (MASTER) or
// to the PTZ camera on a recorder channel (SLAVE). The device reads each
// packet, checks it and moves the head; data it cannot read or whose
// checksum is wrong moves nothing and is logged.
#include <cstdio>

#include "reference/devsim/cgi_requests.h"
#include "reference/devsim/cgi_support.h"
#include "reference/devsim/request_notes.h"
#include "reference/devsim/serial_decoder.h"

namespace dvr::devsim {

namespace {

std::string HexText(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X ", b);
    out += text;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// The PTZ address of the head on a port: a camera's own, a recorder channel's configured one.
int HeadAddress(const SimulatedDevice::Impl& device, int port) {
  if (device.kind == DeviceKind::Camera) return device.options.ptz_address;
  const auto id = device.config.Get("DVR.Device.CH" + std::to_string(port) + ".ID");
  return id ? ParseInt(*id).value_or(-1) : -1;
}

// What the command does to the head; the note for the log when it does nothing.
std::string Apply(SimulatedDevice::Impl& device, PtzMotion& head, const SerialCommand& command) {
  const auto now = std::chrono::steady_clock::now();
  const bool has_presets = device.kind == DeviceKind::Camera;
  switch (command.action) {
    case SerialAction::None:
      return "no movement";
    case SerialAction::Move:
      head.Move(command.velocity, now);
      return {};
    case SerialAction::Stop:
      head.Stop(now);
      return {};
    case SerialAction::GoToPreset: {
      const auto found = device.lists.presets.find(command.preset);
      if (!has_presets || found == device.lists.presets.end()) return "no such preset";
      head.GoTo(found->second.position, now);
      return {};
    }
    case SerialAction::SetPreset: {
      if (!has_presets || command.preset < 1 || command.preset > kMaxPresets) return "preset out of range";
      Preset& preset = device.lists.presets[command.preset];
      if (preset.name.empty()) preset.name = "Preset " + std::to_string(command.preset);
      preset.position = head.At(now);
      WritePresets(device.lists, &device.config);
      device.AddEventLocked(EventKind::PresetChanged, 0, "Preset stored");
      return {};
    }
    case SerialAction::CentreOn: {
      PtzPosition p = head.At(now);
      p.pan += (2 * command.grid_column + 1 - kClickGridColumns) * kFieldOfViewPan / (2 * kClickGridColumns);
      p.tilt += (2 * command.grid_row + 1 - kClickGridRows) * kFieldOfViewTilt / (2 * kClickGridRows);
      head.GoTo(p, now);
      return {};
    }
  }
  return {};
}

}  // namespace

void HandleSerialCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes& notes) {
  const HttpRequest& request = exchange.request();
  const auto port_name = request.Argument("device");
  const auto data = request.Argument("data");
  if (request.Argument("action") != "write" || !port_name || !data) {
    return ReplyError(exchange, kStatusBadRequest, "action=write, device and data");
  }
  int port = 0;
  if (*port_name == "SLAVE") {
    const auto channel = IntArgument(request, "channel");
    if (device.kind != DeviceKind::Recorder || !channel || *channel < 1 || *channel > device.channels()) {
      return ReplyError(exchange, kStatusRefused, "no such slave channel");
    }
    port = *channel;
  } else if (*port_name != "MASTER") {
    return ReplyError(exchange, kStatusBadRequest, "device must be MASTER or SLAVE");
  }

  const SerialReading reading = ReadSerialData(*data);
  nlohmann::json serial = {{"port", port},
                           {"bytes", HexText(reading.packet)},
                           {"trailer", reading.trailer},
                           {"instruct", request.Argument("instruct").value_or("")}};
  std::lock_guard lock(device.mutex);
  if (reading.verdict == SerialVerdict::Malformed || reading.verdict == SerialVerdict::Unknown) {
    serial["error"] = reading.reason;
    notes.extra["serial"] = serial;
    return ReplyError(exchange, kStatusBadRequest, reading.reason);
  }
  serial["protocol"] = SerialProtocolName(reading.command.protocol);
  serial["address"] = reading.command.address;
  if (reading.verdict == SerialVerdict::BadChecksum) {
    serial["error"] = "bad checksum";
    notes.extra["serial"] = serial;
    device.AddEventLocked(EventKind::SerialRejected, port, "Serial bad checksum");
    return ReplyError(exchange, kStatusRefused, "bad checksum");
  }
  serial["action"] = SerialActionName(reading.command.action);
  PtzMotion* head = device.Head(port);
  std::string note;
  if (head == nullptr) {
    note = "no PTZ head on this port";
  } else if (reading.command.has_address && reading.command.address != HeadAddress(device, port)) {
    note = "addressed to another head";
  } else {
    note = Apply(device, *head, reading.command);
  }
  if (!note.empty()) serial["note"] = note;
  notes.extra["serial"] = serial;
  ReplyOk(exchange);
}

}  // namespace dvr::devsim
