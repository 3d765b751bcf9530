/*
 * Copies a live connection's login values, connect block and picture size into a context that can
 * be read without holding the connection's locks.
 */
#include "devconfig/request_connection.h"

#include <mutex>

#include "common/text.h"

namespace dvr::devconfig {

RequestContext ContextOf(const live::LiveConnection& connection) {
  RequestContext context;
  {
    std::lock_guard lock(connection.params_mutex);
    const LoginParams& params = connection.login_params;
    CopyText(context.address, sizeof context.address, params.address);
    CopyText(context.user_name, sizeof context.user_name, params.user_name);
    CopyText(context.password, sizeof context.password, params.password);
    context.port = params.port;
    context.device_type = params.device_type;
  }
  {
    // The two locks are held in turn, never together, so the block may be newer than the login
    // values.
    std::lock_guard lock(connection.block_mutex);
    context.block = connection.connect_block;
  }
  context.picture_width = connection.picture_width.load();
  context.picture_height = connection.picture_height.load();
  return context;
}

}  // namespace dvr::devconfig
