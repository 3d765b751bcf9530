// Reads the parts of a multipart/x-mixed-replace MJPEG body.
#pragma once

#include <string>
#include <vector>

namespace dvr::devsim::test {

struct MjpegPart {
  std::string device_time;  // X-Device-Time
  std::string jpeg;
};

// The complete parts at the front of body, each checked for the boundary
// line, Content-Type image/jpeg and a Content-Length that the bytes match;
// stops at the first incomplete part. ok is false on a malformed part.
std::vector<MjpegPart> ParseMjpeg(const std::string& body, const std::string& boundary, bool* ok);

// Width and height of a JPEG, decoding it whole with TurboJPEG; false when it does not decode.
bool DecodeJpeg(const std::string& jpeg, int* width, int* height);

}  // namespace dvr::devsim::test
