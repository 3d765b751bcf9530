// The device's reading of the serial PTZ data that Serial.cgi forwards: a
// text of two-digit hexadecimal bytes ("07 FF 01 00 07 00 01 09 05 32 "):
// one packet, a trailer byte (the speed) and an end marker (0x23, or 0x32
// after a packet of a two-packet command). It recognises the packets of the
// serial protocols the device speaks, checks their checksums and says what
// the head is to do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reference/devsim/ptz_motion.h"

namespace dvr::devsim {

enum class SerialProtocol {
  PelcoD,  // [length] FF addr cmd1 cmd2 data1 data2 sum(addr..data2)
  Keypad,  // 07 D0 addr 3C cmd data1 data2 sum(D0..data2): keys held (bits low), preset calls, click-to-centre
  Letter,  // [length] FF C0 addr letter 7F: one letter a command, no checksum
  Short,   // 02 code 00: no address, no checksum
};

// StorePresetKey and ClearPresetKey (the letters 'p' and 'Q') arm the head:
// the preset called next is stored at the head's position, or cleared,
// instead of gone to.
enum class SerialAction { None, Move, Stop, GoToPreset, SetPreset, CentreOn, StorePresetKey, ClearPresetKey };

struct SerialCommand {
  SerialProtocol protocol = SerialProtocol::PelcoD;
  bool has_address = true;
  int address = 0;
  SerialAction action = SerialAction::None;
  PtzVelocity velocity;  // Move: units a second
  int preset = 0;        // GoToPreset, SetPreset: 1..255
  int grid_column = 0;   // CentreOn: the cell of a 16 x 12 grid over the picture
  int grid_row = 0;
};

enum class SerialVerdict { Ok, Malformed, BadChecksum, Unknown };

struct SerialReading {
  SerialVerdict verdict = SerialVerdict::Malformed;
  std::vector<uint8_t> packet;  // the packet's bytes, without trailer and marker
  int trailer = 0;
  int marker = 0;
  SerialCommand command;
  std::string reason;  // what was wrong, for the log
};

inline constexpr int kClickGridColumns = 16;
inline constexpr int kClickGridRows = 12;

SerialReading ReadSerialData(std::string_view text);

// Units a second for a protocol speed step (0 the slowest).
int SpeedUnits(int step);

const char* SerialProtocolName(SerialProtocol protocol);
const char* SerialActionName(SerialAction action);

}  // namespace dvr::devsim
