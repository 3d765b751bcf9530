// Serial.cgi: serial PTZ data written to the device's own port (MASTER) or
// to the PTZ camera on a recorder channel (SLAVE). The device reads each
// packet, checks it and moves the head; data it cannot read or whose
// checksum is wrong moves nothing and is logged.
#include <cstdio>
#include <optional>
#include <utility>

#include "reference/devsim/cgi_requests.h"
#include "reference/devsim/cgi_support.h"
#include "reference/devsim/request_notes.h"
#include "reference/devsim/serial_decoder.h"

namespace dvr::devsim {

namespace {

std::string HexText(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    // Two hex digits, a space and the terminator fill the four characters exactly.
    char text[4];
    std::snprintf(text, sizeof text, "%02X ", b);
    out += text;
  }
  // Drops the space after the last byte. The test is needed because pop_back on an empty string is
  // undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

// The PTZ address of the head on a port: a camera's own, a recorder channel's configured one.
int HeadAddress(const SimulatedDevice::Impl& device, int port) {
  if (device.kind == DeviceKind::Camera) return device.options.ptz_address;
  const auto id = device.config.Get("DVR.Device.CH" + std::to_string(port) + ".ID");
  // A channel whose ID is missing or not a number yields -1 in place of an address.
  return id ? ParseInt(*id).value_or(-1) : -1;
}

// Stores the head's position as preset number on port: a camera's presets
// are its named list, a recorder channel's head keeps its own.
std::string StorePreset(SimulatedDevice::Impl& device, int port, int number, const PtzPosition& position) {
  if (number < 1 || number > kMaxPresets) return "preset out of range";
  if (device.kind == DeviceKind::Camera) {
    Preset& preset = device.lists.presets[number];
    if (preset.name.empty()) preset.name = "Preset " + std::to_string(number);
    preset.position = position;
    WritePresets(device.lists, &device.config);
  } else {
    device.head_presets[static_cast<std::size_t>(port)][number] = position;
  }
  device.AddEventLocked(EventKind::PresetChanged, port, "Preset stored");
  return {};
}

std::string ClearPreset(SimulatedDevice::Impl& device, int port, int number) {
  const bool cleared = device.kind == DeviceKind::Camera
                           ? device.lists.presets.erase(number) > 0
                           : device.head_presets[static_cast<std::size_t>(port)].erase(number) > 0;
  if (!cleared) return "no such preset";
  if (device.kind == DeviceKind::Camera) WritePresets(device.lists, &device.config);
  device.AddEventLocked(EventKind::PresetChanged, port, "Preset cleared");
  return {};
}

std::optional<PtzPosition> FindPreset(const SimulatedDevice::Impl& device, int port, int number) {
  if (device.kind == DeviceKind::Camera) {
    const auto found = device.lists.presets.find(number);
    if (found == device.lists.presets.end()) return std::nullopt;
    return found->second.position;
  }
  const auto& presets = device.head_presets[static_cast<std::size_t>(port)];
  const auto found = presets.find(number);
  if (found == presets.end()) return std::nullopt;
  return found->second;
}

// What the command does to the head on port; the note for the log when it
// does nothing. A store or clear key armed before applies to the preset
// called next, and any command disarms it.
std::string Apply(SimulatedDevice::Impl& device, int port, PtzMotion& head, const SerialCommand& command) {
  const auto now = std::chrono::steady_clock::now();
  SerialAction& armed = device.preset_keys[static_cast<std::size_t>(port)];
  const SerialAction key = std::exchange(armed, SerialAction::None);
  switch (command.action) {
    case SerialAction::None:
      return "no movement";
    case SerialAction::Move:
      head.Move(command.velocity, now);
      return {};
    case SerialAction::Stop:
      head.Stop(now);
      return {};
    case SerialAction::StorePresetKey:
    case SerialAction::ClearPresetKey:
      armed = command.action;
      return {};
    case SerialAction::GoToPreset: {
      if (key == SerialAction::StorePresetKey) return StorePreset(device, port, command.preset, head.At(now));
      if (key == SerialAction::ClearPresetKey) return ClearPreset(device, port, command.preset);
      const std::optional<PtzPosition> position = FindPreset(device, port, command.preset);
      if (!position) return "no such preset";
      head.GoTo(*position, now);
      return {};
    }
    case SerialAction::SetPreset:
      return StorePreset(device, port, command.preset, head.At(now));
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
    note = Apply(device, port, *head, reading.command);
  }
  if (!note.empty()) serial["note"] = note;
  notes.extra["serial"] = serial;
  ReplyOk(exchange);
}

}  // namespace dvr::devsim
