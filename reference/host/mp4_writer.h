// An MP4 file written with libavformat from compressed frames as they were
// recorded: one picture stream (MJPEG or H.264 annex B access units) and, if
// asked, one mu-law sound stream. The file is written under path + ".part"
// and takes its name only in Finish; a writer destroyed before then removes
// it. Not thread-safe: one owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace dvr::host {

struct PictureFormat {
  uint8_t coding = 0;  // kmx::FrameCoding: kCodingMjpeg or kCodingH264
  int width = 0;
  int height = 0;
  // H.264: the SPS and PPS as annex B NAL units; empty for MJPEG.
  std::vector<unsigned char> parameter_sets;
};

// The SPS and PPS NAL units of an H.264 annex B access unit (FFmpeg's
// extract_extradata filter); empty when it has none.
std::vector<unsigned char> H264ParameterSets(const std::vector<unsigned char>& access_unit);

class Mp4Writer {
 public:
  Mp4Writer() = default;
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // Creates the file and writes its header; false with *error set.
  bool Open(const std::string& path, const PictureFormat& pictures, bool sound, std::string* error);
  // A picture at pts milliseconds, lasting duration milliseconds (the
  // length of the last picture is what the file's duration ends with).
  bool WritePicture(const std::vector<unsigned char>& payload, int64_t pts, int64_t duration, bool key);
  // Mu-law samples starting at sample pts (8000 a second).
  bool WriteSound(const unsigned char* samples, std::size_t count, int64_t pts);
  // Writes the trailer, closes the file and gives it its name.
  bool Finish(std::string* error);

 private:
  bool Write(AVStream* stream, const unsigned char* data, std::size_t size, int64_t pts, int64_t duration,
             int time_base, bool key);
  void Close();

  std::string path_;
  std::string part_path_;
  AVFormatContext* context_ = nullptr;
  AVStream* pictures_ = nullptr;
  AVStream* sound_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace dvr::host
