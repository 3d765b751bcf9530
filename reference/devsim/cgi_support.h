// What the CGI handlers share: replies in the device's grammar and reading
// the request's arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reference/devsim/device_core.h"
#include "reference/devsim/reply_grammar.h"

namespace dvr::devsim {

// 200 with "0\nOK\n" and the lines.
void ReplyOk(HttpExchange& exchange, std::string_view lines = {});
// 200 with the status line and the reason: the device's refusal in its own grammar.
void ReplyError(HttpExchange& exchange, int status, std::string_view reason);

std::optional<int> IntArgument(const HttpRequest& request, std::string_view name);
bool HasArgument(const HttpRequest& request, std::string_view name);

// "SUPERVISOR", "POWER USER", "USER", "GUEST"
std::string_view LevelWord(UserLevel level);
std::optional<UserLevel> LevelFromWord(std::string_view word);
bool IsLifetimeWord(std::string_view word);

}  // namespace dvr::devsim
