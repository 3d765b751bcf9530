// HTTP Basic and Digest authentication against a device's user list, and
// the access level each request path needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reference/devsim/device_core.h"
#include "reference/devsim/http_server.h"

namespace dvr::devsim {

inline constexpr const char* kRefusalBody = "401 Unauthorized\n";
inline constexpr const char* kForbiddenBody = "403 Forbidden\n";

struct AuthOutcome {
  std::optional<Caller> caller;  // set when the credentials are right
  std::string user;              // the user name the request gave, if any
};

// Checks the request's credentials. When they are missing or wrong, answers
// the request with 401 and the scheme's challenge (a stale Digest nonce is
// challenged again with stale=true) and returns no caller.
AuthOutcome Authenticate(HttpExchange& exchange, AuthScheme scheme, const std::string& realm,
                         const std::vector<DeviceUser>& users);

// The weakest level a path accepts: /cgi-bin/supervisor/ Supervisor,
// /cgi-bin/user/ User, anything else Guest.
UserLevel RequiredLevel(std::string_view path);
bool LevelAllows(UserLevel caller, UserLevel required);

}  // namespace dvr::devsim
