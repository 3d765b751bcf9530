// The device's reply texts: a status line ("0" success, a negative number a
// refusal), a second line ("OK" or the reason), then key=value lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dvr::devsim {

inline constexpr int kStatusBadRequest = -1;  // unknown action, argument or key
inline constexpr int kStatusRefused = -2;     // the request is understood but cannot be done

// "0\nOK\n" followed by lines (each already ending in "\n").
std::string OkReply(std::string_view lines = {});
// "<status>\nERROR: <reason>\n"
std::string ErrorReply(int status, std::string_view reason);

// The value of a hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

// A whole decimal number with an optional sign, nothing else.
std::optional<int> ParseInt(std::string_view text);

}  // namespace dvr::devsim
