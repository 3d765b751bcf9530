/*
 * Fetches a reply into a temporary buffer and passes it on for parsing, telling a failed transfer
 * from a rejected reply; SendAndAccept reduces that to a bool.
 */
#include "devconfig/request_sender.h"

#include <vector>

#include "devconfig/config_reply_parser.h"

namespace dvr::devconfig {

RequestOutcome SendConfigRequest(LiveEngine* engine, uint8_t slot, const std::string& credentials, const std::string& url,
                                 int32_t reply_limit, void* record, int32_t clear_flag, ReplyUse use) {
  // reply_limit must be positive before it is converted to the unsigned buffer size below.
  if (engine == nullptr || engine->ops == nullptr || engine->ops->HttpGet == nullptr || reply_limit <= 0) {
    return RequestOutcome::HttpFailed;
  }
  std::vector<char> reply(static_cast<std::size_t>(reply_limit), '\0');
  // Goes in as the buffer size and is overwritten with the reply length by HttpGet.
  int32_t length = reply_limit;
  if (engine->ops->HttpGet(engine, slot, credentials.c_str(), url.c_str(), reply.data(), &length) != 1) {
    return RequestOutcome::HttpFailed;
  }
  // Here success means just that HttpGet returned 1; the reply's content is not examined and
  // record stays untouched.
  if (use == ReplyUse::Ignore) return RequestOutcome::Succeeded;
  // The engine reports what it wrote; never read beyond the buffer.
  if (length < 0 || length > reply_limit) length = reply_limit;
  return ParseConfigReply(url.c_str(), reply.data(), length, record, clear_flag) > 0 ? RequestOutcome::Succeeded
                                                                                     : RequestOutcome::ReplyRejected;
}

bool SendAndAccept(LiveEngine* engine, uint8_t slot, const std::string& credentials, const std::string& url,
                   int32_t reply_limit, void* record, int32_t clear_flag, ReplyUse use) {
  return SendConfigRequest(engine, slot, credentials, url, reply_limit, record, clear_flag, use) ==
         RequestOutcome::Succeeded;
}

}  // namespace dvr::devconfig
