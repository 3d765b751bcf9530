// strftime_l with a "C" locale made for the call.
#include "platform/c_locale_time.h"

#include <locale.h>
#include <time.h>

namespace platform {

std::size_t FormatTimeInCLocale(char* buffer, std::size_t capacity, const char* format, const std::tm& parts) {
  const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_locale == static_cast<locale_t>(nullptr)) return 0;
  const std::size_t written = strftime_l(buffer, capacity, format, &parts, c_locale);
  freelocale(c_locale);
  return written;
}

}  // namespace platform
