// JPEG pictures for the tests, made with libjpeg-turbo, and the MJPEG
// framing a device sends them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dvr::test {

// A width x height JPEG, every pixel of the colour (blue, green, red).
std::vector<uint8_t> SolidJpeg(int width, int height, uint8_t blue, uint8_t green, uint8_t red);

// A width x height JPEG (4:2:0, the quality given) of a camera-like scene:
// gradients, edges and fine noise, so that decoding costs what a real
// picture costs.
std::vector<uint8_t> SceneJpeg(int width, int height, int quality);

// One part of a multipart/x-mixed-replace stream with boundary, carrying the
// picture, its Content-Length and, when device_time is not empty, X-Device-Time.
std::string MjpegPart(const std::string& boundary, const std::vector<uint8_t>& jpeg, const std::string& device_time);

}  // namespace dvr::test
