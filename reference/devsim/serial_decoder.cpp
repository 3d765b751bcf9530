#include "reference/devsim/serial_decoder.h"

#include "reference/devsim/reply_grammar.h"

namespace dvr::devsim {

namespace {

constexpr uint8_t kEndMarker = 0x23;
constexpr uint8_t kSectionEndMarker = 0x32;
constexpr uint8_t kPelcoSync = 0xFF;
constexpr std::size_t kPelcoLength = 7;
constexpr uint8_t kKeypadHeader = 0xD0;
constexpr uint8_t kKeypadMark = 0x3C;
constexpr std::size_t kKeypadLength = 8;
constexpr std::size_t kKeypadShortLength = 6;
constexpr uint8_t kLetterSecond = 0xC0;
constexpr uint8_t kLetterEnd = 0x7F;
constexpr std::size_t kLetterLength = 6;
constexpr uint8_t kShortLead = 0x02;
constexpr std::size_t kShortLength = 3;
constexpr int kUnitsPerStep = 10;
constexpr int kLensStep = 9;  // Pelco-D carries no zoom or focus speed: a fixed one

// Pelco-D command 2 bits (command 1 bit 0 is focus near).
constexpr uint8_t kPanRight = 0x02, kPanLeft = 0x04, kTiltUp = 0x08, kTiltDown = 0x10, kZoomTele = 0x20,
                  kZoomWide = 0x40, kFocusFar = 0x80;
constexpr uint8_t kPelcoSetPreset = 0x03, kPelcoClearPreset = 0x05, kPelcoGoToPreset = 0x07;
constexpr uint8_t kPelcoFocusNear = 0x01, kPelcoAutoScan = 0x10;

// Keypad commands and the keys of its first data byte (a key is held while its bit is 0).
constexpr uint8_t kKeypadKeys = 0x4B, kKeypadPreset = 0x50, kKeypadClick = 0x52;
constexpr uint8_t kKeyZoomTele = 0x01, kKeyZoomWide = 0x02, kKeyFocusFar = 0x04, kKeyFocusNear = 0x08,
                  kKeyTiltUp = 0x10, kKeyTiltDown = 0x20, kKeyPanLeft = 0x40, kKeyPanRight = 0x80;

struct LetterRow {
  uint8_t letter;
  SerialAction action;
  PtzVelocity direction;  // unit steps, scaled by the trailer's speed
  int preset;
};
constexpr LetterRow kLetters[] = {
    {'L', SerialAction::Move, {-1, 0, 0, 0}, 0}, {'R', SerialAction::Move, {1, 0, 0, 0}, 0},
    {'U', SerialAction::Move, {0, -1, 0, 0}, 0}, {'N', SerialAction::Move, {0, 1, 0, 0}, 0},
    {'S', SerialAction::Stop, {}, 0},         {'p', SerialAction::StorePresetKey, {}, 0},
    {'Q', SerialAction::ClearPresetKey, {}, 0},
};
// Letters '1'..'9' then 'A'..'G' call presets 1..16.
constexpr char kLetterPresets[] = "123456789ABCDEFG";

struct ShortRow {
  uint8_t code;
  SerialAction action;
  PtzVelocity direction;
};
constexpr ShortRow kShortCodes[] = {
    {0x02, SerialAction::Move, {-1, 0, 0, 0}}, {0x03, SerialAction::Move, {1, 0, 0, 0}},
    {0x00, SerialAction::Move, {0, -1, 0, 0}}, {0x01, SerialAction::Move, {0, 1, 0, 0}},
    {0x14, SerialAction::Stop, {}},
    {0x16, SerialAction::Move, {0, 0, 0, 0, 1}},  {0x17, SerialAction::Move, {0, 0, 0, 0, -1}},  // iris open, close
};
constexpr uint8_t kShortFirstPreset = 0x37;  // 0x37..0x46 call presets 1..16

// Two-digit hexadecimal tokens separated by spaces (or '+', a space in a query).
bool ParseBytes(std::string_view text, std::vector<uint8_t>* bytes) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '+') {
      ++i;
      continue;
    }
    // A single digit left at the end is refused.
    if (i + 1 >= text.size()) return false;
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    // The length test comes before text[i + 2] is read, since the last pair has nothing after it.
    // Pairs must be separated: "FF01" is refused.
    if (high < 0 || low < 0 || (i + 2 < text.size() && text[i + 2] != ' ' && text[i + 2] != '+')) return false;
    bytes->push_back(static_cast<uint8_t>(high * 16 + low));
    i += 2;
  }
  return true;
}

// Adds the bytes from "from" up to but not including "to" and keeps the low eight bits. For the
// packet 07 FF 01 00 07 00 01 09 the range starts after FF: 01 + 00 + 07 + 00 + 01 = 09, which
// matches the last byte.
uint8_t Sum(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to) {
  unsigned sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += bytes[i];
  return static_cast<uint8_t>(sum);
}

