/*
 * Builds the status-first reply texts and reads numbers and hexadecimal digits, reporting bad
 * input as nullopt or -1.
 */
#include "reference/devsim/reply_grammar.h"

#include <charconv>

namespace dvr::devsim {

std::string OkReply(std::string_view lines) {
  std::string out = "0\nOK\n";
  out += lines;
  return out;
}

std::string ErrorReply(int status, std::string_view reason) {
  std::string out = std::to_string(status);
  out += "\nERROR: ";
  out += reason;
  out += '\n';
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int> ParseInt(std::string_view text) {
  // std::from_chars takes a leading minus but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping short of the end refuses "12a"; a number too large for int sets the error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace dvr::devsim
