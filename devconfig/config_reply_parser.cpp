// The parser's entry point: dispatch by URL to one of the two readers.
#include "devconfig/config_reply_parser.h"

#include <cstring>

#include "devconfig/url_parts.h"

namespace dvr::devconfig {

int32_t ConfigReplyParser::Parse(const char* url, const char* reply, int32_t length, void* record, int32_t clear_flag) {
  if (url == nullptr) return 0;
  const std::optional<UrlTarget> target = ReadUrlTarget(url);
  if (!target) return 0;
  if (target->cgi == kConfigCgi) return PasringConfigCgiToRec(target->category, reply, length, record, clear_flag);
  ptz_information_kind_ = target->ptz_kind;
  return PasringOtherCgiToRec(target->cgi, reply, length, record, clear_flag);
}

int32_t ParseConfigReply(const char* url, const char* reply, int32_t length, void* record, int32_t clear_flag) {
  try {
    ConfigReplyParser parser;
    return parser.Parse(url, reply, length, record, clear_flag);
  } catch (...) {
    return 0;  // only the one-time building of the key tables can throw (out of memory)
  }
}

}  // namespace dvr::devconfig
