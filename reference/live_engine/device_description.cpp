/*
 * Reads a device's key=value reply line by line into a DeviceDescription. The type and channel
 * count are held as optionals until the end, where a missing or out-of-range one rejects the whole
 * reply. PTZ lines go through their own helper, which drops bad values without failing the parse.
 */
#include "reference/live_engine/device_description.h"

#include <charconv>

namespace dvr::live_engine {
namespace {

// Trailing spaces and the carriage return of a CRLF line are cut first; then the whole text must
// be a number. "12x", an empty text or a value too big for int gives nullopt.
std::optional<int> Number(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The PTZ port a key names: "" for the device's own, ".CH<n>" for channel n.
PtzPort* PortOf(DeviceDescription& device, std::string_view suffix) {
  if (suffix.empty()) return &device.master_ptz;
  if (!suffix.starts_with(".CH")) return nullptr;
  const std::optional<int> channel = Number(suffix.substr(3));
  if (!channel || *channel < 1 || *channel > kMaxPtzChannels) return nullptr;
  // The array has one entry more than there are channels, so channel 16 is a valid index.
  return &device.channel_ptz[*channel];
}

// PtzProtocol[.CH<n>]=<p> or PtzAddress[.CH<n>]=<a>; any other key is left alone.
void ReadPtzLine(DeviceDescription& device, std::string_view key, std::string_view value) {
  const bool protocol = key.starts_with("PtzProtocol");
  if (!protocol && !key.starts_with("PtzAddress")) return;
  // 11 and 10 are the lengths of the two key names. "PtzAddress.CH3" leaves ".CH3", which selects
  // channel 3.
  PtzPort* port = PortOf(device, key.substr(protocol ? 11 : 10));
  const std::optional<int> number = Number(value);
  if (port == nullptr || !number || *number < 0 || *number > UINT8_MAX) return;
  (protocol ? port->protocol : port->address) = static_cast<uint8_t>(*number);
}

}  // namespace

std::optional<DeviceDescription> ParseDeviceDescription(std::string_view reply) {
  DeviceDescription device;
  std::optional<int> type;
  std::optional<int> channels;
  while (!reply.empty()) {
    const std::size_t newline = reply.find('\n');
    const std::string_view line = reply.substr(0, newline);
    // A last line without a newline is still read, and the empty rest then ends the loop.
    reply = newline == std::string_view::npos ? std::string_view() : reply.substr(newline + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    // When a key is repeated the last line wins, even if its value is unreadable and clears an
    // earlier good one.
    if (key == "DeviceType") type = Number(line.substr(equals + 1));
    if (key == "Channels") channels = Number(line.substr(equals + 1));
    ReadPtzLine(device, key, line.substr(equals + 1));
  }
  if (!type || *type < 1 || *type > UINT16_MAX) return std::nullopt;
  if (!channels || *channels < 1 || *channels > kMaxDeviceChannels) return std::nullopt;
  device.device_type = static_cast<uint16_t>(*type);
  device.channels = *channels;
  return device;
}

}  // namespace dvr::live_engine
