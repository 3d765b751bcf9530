// Every packet of protocol row 25 that is a Pelco-D frame (a length byte,
// then FF, the address, two command bytes, two data bytes and the checksum)
// must carry the Pelco-D checksum: the sum of the address, command and data
// bytes modulo 256. The check reads only the bytes the encoder wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devconfig/ptz_command_encoder.h"
#include "devconfig/ptz_template_table.h"

namespace dvr::devconfig {
namespace {

constexpr int32_t kPelcoProtocol = 25;
constexpr std::size_t kFrameSize = 8;
constexpr uint32_t kPelcoSync = 0xFF;

// The bytes of a serial data text without its trailer and end marker; a
// text that is not all hexadecimal bytes gives nothing.
std::optional<std::vector<uint32_t>> PacketBytes(const std::string& text) {
  std::istringstream words(text);
  std::vector<uint32_t> bytes;
  std::string word;
  while (words >> word) {
    if (word.size() != 2 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    bytes.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
  }
  if (bytes.size() < 2) return std::nullopt;
  bytes.resize(bytes.size() - 2);
  return bytes;
}

bool IsPelcoFrame(const std::vector<uint32_t>& packet) { return packet.size() == kFrameSize && packet[1] == kPelcoSync; }

uint32_t PelcoChecksum(const std::vector<uint32_t>& frame) {
  uint32_t sum = 0;
  for (std::size_t i = 2; i < 7; ++i) sum += frame[i];
  return sum % 256;
}

TEST(PelcoDChecksum, EveryFrameOfRow25CarriesThePelcoSum) {
  std::set<int32_t> framed_commands;
  std::size_t frames = 0;
  for (const int32_t address : {1, 2, 0x40, 0x7F, 0xA5, 0xFF}) {
    for (int32_t command = 0; command < kPtzFilledCommandCount; ++command) {
      for (const int32_t part : {0, 1}) {
        char output[kSerialDataCapacity];
        if (ConvertToCmdCode(FindSerialTemplate(kPelcoProtocol, command), output, part, address, 0x33) != 1) continue;
        const std::optional<std::vector<uint32_t>> packet = PacketBytes(output);
        if (!packet || !IsPelcoFrame(*packet)) continue;
        SCOPED_TRACE(testing::Message() << "command " << command << " part " << part << ": " << output);
        EXPECT_EQ((*packet)[2], static_cast<uint32_t>(address));
        EXPECT_EQ((*packet)[7], PelcoChecksum(*packet));
        framed_commands.insert(command);
        ++frames;
      }
    }
  }
  // The frames of the row: both packets of 0..15, and 24, 30..33, 46, 47,
  // 54..58, whose one packet part 1 encodes again (six addresses each).
  const std::set<int32_t> expected = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                      15, 24, 30, 31, 32, 33, 46, 47, 54, 55, 56, 57, 58};
  EXPECT_EQ(framed_commands, expected);
  EXPECT_EQ(frames, 6u * (16 * 2 + 12 * 2));
}

}  // namespace
}  // namespace dvr::devconfig
