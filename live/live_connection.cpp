#include "live/live_connection.h"

#include <utility>

#include "common/text.h"

namespace dvr::live {

LiveConnection::LiveConnection(std::shared_ptr<LiveState> owner) : state(std::move(owner)) {}

void LiveConnection::CopyAddress(char (&address)[DVR_ADDRESS_FIELD]) const {
  std::lock_guard lock(params_mutex);
  CopyText(address, sizeof address, login_params.address);
}

}  // namespace dvr::live
