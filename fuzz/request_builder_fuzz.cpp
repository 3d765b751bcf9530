// Fuzzes the request builders with arbitrary record bytes for every command
// and query type. Input: byte 0 the type, bytes 1..2 the device type code,
// byte 3 the ConnectBlock channel count, bytes 4..5 the picture width and
// height over 4, then the record (zero-filled to the largest record); the
// same bytes also fill the ConnectBlock's PTZ settings.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "config_commands.h"
#include "devconfig/request_commands.h"
#include "devconfig/request_queries.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;

constexpr std::size_t kHeaderSize = 6;

// A built request fits its buffer and carries no refused character.
void CheckRequest(const dvr::devconfig::RequestText& url) {
  if (url.refused()) return;
  Check(url.url().size() < url.capacity());
  for (const char c : url.url()) Check(c != '#' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) return 0;
  const int32_t type = data[0];
  dvr::devconfig::RequestContext connection;
  std::strcpy(connection.address, "10.0.0.1");
  connection.port = 80;
  connection.device_type = static_cast<uint16_t>(data[1] | data[2] << 8);
  connection.block.device_type = connection.device_type;
  connection.block.channel_count = static_cast<int8_t>(data[3]);
  connection.picture_width = data[4] * 4;
  connection.picture_height = data[5] * 4;

  const std::size_t length = size - kHeaderSize;
  const auto record = std::make_unique<DeviceConfig>();
  std::memcpy(record.get(), data + kHeaderSize, std::min(length, sizeof(DeviceConfig)));
  auto* block_bytes = reinterpret_cast<uint8_t*>(&connection.block.master_ptz_protocol);
  std::memcpy(block_bytes, data + kHeaderSize, std::min<std::size_t>(length, 2));
  std::memcpy(connection.block.ptz, data + kHeaderSize, std::min(length, sizeof connection.block.ptz));

  CheckRequest(dvr::devconfig::BuildCommand(type, connection, record.get()));
  if (type == dvr::devconfig::kCruiseCommand) {
    const auto& camera = *reinterpret_cast<const CameraSettings*>(record.get());
    for (int32_t sequence = 0; sequence <= CAMERA_CRUISE_SEQUENCES + 1; ++sequence) {
      CheckRequest(dvr::devconfig::BuildCruiseNameRequest(connection, sequence, camera));
    }
  }
  dvr::devconfig::QueryRequest query;
  if (dvr::devconfig::BuildQuery(type, &connection, record.get(), query)) CheckRequest(query.url);
  return 0;
}
