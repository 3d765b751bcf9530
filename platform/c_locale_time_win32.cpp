// The C runtime's _wcsftime_l with a "C" locale made for the call; the
// format and the text go through the ANSI code page, the one the libraries'
// texts are in.
#include "platform/windows_api.h"
#include "platform/c_locale_time.h"

#include <locale.h>
#include <wchar.h>

#include <climits>
#include <vector>

namespace platform {
namespace {

// The text in UTF-16, NUL included; empty when it cannot be converted.
std::vector<wchar_t> Widen(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return {};
  std::vector<wchar_t> wide(static_cast<std::size_t>(length));
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length) != length) return {};
  return wide;
}

}  // namespace

std::size_t FormatTimeInCLocale(char* buffer, std::size_t capacity, const char* format, const std::tm& parts) {
  if (buffer == nullptr || capacity == 0 || capacity > INT_MAX) return 0;
  const std::vector<wchar_t> wide_format = Widen(format);
  if (wide_format.empty()) return 0;
  const _locale_t c_locale = _create_locale(LC_ALL, "C");
  if (c_locale == nullptr) return 0;
  // A text of capacity - 1 characters needs at most as many UTF-16 units.
  std::vector<wchar_t> wide(capacity);
  const std::size_t units = _wcsftime_l(wide.data(), wide.size(), wide_format.data(), &parts, c_locale);
  _free_locale(c_locale);
  if (units == 0) return 0;
  const int written = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(units), buffer,
                                          static_cast<int>(capacity - 1), nullptr, nullptr);
  if (written <= 0) return 0;
  buffer[written] = '\0';
  return static_cast<std::size_t>(written);
}

}  // namespace platform
