// What ffprobe and ffmpeg, which we did not write, make of a media file.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dvr::test {

// ffprobe's streams and format of path, every picture decoded to count them
// ("-count_frames"); a discarded value when ffprobe fails.
nlohmann::json ProbeMedia(const std::string& path);
// The presentation times (seconds) of the packets of the stream ffprobe
// selects with selector ("v:0", "a:0").
std::vector<double> PacketTimes(const std::string& path, const std::string& selector);
// Picture number (from 0) of path as ffmpeg decodes it, in 4-byte (B, G, R,
// A) pixels; empty when ffmpeg fails.
std::string DecodedPicture(const std::string& path, int number);
// ffmpeg decoding every stream of path to nothing: what it wrote to stderr
// at level "error", and its exit status (-1 when it did not exit).
struct DecodeRun {
  int exit_status = -1;
  std::string errors;
};
DecodeRun DecodeWithFfmpeg(const std::string& path);

}  // namespace dvr::test