PtzVelocity Scaled(const PtzVelocity& direction, int speed_step) {
  const int units = SpeedUnits(speed_step);
  return {direction.pan * units, direction.tilt * units, direction.zoom * units, direction.focus * units,
          direction.iris * units};
}

void SetMove(SerialCommand* command, const PtzVelocity& velocity) {
  const bool still =
      velocity.pan == 0 && velocity.tilt == 0 && velocity.zoom == 0 && velocity.focus == 0 && velocity.iris == 0;
  command->action = still ? SerialAction::Stop : SerialAction::Move;
  command->velocity = velocity;
}

bool ReadPelco(const std::vector<uint8_t>& p, SerialReading* out) {
  std::size_t at;
  if (p.size() == kPelcoLength && p[0] == kPelcoSync) {
    at = 0;
  } else if (p.size() == kPelcoLength + 1 && p[1] == kPelcoSync) {
    at = 1;  // a length byte first
  } else {
    return false;
  }
  const uint8_t address = p[at + 1], command1 = p[at + 2], command2 = p[at + 3], data1 = p[at + 4], data2 = p[at + 5];
  SerialCommand& command = out->command;
  command.protocol = SerialProtocol::PelcoD;
  command.address = address;
  // Protocol and address are already filled in, so a packet with a bad checksum still shows whom
  // it was for. Returning true keeps the other readers from trying it.
  if (Sum(p, at + 1, at + 6) != p[at + 6]) {
    out->verdict = SerialVerdict::BadChecksum;
    out->reason = "Pelco-D checksum";
    return true;
  }
  out->verdict = SerialVerdict::Ok;
  // Has to come before the bit 0 test below, because both preset codes have that bit set.
  if (command1 == 0 && (command2 == kPelcoGoToPreset || command2 == kPelcoSetPreset)) {
    command.action = command2 == kPelcoGoToPreset ? SerialAction::GoToPreset : SerialAction::SetPreset;
    command.preset = data2;
    return true;
  }
  // Here the bits are no directions: 0x09 would otherwise read as tilt up. The action stays None
  // with verdict Ok.
  if ((command2 & 0x01) != 0 || command2 == kPelcoClearPreset) return true;  // extended commands move nothing
  // Scanning becomes a steady pan to the right at the speed in data1.
  if (command1 == kPelcoAutoScan) {
    SetMove(&command, {SpeedUnits(data1), 0, 0, 0});
    return true;
  }
  // Opposite bits cancel out. With command2 0x0C (left and up), data1 0x20 and data2 0x00, pan is
  // -1 * 330 and tilt -1 * 10.
  const int pan = (command2 & kPanRight ? 1 : 0) - (command2 & kPanLeft ? 1 : 0);
  const int tilt = (command2 & kTiltDown ? 1 : 0) - (command2 & kTiltUp ? 1 : 0);
  const int zoom = (command2 & kZoomTele ? 1 : 0) - (command2 & kZoomWide ? 1 : 0);
  const int focus = (command2 & kFocusFar ? 1 : 0) - (command1 & kPelcoFocusNear ? 1 : 0);
  SetMove(&command, {pan * SpeedUnits(data1), tilt * SpeedUnits(data2), zoom * SpeedUnits(kLensStep), focus * SpeedUnits(kLensStep)});
  return true;
}

bool ReadKeypad(const std::vector<uint8_t>& p, int trailer, SerialReading* out) {
  SerialCommand& command = out->command;
  command.protocol = SerialProtocol::Keypad;
  // The size is tested first in both forms, so the indexes that follow stay inside the packet.
  if (p.size() == kKeypadShortLength && p[1] == kKeypadHeader && p[3] == kKeypadKeys) {
    // The unchecked form: all keys released stops, anything else is no key this device knows.
    command.address = p[2];
    out->verdict = SerialVerdict::Ok;
    if (p[4] == 0xFF && p[5] == 0xFF) command.action = SerialAction::Stop;
    return true;
  }
  if (p.size() != kKeypadLength || p[1] != kKeypadHeader || p[3] != kKeypadMark) return false;
  command.address = p[2];
  if (Sum(p, 1, 7) != p[7]) {
    out->verdict = SerialVerdict::BadChecksum;
    out->reason = "keypad checksum";
    return true;
  }
  out->verdict = SerialVerdict::Ok;
  const uint8_t code = p[4], data1 = p[5], data2 = p[6];
  if (code == kKeypadPreset) {
    command.action = SerialAction::GoToPreset;
    // The packet counts presets from 0, the command from 1.
    command.preset = data1 + 1;
  } else if (code == kKeypadClick) {
    command.action = SerialAction::CentreOn;
    // One byte holds the cell: 0x53 is column 3, row 5.
    command.grid_column = data1 & 0x0F;
    command.grid_row = (data1 >> 4) & 0x0F;
  } else if (code == kKeypadKeys && data2 == 0xFF) {
    // Inverted, as a held key has its bit at 0. With data1 0x7F only pan right is held, and
    // trailer 5 makes that 60 units a second; 0xFF holds nothing and so becomes Stop.
    const auto held = [data1](uint8_t key) { return (data1 & key) == 0 ? 1 : 0; };
    SetMove(&command, Scaled({held(kKeyPanRight) - held(kKeyPanLeft), held(kKeyTiltDown) - held(kKeyTiltUp),
                              held(kKeyZoomTele) - held(kKeyZoomWide), held(kKeyFocusFar) - held(kKeyFocusNear)},
                             trailer));
  }
  return true;
}

