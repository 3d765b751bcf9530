/*
 * Gives other threads access to a connection's address and callback pairs by copying them under
 * their locks, so callers never work on the shared fields themselves.
 */
#include "live/live_connection.h"

#include <utility>

#include "common/text.h"

namespace dvr::live {

LiveConnection::LiveConnection(std::shared_ptr<LiveState> owner) : state(std::move(owner)) {}

// The parameter is a reference to an array, so sizeof gives the full field size and not that of a
// pointer.
void LiveConnection::CopyAddress(char (&address)[DVR_ADDRESS_FIELD]) const {
  std::lock_guard lock(params_mutex);
  CopyText(address, sizeof address, login_params.address);
}

DvrFrameCallbackPair LiveConnection::ImageCallback() const {
  std::lock_guard lock(callback_mutex);
  return image_callback;
}

void LiveConnection::SetCallbacks(const DvrFrameCallbackPair* image, const DvrFrameCallbackPair* second) {
  std::lock_guard lock(callback_mutex);
  // A null pair leaves the stored one as it is, so either callback can be replaced alone.
  if (image != nullptr) image_callback = *image;
  if (second != nullptr) second_callback = *second;
}

}  // namespace dvr::live
