/*
 * Turns a template into serial data in one pass: Tokens cuts it at blanks, KindOf sorts each
 * token, and ConvertToCmdCode appends the matching byte to a SerialText while two sums run along.
 * A checksum placeholder writes the sum gathered so far, so its place in the template decides
 * which bytes it covers. Section marks divide a template into packets, of which part picks one.
 * The output is written only by the last step, so a failure leaves it untouched.
 */
#include "devconfig/ptz_command_encoder.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/debug_trace.h"

namespace dvr::devconfig {
namespace {

enum class TokenKind { Literal, Address, FixedByte, FirstChecksum, SecondChecksum, SectionMark };

struct Placeholder {
  std::string_view text;
  TokenKind kind;
};

// Recognised case-insensitively by their first four characters.
constexpr Placeholder kPlaceholders[] = {
    {"0x%d", TokenKind::Address},       {"0x%b", TokenKind::Address},
    {"0x%1", TokenKind::FixedByte},     {"0x%2", TokenKind::FirstChecksum},
    {"0x%6", TokenKind::SecondChecksum}, {"0x%7", TokenKind::SectionMark},
};

// The byte 0x%1 stands for.
constexpr uint32_t kFixedByte = 0x3C;
// The marker byte after the trailer: with and without a section mark.
constexpr std::string_view kSectionEndMarker = "32";
constexpr std::string_view kPlainEndMarker = "23";

constexpr char kErrorTrace[] = "?#%d KMX: ConvertToCmdCode error. \n";

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A token shorter than four characters cannot be a placeholder, and what follows the fourth is
// ignored: "0x%2F" counts as FirstChecksum.
TokenKind KindOf(std::string_view token) {
  if (token.size() < 4) return TokenKind::Literal;
  for (const Placeholder& placeholder : kPlaceholders) {
    bool same = true;
    for (std::size_t i = 0; i < 4; ++i) same = same && LowerCase(token[i]) == placeholder.text[i];
    if (same) return placeholder.kind;
  }
  return TokenKind::Literal;
}

// The value of a text made only of hexadecimal digits, modulo 256.
std::optional<uint32_t> HexValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    const char lower = LowerCase(c);
    uint32_t digit = 0;
    if (lower >= '0' && lower <= '9') {
      digit = static_cast<uint32_t>(lower - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      digit = static_cast<uint32_t>(lower - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // Cutting to eight bits in each round keeps long texts from overflowing: "1D0" goes through
    // 0x01 and 0x1D to 0xD0.
    value = ((value << 4) | digit) & 0xFF;
  }
  return value;
}

// Splits a template into tokens separated by runs of spaces and tabs.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> Next() {
    const std::size_t start = rest_.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    rest_.remove_prefix(start);
    const std::size_t end = std::min(rest_.find_first_of(" \t"), rest_.size());
    const std::string_view token = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return token;
  }

 private:
  std::string_view rest_;
};

// Skips the tokens up to and including the next section mark; false when
// there is none.
bool SkipToNextSection(Tokens& tokens) {
  while (const std::optional<std::string_view> token = tokens.Next()) {
    if (KindOf(*token) == TokenKind::SectionMark) return true;
  }
  return false;
}

}  // namespace

int ConvertToCmdCode(const char* serial_template, char* output, int32_t part, int32_t address, int32_t trailer) {
  if (serial_template == nullptr || output == nullptr) return 0;
  Tokens tokens(serial_template);
  // Looks ahead with a second Tokens, so that tokens still stands before the first token.
  if (!Tokens(serial_template).Next()) return 0;

  const uint32_t address_byte = SerialAddressByte(address);
  SerialText text;
  uint32_t first_sum = 0;   // every byte after the packet's first
  uint32_t second_sum = 0;  // every byte after the packet's second
  int32_t position = 0;
  bool section_seen = false;

  // A second section mark ends the packet.
  bool packet_ended = false;
  while (!packet_ended) {
    const std::optional<std::string_view> token = tokens.Next();
    if (!token) break;
    switch (KindOf(*token)) {
      case TokenKind::SectionMark:
        if (section_seen) {
          packet_ended = true;
          break;
        }
        // part is checked only when a mark turns up; a template without one is encoded whole,
        // whatever part is.
        if (part != 0 && part != 1) {
          DebugTrace(kErrorTrace, part);
          return 0;
        }
        section_seen = true;
        // Drops the text before the first mark, together with an overflow it may have caused.
        text.Clear();
        position = -1;  // the next token is position 0
        // For part 1 the loop goes on behind the second mark, and a third one would end the
        // packet.
        if (part == 1 && !SkipToNextSection(tokens)) {
          DebugTrace(kErrorTrace, part);
          return 0;
        }
        break;
      case TokenKind::Address:
        text.AppendLowerHex(address_byte);
        first_sum += address_byte;
        second_sum += address_byte;
        break;
      case TokenKind::FixedByte:
        text.AppendUpperHex(kFixedByte);
        first_sum += kFixedByte;
        second_sum += kFixedByte;
        break;
      case TokenKind::FirstChecksum:
        text.AppendUpperHex(first_sum & 0xFF);
        break;
      case TokenKind::SecondChecksum:
        text.AppendLowerHex(second_sum & 0xFF);
        break;
      case TokenKind::Literal: {
        // The first two characters are cut off unread, so "0xD0" gives "D0". A token of one or two
        // characters leaves an empty literal, which adds a lone space to the text and nothing to
        // the sums.
        const std::string_view literal = token->size() > 2 ? token->substr(2) : std::string_view();
        text.AppendToken(literal);
        if (const std::optional<uint32_t> value = HexValue(literal)) {
          // For "0x07 0xD0 0x%d 0x01" with address 5, 07 enters neither sum and D0 only the first;
          // the address and 01 enter both. A following 0x%2 then writes D6 and a 0x%6 writes 06.
          if (position >= 1) first_sum += *value;
          if (position >= 2) second_sum += *value;
        }
        break;
      }
    }
    ++position;
  }
  // Written in full, not cut to a byte: 5 gives "05" and 300 gives "12c".
  text.AppendLowerHex(static_cast<uint32_t>(trailer));
  text.AppendToken(section_seen ? kSectionEndMarker : kPlainEndMarker);
  return text.CopyTo(output) ? 1 : 0;
}

}  // namespace dvr::devconfig
