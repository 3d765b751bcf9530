// Sends one configuration request through the live engine's HttpGet on a
// slot and hands the reply to the reply parser.
#pragma once

#include <cstdint>
#include <string>

#include "live_engine.h"

namespace dvr::devconfig {

// What becomes of the reply of a request that HttpGet answered.
enum class ReplyUse { Parse, Ignore };

enum class RequestOutcome { HttpFailed, ReplyRejected, Succeeded };

// Calls HttpGet(slot, credentials, url) with a zero-filled reply buffer of
// reply_limit bytes and, for ReplyUse::Parse, parses the reply into record
// (null for the status only) with clear_flag. HttpFailed when HttpGet did
// not return 1 (and when there is no engine: nothing is sent then),
// ReplyRejected for a parse result of 0 or less.
RequestOutcome SendConfigRequest(LiveEngine* engine, uint8_t slot, const std::string& credentials, const std::string& url,
                                 int32_t reply_limit, void* record, int32_t clear_flag, ReplyUse use);

// True for RequestOutcome::Succeeded.
bool SendAndAccept(LiveEngine* engine, uint8_t slot, const std::string& credentials, const std::string& url,
                   int32_t reply_limit, void* record, int32_t clear_flag, ReplyUse use);

}  // namespace dvr::devconfig
