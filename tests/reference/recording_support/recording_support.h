// What the tests of the companion library and the playback engine share:
// JPEG pictures made with TurboJPEG, frame times, the companion library
// loaded as a host loads it, recordings written directly, and a look at the
// frames of a recording.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dvr_types.h"
#include "reference/capturist/capturist_control.h"
#include "reference/capturist/frame_reader.h"
#include "reference/capturist/recording_file_writer.h"
#include "tests/support/loaded_module.h"

namespace dvr::test {

// A width × height JPEG whose picture depends on number (a bar moves with
// it), so that pictures of different numbers differ.
std::vector<unsigned char> MakeJpeg(int width, int height, int number);
// The column where the bright bar of MakeJpeg(width, .., number) starts.
int BarOf(int number, int width);
// The first column of the middle row of 4-byte (B, G, R, A) pixels that is
// bright in all three colours, as the bar decodes; -1 when none is.
int FindBar(const void* pixels, int width, int height);
// The time milliseconds after start.
SYSTEMTIME TimeAfter(const SYSTEMTIME& start, int64_t milliseconds);

// libCapturist.so from the build, loaded by absolute path.
class CapturistModule {
 public:
  CapturistModule();
  void* handle() const { return module_.handle(); }

  decltype(&Initial) initial = nullptr;
  decltype(&Get_BitsImage_Handle) get_bits = nullptr;
  decltype(&IsRecording) is_recording = nullptr;
  decltype(&UpdateTitle) update_title = nullptr;
  decltype(&GetFileName) get_file_name = nullptr;
  decltype(&CapturistSetup) setup = nullptr;
  decltype(&CapturistStartRecording) start = nullptr;
  decltype(&CapturistStopRecording) stop = nullptr;
  decltype(&CapturistStopAll) stop_all = nullptr;

  // Hands one frame to Get_BitsImage_Handle as the live library does;
  // returns its result.
  int Feed(int slot, const std::vector<unsigned char>& data, uint8_t kind, const SYSTEMTIME& time,
           uint32_t time_stamp, uint16_t width = 0, uint16_t height = 0) const;

 private:
  LoadedModule module_;
};

// The paths in folder that end with extension, sorted.
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& extension);

// Writes a recording of seconds × frames_per_second JPEG pictures of
// width × height from start (frame i is MakeJpeg(.., i)), and, when sound is
// set, one 40 ms block of mu-law sound after each picture. Returns the path.
struct SyntheticRecording {
  std::string path;
  SYSTEMTIME start{};
  int seconds = 3;
  int frames_per_second = 5;
  int width = 64;
  int height = 48;
  bool sound = false;
};
void WriteRecording(const SyntheticRecording& recording);
// Appends picture number of the recording (its JPEG, size and time) to writer.
bool AppendPicture(kmx::RecordingFileWriter& writer, const SyntheticRecording& recording, int number);
// Writes the recording's pictures as H.264 (libx264 through libavcodec, a
// key picture every key_interval pictures, no B pictures) instead of JPEG;
// false when libavcodec has no libx264 encoder.
bool WriteH264Recording(const SyntheticRecording& recording, int key_interval);
// The time of picture number i of the recording.
SYSTEMTIME PictureTime(const SyntheticRecording& recording, int number);

// Every whole frame of the recording at path, in file order, and the offset
// where reading stopped.
struct ScannedFrame {
  kmx::FrameAt frame;
  std::vector<unsigned char> payload;
};
std::vector<ScannedFrame> ScanFrames(const std::string& path, uint64_t* stopped_at = nullptr,
                                     kmx::FrameRead* stop_reason = nullptr);

// For a child that writes a picture, sends a byte on ticks and waits for a
// byte on goes: lets it write pictures pictures, then kills it (SIGKILL) right
// after the last go, so that the kill lands inside the next write or just
// after it; waits for the child and closes the pipes.
void KillAfterPictures(pid_t child, int ticks[2], int goes[2], int pictures);

}  // namespace dvr::test
