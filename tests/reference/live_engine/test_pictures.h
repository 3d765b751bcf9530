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

// The JPEG with the picture size in its frame header changed to width x
// height (the coded data stays that of the original picture): what a
// decoder learns from the header before it allocates anything.
std::vector<uint8_t> WithHeaderSize(std::vector<uint8_t> jpeg, int width, int height);

// A valid grey JPEG of width x height (multiples of 32 and 8) that stays
// small however large the picture: about 6 bits a 8 x 8 block (16000 x 16000
// in 3 MB), so that a test can send a picture that is huge only decoded.
std::vector<uint8_t> LargeGreyJpeg(int width, int height);

// The process's peak resident memory so far, in KiB.
long PeakResidentKiB();

// One part of a multipart/x-mixed-replace stream with boundary, carrying the
// picture, its Content-Length and, when device_time is not empty, X-Device-Time.
std::string MjpegPart(const std::string& boundary, const std::vector<uint8_t>& jpeg, const std::string& device_time);

}  // namespace dvr::test
