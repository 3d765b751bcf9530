// A connection context for the request builder tests.
#pragma once

#include <cstring>
#include <string>

#include "devconfig/request_commands.h"
#include "devconfig/request_context.h"

namespace dvr::devconfig {

// Gives the builder tests one shared connection; this base spells out the address and port that
// TestContext sets, so the two must change together.
inline constexpr const char* kTestBase = "http://10.0.0.5:8080/cgi-bin/";

inline RequestContext TestContext(uint16_t device_type = 31, int32_t channel_count = 4) {
  RequestContext context;
  std::strcpy(context.address, "10.0.0.5");
  std::strcpy(context.user_name, "admin");
  std::strcpy(context.password, "secret");
  context.port = 8080;
  context.device_type = device_type;
  // The type is stored both in the context and in its block, and both copies must agree.
  context.block.device_type = device_type;
  context.block.channel_count = channel_count;
  return context;
}

// The URL BuildCommand makes, or "refused".
inline std::string BuildCommandUrl(int32_t type, const RequestContext& connection, const void* record) {
  const RequestText url = BuildCommand(type, connection, record);
  return url.refused() ? "refused" : url.url();
}

}  // namespace dvr::devconfig
