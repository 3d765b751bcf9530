/*
 * Builds and checks URL text. Two public encoders share one loop and differ only in the bytes they
 * keep: one encodes a single value, the other repairs a whole URL. Template expansion makes one
 * pass from left to right and takes its values from a table of placeholders.
 */
#include "reference/live_engine/url_template.h"

#include <array>
#include <cctype>

namespace dvr::live_engine {
namespace {

bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// The name includes its braces, so its length is exactly the text that a match consumes.
struct Placeholder {
  std::string_view name;
  std::string (*value)(const StreamTarget&);
};

// User and password are encoded so that their own delimiters can't end the user part early: "a@b"
// becomes "a%40b". The address goes in as it stands.
constexpr std::array<Placeholder, 5> kPlaceholders{{
    {"{address}", [](const StreamTarget& t) { return t.address; }},
    {"{port}", [](const StreamTarget& t) { return std::to_string(t.port); }},
    {"{channel}", [](const StreamTarget& t) { return std::to_string(t.channel); }},
    {"{user}", [](const StreamTarget& t) { return PercentEncode(t.user); }},
    {"{password}", [](const StreamTarget& t) { return PercentEncode(t.password); }},
}};

// Bytes that can never stand in a URL as they are (RFC 3986): blanks,
// controls, bytes above 0x7E and the few printable ones outside every
// character class of the grammar.
bool MayStandInUrl(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  for (const char excluded : std::string_view("\"<>\\^`{|}")) {
    if (c == static_cast<unsigned char>(excluded)) return false;
  }
  return true;
}

template <typename Keep>
std::string EncodeExcept(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char ch : text) {
    // Without the cast a byte above 0x7F could be negative and index outside kHex. A blank, 0x20,
    // becomes "%20".
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      encoded.push_back(ch);
      continue;
    }
    encoded.push_back('%');
    encoded.push_back(kHex[c >> 4]);
    encoded.push_back(kHex[c & 0x0F]);
  }
  return encoded;
}

}  // namespace

// Encodes '%' as well, so it must be applied just once to a value: a second pass turns "%20" into
// "%2520".
std::string PercentEncode(std::string_view text) { return EncodeExcept(text, IsUnreserved); }

std::string EncodeBytesOutsideUrls(std::string_view url) { return EncodeExcept(url, MayStandInUrl); }

std::string ExpandUrlTemplate(std::string_view url_template, const StreamTarget& target) {
  std::string url;
  std::size_t at = 0;
  while (at < url_template.size()) {
    bool replaced = false;
    if (url_template[at] == '{') {
      for (const Placeholder& placeholder : kPlaceholders) {
        // substr shortens itself at the end of the template, so a cut-off name simply doesn't
        // match. Inserted values are not scanned again for placeholders.
        if (url_template.substr(at, placeholder.name.size()) != placeholder.name) continue;
        url += placeholder.value(target);
        at += placeholder.name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) url.push_back(url_template[at++]);
  }
  return url;
}

// Checks characters only and looks nothing up. A colon is refused outside brackets, where it would
// begin a port.
bool IsPlainHostAddress(std::string_view address) {
  if (address.empty()) return false;
  if (address.front() == '[') {
    // Three characters is the least that leaves something between the brackets, so "[]" is
    // refused.
    if (address.size() < 3 || address.back() != ']') return false;
    for (const char ch : address.substr(1, address.size() - 2)) {
      if (!std::isxdigit(static_cast<unsigned char>(ch)) && ch != ':' && ch != '.') return false;
    }
    return true;
  }
  for (const char ch : address) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') return false;
  }
  return true;
}

std::string DeviceRoot(const StreamTarget& target) {
  return "http://" + target.address + ":" + std::to_string(target.port);
}

}  // namespace dvr::live_engine
