/*
 * Gives the CGI handlers their shared replies, argument reading and account words. Replies always
 * go out as HTTP 200, because the device's own status travels in the body. The word tables here
 * decide which levels and lifetimes are recognised.
 */
#include "reference/devsim/cgi_support.h"

#include <microhttpd.h>

namespace dvr::devsim {

namespace {

struct LevelName {
  std::string_view word;
  UserLevel level;
};
// Serves both directions, LevelWord and LevelFromWord. A level missing here would be sent as
// "GUEST".
constexpr LevelName kLevelNames[] = {{"SUPERVISOR", UserLevel::Supervisor},
                                     {"POWER USER", UserLevel::PowerUser},
                                     {"USER", UserLevel::User},
                                     {"GUEST", UserLevel::Guest}};
constexpr std::string_view kLifetimeWords[] = {"1 MIN", "5 MIN", "10 MIN", "1 HOUR", "1 DAY", "INFINITE"};

}  // namespace

void ReplyOk(HttpExchange& exchange, std::string_view lines) { exchange.ReplyText(MHD_HTTP_OK, OkReply(lines)); }

void ReplyError(HttpExchange& exchange, int status, std::string_view reason) {
  exchange.ReplyText(MHD_HTTP_OK, ErrorReply(status, reason));
}

std::optional<int> IntArgument(const HttpRequest& request, std::string_view name) {
  const auto text = request.Argument(name);
  // Empty for an absent argument and for one that is not a number; callers that must tell these
  // apart also ask HasArgument.
  return text ? ParseInt(*text) : std::nullopt;
}

bool HasArgument(const HttpRequest& request, std::string_view name) { return request.Argument(name).has_value(); }

std::string_view LevelWord(UserLevel level) {
  for (const LevelName& name : kLevelNames) {
    if (name.level == level) return name.word;
  }
  return "GUEST";
}

std::optional<UserLevel> LevelFromWord(std::string_view word) {
  for (const LevelName& name : kLevelNames) {
    // The match is exact, so "supervisor" in small letters is not found.
    if (name.word == word) return name.level;
  }
  return std::nullopt;
}

bool IsLifetimeWord(std::string_view word) {
  for (std::string_view lifetime : kLifetimeWords) {
    if (lifetime == word) return true;
  }
  return false;
}

}  // namespace dvr::devsim
