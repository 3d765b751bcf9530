#include "reference/live_engine/device_description.h"

#include <charconv>

namespace dvr::live_engine {
namespace {

std::optional<int> Number(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<DeviceDescription> ParseDeviceDescription(std::string_view reply) {
  std::optional<int> type;
  std::optional<int> channels;
  while (!reply.empty()) {
    const std::size_t newline = reply.find('\n');
    const std::string_view line = reply.substr(0, newline);
    reply = newline == std::string_view::npos ? std::string_view() : reply.substr(newline + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    if (key == "DeviceType") type = Number(line.substr(equals + 1));
    if (key == "Channels") channels = Number(line.substr(equals + 1));
  }
  if (!type || *type < 1 || *type > UINT16_MAX) return std::nullopt;
  if (!channels || *channels < 1 || *channels > kMaxDeviceChannels) return std::nullopt;
  return DeviceDescription{static_cast<uint16_t>(*type), *channels};
}

}  // namespace dvr::live_engine
