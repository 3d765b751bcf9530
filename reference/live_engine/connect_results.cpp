/*
 * Translates two kinds of failure into the ConnectResult codes that Connect and Start return: an
 * HTTP status other than 2xx and an FFmpeg error from opening a stream. Both functions are plain
 * mappings without state, and neither returns kConnected, so they are for failures alone.
 */
#include "reference/live_engine/connect_results.h"

extern "C" {
#include <libavutil/error.h>
}

namespace dvr::live_engine {

namespace {

constexpr long kUnauthorized = 401;
constexpr long kForbidden = 403;
constexpr long kMissing = 404;
constexpr long kFirstServerError = 500;

}  // namespace

ConnectResult ResultOfHttpStatus(long status) {
  if (status == kUnauthorized || status == kForbidden) return kLoginRefused;
  if (status == kMissing) return kNotFound;
  if (status >= kFirstServerError) return kDeviceFailed;
  // What is left, such as 302 or 400, is an answer, but not one a device of this kind gives.
  return kNotADevice;
}

ConnectResult ResultOfStreamError(int error) {
  switch (error) {
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
      return kLoginRefused;
    case AVERROR_HTTP_NOT_FOUND:
      return kNotFound;
    case AVERROR_HTTP_SERVER_ERROR:
      return kDeviceFailed;
    case AVERROR_HTTP_BAD_REQUEST:
    case AVERROR_HTTP_OTHER_4XX:
    case AVERROR_INVALIDDATA:
    case AVERROR_EOF:  // FFmpeg's HTTP client reading a reply that is not HTTP
    case AVERROR_PROTOCOL_NOT_FOUND:
    case AVERROR_STREAM_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
      return kNotADevice;
    default:
      return kDeviceUnreachable;  // no connection, a time-out, a transfer broken off
  }
}

}  // namespace dvr::live_engine
