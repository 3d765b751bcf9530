// The requests of GetDeviceConfig: the URL, the credentials, the reply limit
// and the clear flag of every query type.
#pragma once

#include <cstdint>
#include <string>

#include "devconfig/request_context.h"
#include "devconfig/request_text.h"

namespace dvr::devconfig {

// Query types whose target is a RemoteTarget instead of the connection.
constexpr bool IsRemoteTargetQuery(int32_t type) { return type == 19 || type == 20 || type == 25; }

// The second step of the user list query.
inline constexpr int32_t kUserListQuery = 12;
inline constexpr const char* kUserListSecondPath = "supervisor/PwdGrp.cgi?action=list";

struct QueryRequest {
  RequestText url;
  std::string credentials;  // "user:password"; never traced
  int32_t reply_limit = 0;
  int32_t clear_flag = 1;
};

// Builds the request of query type. connection is the slot's connection
// (may be null for the remote-target types); target is the RemoteTarget of
// types 19, 20 and 25, the sequence number of type 24, else not read.
// Returns false, building nothing usable, for an unknown type, a missing
// connection or target, or a refused URL.
bool BuildQuery(int32_t type, const RequestContext* connection, const void* target, QueryRequest& query);

}  // namespace dvr::devconfig
