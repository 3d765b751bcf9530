// The request context of a live connection.
#pragma once

#include "devconfig/request_context.h"
#include "live/live_connection.h"

namespace dvr::devconfig {

// Copies what the request builders read from connection (any thread).
RequestContext ContextOf(const live::LiveConnection& connection);

}  // namespace dvr::devconfig
