/*
 * Sets up the cursor over a reply and judges its status lines before the value lines are read.
 */
#include "devconfig/reply_lines.h"

#include "devconfig/parse_trace.h"
#include "devconfig/value_readings.h"

namespace dvr::devconfig {

ReplyLines::ReplyLines(const char* reply, int32_t length) {
  if (reply == nullptr || length <= 0) return;
  position_ = reply;
  end_ = reply + length;
}

int32_t ReadStatusLines(ReplyLines& lines) {
  const std::optional<std::string_view> status = lines.Next();
  if (!status) return 0;
  // Next drops empty lines, so index 0 exists. A first line of "05" also takes this path.
  if ((*status)[0] != '0') return ReadDecimal(*status).value_or(0);
  const std::optional<std::string_view> confirmation = lines.Next();
  if (!confirmation || !BeginsWithWord(*confirmation, "OK")) {
    TraceParse(TraceText::kConfigLine, TracePlace::kStatusNotOk);
    return 0;
  }
  return 1;
}

}  // namespace dvr::devconfig