bool ReadLetter(const std::vector<uint8_t>& p, int trailer, SerialReading* out) {
  if (p.size() != kLetterLength || p[1] != kPelcoSync || p[2] != kLetterSecond || p[5] != kLetterEnd) return false;
  SerialCommand& command = out->command;
  command.protocol = SerialProtocol::Letter;
  command.address = p[3];
  out->verdict = SerialVerdict::Ok;
  const uint8_t letter = p[4];
  // No letter is in both this list and kLetters, so the order of the two searches does not matter.
  for (int i = 0; kLetterPresets[i] != '\0'; ++i) {
    if (letter == static_cast<uint8_t>(kLetterPresets[i])) {
      command.action = SerialAction::GoToPreset;
      command.preset = i + 1;
      return true;
    }
  }
  // A letter without a row leaves the action at None, though the packet still counts as Ok.
  for (const LetterRow& row : kLetters) {
    if (row.letter != letter) continue;
    command.action = row.action;
    command.velocity = Scaled(row.direction, trailer);
  }
  return true;
}

bool ReadShort(const std::vector<uint8_t>& p, int trailer, SerialReading* out) {
  if (p.size() != kShortLength || p[0] != kShortLead || p[2] != 0x00) return false;
  SerialCommand& command = out->command;
  command.protocol = SerialProtocol::Short;
  // Tells the caller that address 0 is a mere default here, not a camera's number.
  command.has_address = false;
  out->verdict = SerialVerdict::Ok;
  const uint8_t code = p[1];
  if (code >= kShortFirstPreset && code < kShortFirstPreset + 16) {
    command.action = SerialAction::GoToPreset;
    command.preset = code - kShortFirstPreset + 1;
    return true;
  }
  // For the text "02 02 00 05 23" the code is 0x02 and the trailer 5, so the head pans left at 60
  // units a second. An unlisted code leaves the action at None.
  for (const ShortRow& row : kShortCodes) {
    if (row.code != code) continue;
    command.action = row.action;
    command.velocity = Scaled(row.direction, trailer);
  }
  return true;
}

}  // namespace

// Adding one keeps step 0 moving: 10 units a second, where step 5 gives 60.
int SpeedUnits(int step) { return kUnitsPerStep * (step + 1); }

SerialReading ReadSerialData(std::string_view text) {
  // The verdict starts as Malformed, so the early returns below need to set only the reason.
  SerialReading out;
  std::vector<uint8_t> bytes;
  if (!ParseBytes(text, &bytes)) {
    out.reason = "not two-digit hexadecimal bytes";
    return out;
  }
  // Three bytes are the least that leave a packet byte beside trailer and marker; this also stops
  // an empty text, which ParseBytes accepts.
  if (bytes.size() < 3 || (bytes.back() != kEndMarker && bytes.back() != kSectionEndMarker)) {
    out.reason = "no trailer and end marker";
    return out;
  }
  out.marker = bytes.back();
  out.trailer = bytes[bytes.size() - 2];
  out.packet.assign(bytes.begin(), bytes.end() - 2);
  if (ReadPelco(out.packet, &out) || ReadKeypad(out.packet, out.trailer, &out) ||
      ReadLetter(out.packet, out.trailer, &out) || ReadShort(out.packet, out.trailer, &out)) {
    return out;
  }
  // Trailer, marker and packet stay filled in for the caller. The command's protocol means nothing
  // here, since ReadKeypad sets it before testing the shape.
  out.verdict = SerialVerdict::Unknown;
  out.reason = "a packet of no protocol this device speaks";
  return out;
}

const char* SerialProtocolName(SerialProtocol protocol) {
  switch (protocol) {
    case SerialProtocol::PelcoD: return "pelco-d";
    case SerialProtocol::Keypad: return "keypad";
    case SerialProtocol::Letter: return "letter";
    case SerialProtocol::Short: return "short";
  }
  // Reached only by a value outside the enumeration. With no default case, compilers can warn when
  // a new enumerator has no name here.
  return "";
}

const char* SerialActionName(SerialAction action) {
  switch (action) {
    case SerialAction::None: return "none";
    case SerialAction::Move: return "move";
    case SerialAction::Stop: return "stop";
    case SerialAction::GoToPreset: return "preset";
    case SerialAction::SetPreset: return "set-preset";
    case SerialAction::CentreOn: return "centre";
    case SerialAction::StorePresetKey: return "store-key";
    case SerialAction::ClearPresetKey: return "clear-key";
  }
  return "";
}

}  // namespace dvr::devsim
