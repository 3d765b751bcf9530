// The device's reading of serial PTZ data, from frames written out byte by
// byte here (not made by the library's encoder).
#include <gtest/gtest.h>

#include "reference/devsim/serial_decoder.h"

namespace dvr::devsim {
namespace {

// One frame and the reading expected of it. Velocities are signed: left, up and wide are negative,
// as in -330, -170 for a pan left with tilt up. The fourth velocity value is not compared.
struct FrameCase {
  const char* label;
  const char* data;
  SerialVerdict verdict;
  SerialProtocol protocol;
  SerialAction action;
  int address;
  PtzVelocity velocity;
  int preset;
};

// The checksum is the low byte of a sum that skips the length byte. For Pelco-D it also skips FF:
// 01 + 00 + 02 + 20 + 00 = 23. For the keypad frames it starts at D0: D0 + 01 + 3C + 4B + FD + FF
// = 354, so 54. The bad-checksum rows are good frames with this byte one too high.
constexpr FrameCase kFrames[] = {
    {"pelco-d pan right", "FF 01 00 02 20 00 23 05 23 ", SerialVerdict::Ok, SerialProtocol::PelcoD,
     SerialAction::Move, 1, {330, 0, 0, 0}, 0},
    {"pelco-d pan left and tilt up with a length byte", "07 FF 01 00 0C 20 10 3D 05 32 ", SerialVerdict::Ok,
     SerialProtocol::PelcoD, SerialAction::Move, 1, {-330, -170, 0, 0}, 0},
    {"pelco-d go to preset 1", "07 FF 01 00 07 00 01 09 05 32 ", SerialVerdict::Ok, SerialProtocol::PelcoD,
     SerialAction::GoToPreset, 1, {}, 1},
    {"pelco-d set preset 5 at address 2", "07 FF 02 00 03 00 05 0A 05 32", SerialVerdict::Ok, SerialProtocol::PelcoD,
     SerialAction::SetPreset, 2, {}, 5},
    {"pelco-d stop", "07 FF 01 00 00 00 00 01 14 32 ", SerialVerdict::Ok, SerialProtocol::PelcoD, SerialAction::Stop,
     1, {}, 0},
    {"pelco-d bad checksum", "07 FF 01 00 07 00 01 0A 05 32 ", SerialVerdict::BadChecksum, SerialProtocol::PelcoD,
     SerialAction::None, 1, {}, 0},
    {"keypad zoom wide", "07 D0 01 3C 4B FD FF 54 05 23 ", SerialVerdict::Ok, SerialProtocol::Keypad,
     SerialAction::Move, 1, {0, 0, -60, 0}, 0},
    {"keypad preset key 3", "07 D0 01 3C 50 02 00 5F 05 23 ", SerialVerdict::Ok, SerialProtocol::Keypad,
     SerialAction::GoToPreset, 1, {}, 3},
    {"keypad bad checksum", "07 D0 01 3C 4B FD FF 55 05 23 ", SerialVerdict::BadChecksum, SerialProtocol::Keypad,
     SerialAction::None, 1, {}, 0},
    {"keypad click lower case", "07 D0 01 3C 52 68 00 c7 01 32 ", SerialVerdict::Ok, SerialProtocol::Keypad,
     SerialAction::CentreOn, 1, {}, 0},
    {"letter pan left", "05 FF C0 07 4C 7F 0F 23 ", SerialVerdict::Ok, SerialProtocol::Letter, SerialAction::Move, 7,
     {-160, 0, 0, 0}, 0},
    {"letter preset B", "05 FF C0 01 42 7F 00 23 ", SerialVerdict::Ok, SerialProtocol::Letter,
     SerialAction::GoToPreset, 1, {}, 11},
    {"short preset 2", "02 38 00 05 23 ", SerialVerdict::Ok, SerialProtocol::Short, SerialAction::GoToPreset, 0, {}, 2},
    {"short tilt down", "02 01 00 01 23 ", SerialVerdict::Ok, SerialProtocol::Short, SerialAction::Move, 0,
     {0, 20, 0, 0}, 0},
    {"no end marker", "07 FF 01 00 07 00 01 09 05 ", SerialVerdict::Malformed, SerialProtocol::PelcoD,
     SerialAction::None, 0, {}, 0},
    {"a byte of one digit", "07 FF 1 00 07 00 01 09 05 32 ", SerialVerdict::Malformed, SerialProtocol::PelcoD,
     SerialAction::None, 0, {}, 0},
    {"placeholder left in", "0D %3 07 FF 01 00 20 20 20 61 %4 28 %5 32 05 23 ", SerialVerdict::Malformed,
     SerialProtocol::PelcoD, SerialAction::None, 0, {}, 0},
    {"no protocol", "00 27 05 23 ", SerialVerdict::Unknown, SerialProtocol::PelcoD, SerialAction::None, 0, {}, 0},
};

// How much of a row is compared depends on its verdict, so several columns are mere fillers in the
// failing rows.
TEST(SerialDecoder, ReadsEachProtocolsPacketsAndChecksums) {
  for (const FrameCase& c : kFrames) {
    const SerialReading reading = ReadSerialData(c.data);
    EXPECT_EQ(reading.verdict, c.verdict) << c.label << ": " << reading.reason;
    // Malformed or unknown data yields no command to compare; the protocol, action and address in
    // those rows are placeholders. Only a reason must be given.
    if (c.verdict == SerialVerdict::Malformed || c.verdict == SerialVerdict::Unknown) {
      EXPECT_FALSE(reading.reason.empty()) << c.label;
      continue;
    }
    // A frame with a bad checksum must still name its protocol and address, so these two checks
    // come before the verdict is tested again.
    EXPECT_EQ(reading.command.protocol, c.protocol) << c.label;
    EXPECT_EQ(reading.command.address, c.address) << c.label;
    if (c.verdict != SerialVerdict::Ok) continue;
    EXPECT_EQ(reading.command.action, c.action) << c.label;
    EXPECT_EQ(reading.command.velocity.pan, c.velocity.pan) << c.label;
    EXPECT_EQ(reading.command.velocity.tilt, c.velocity.tilt) << c.label;
    EXPECT_EQ(reading.command.velocity.zoom, c.velocity.zoom) << c.label;
    EXPECT_EQ(reading.command.preset, c.preset) << c.label;
  }
}

// Covers the fields of a reading that the table has no columns for.
TEST(SerialDecoder, ClickCellAndTrailer) {
  // Position byte 0x68: row 6, column 8 of the 16 x 12 grid.
  const SerialReading reading = ReadSerialData("07 D0 01 3C 52 68 00 C7 01 32");
  ASSERT_EQ(reading.verdict, SerialVerdict::Ok);
  // The high hex digit is the row and the low one the column: 6 * 16 + 8 = 0x68.
  EXPECT_EQ(reading.command.grid_column, 8);
  EXPECT_EQ(reading.command.grid_row, 6);
  EXPECT_EQ(reading.trailer, 1);
  EXPECT_EQ(reading.marker, 0x32);
  // Ten bytes go in and eight are the packet: the length byte through the checksum C7. The trailer
  // 01 and the marker 32 are reported separately.
  EXPECT_EQ(reading.packet.size(), 8u);
}

}  // namespace
}  // namespace dvr::devsim
