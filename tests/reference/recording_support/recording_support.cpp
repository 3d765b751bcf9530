/*
 * Makes numbered test pictures and writes, feeds, finds and reads them back. BarOf ties a
 * picture's number to the column of its bright bar, so a test can decode a picture, run FindBar
 * and compare the columns. WriteRecording encodes such pictures as JPEG through AppendPicture,
 * WriteH264Recording draws the same bar for libx264, and both stamp frames with PictureTime.
 * ScanFrames walks the resulting file frame by frame, while KillAfterPictures ends a writing child
 * so that the file it leaves can be examined.
 */
#include "tests/reference/recording_support/recording_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <turbojpeg.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "live_records.h"
#include "reference/capturist/kmx_format.h"
#include "reference/capturist/recording_file_writer.h"

namespace dvr::test {
namespace {

constexpr int kJpegQuality = 80;
constexpr int kMilliseconds = 1000;
constexpr std::size_t kSoundBlockBytes = 320;  // 40 ms at 8000 samples a second

}  // namespace

// Needs number >= 0 and width > 0 to give a column from 0 to width - 1. At width 64, number 9
// gives 63 and number 10 wraps to 70 % 64 = 6. Columns repeat after 64 numbers there, so the bar
// alone does not tell picture 0 from picture 64.
int BarOf(int number, int width) { return (number * 7) % width; }

// Rows must be packed, width * 4 bytes each with no padding. The limit of 200 leaves room for
// coding losses below the bar's 250. At height 48 the row read is 24, where MakeJpeg's background
// green is 24 * 5 = 120, so the background stays under the limit whatever its red and blue.
int FindBar(const void* pixels, int width, int height) {
  constexpr int kBytesPerPixel = 4;
  constexpr int kBright = 200;
  const auto* bytes = static_cast<const unsigned char*>(pixels);
  const int row = height / 2;
  for (int x = 0; x < width; ++x) {
    const unsigned char* pixel = bytes + (static_cast<std::ptrdiff_t>(row) * width + x) * kBytesPerPixel;
    if (pixel[0] > kBright && pixel[1] > kBright && pixel[2] > kBright) return x;
  }
  return -1;
}

std::vector<unsigned char> MakeJpeg(int width, int height, int number) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 3));
  const int bar = BarOf(number, width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &pixels[static_cast<std::size_t>((y * width + x) * 3)];
      // A bar near the right edge is cut off, not wrapped: at width 64 and bar 63 it is one column
      // wide.
      const bool on_bar = x >= bar && x < bar + 8;
      pixel[0] = static_cast<unsigned char>(on_bar ? 250 : (x * 3 + number) & 0xFF);
      pixel[1] = static_cast<unsigned char>(on_bar ? 250 : (y * 5) & 0xFF);
      // Blue, like red, also depends on number, so pictures whose bars coincide still differ: at
      // width 64, numbers 0 and 64 share column 0 but have blue 0 and 832 & 0xFF = 64.
      pixel[2] = static_cast<unsigned char>(on_bar ? 250 : (number * 13) & 0xFF);
    }
  }
  tjhandle compressor = tjInitCompress();
  if (compressor == nullptr) throw std::runtime_error("tjInitCompress failed");
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // The null jpeg pointer makes TurboJPEG allocate the output, which is why tjFree must release
  // it; the pitch of 0 means packed rows.
  const int result = tjCompress2(compressor, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                                 kJpegQuality, 0);
  std::vector<unsigned char> out;
  if (result == 0) out.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(compressor);
  // An empty result stands for failure, and is tested only after the buffer and the compressor are
  // released, so that this throw leaks neither.
  if (out.empty()) throw std::runtime_error("tjCompress2 failed");
  return out;
}

// Going through a millisecond count carries over minutes, days and months without field
// arithmetic.
SYSTEMTIME TimeAfter(const SYSTEMTIME& start, int64_t milliseconds) {
  return kmx::TimeOfMilliseconds(kmx::MillisecondsOf(start) + milliseconds);
}

// The function pointers are looked up in module_, so calls through them need it to stay loaded.
CapturistModule::CapturistModule() : module_(DVR_REFERENCE_CAPTURIST_PATH) {
  module_.Require(&initial, "Initial");
  module_.Require(&get_bits, "Get_BitsImage_Handle");
  module_.Require(&is_recording, "IsRecording");
  module_.Require(&update_title, "UpdateTitle");
  module_.Require(&get_file_name, "GetFileName");
  module_.Require(&setup, "CapturistSetup");
  module_.Require(&start, "CapturistStartRecording");
  module_.Require(&stop, "CapturistStopRecording");
  module_.Require(&stop_all, "CapturistStopAll");
}

// The coding is MJPEG whatever kind says, and fields not set here go out as zero. The header and
// extra live on this stack frame, so their pointers are good only during the call.
int CapturistModule::Feed(int slot, const std::vector<unsigned char>& data, uint8_t kind, const SYSTEMTIME& time,
                          uint32_t time_stamp, uint16_t width, uint16_t height) const {
  BitsHeader header{};
  header.value_4 = static_cast<uint32_t>(data.size());
  header.value_32 = width;
  header.value_34 = height;
  header.value_128 = time_stamp;
  header.kind = kind;
  BitsExtra extra{};
  extra.byte_16 = kmx::kCodingMjpeg;
  extra.byte_20 = 1;
  extra.frame_time = time;
  return get_bits(slot, data.data(), &header, &extra);
}

// The extension includes its dot, as in ".idx", and sub-folders are not entered. Directory order
// is unspecified, hence the sort, which compares text: "a10" comes before "a2".
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& extension) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == extension) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Multiplying before dividing keeps rounding from adding up: at 3 pictures a second, numbers 1, 2
// and 3 fall at 333, 666 and 1000 ms. The rate must not be 0.
SYSTEMTIME PictureTime(const SyntheticRecording& recording, int number) {
  return TimeAfter(recording.start, static_cast<int64_t>(number) * kMilliseconds / recording.frames_per_second);
}

bool AppendPicture(kmx::RecordingFileWriter& writer, const SyntheticRecording& recording, int number) {
  const std::vector<unsigned char> jpeg = MakeJpeg(recording.width, recording.height, number);
  kmx::FrameInfo frame;
  frame.length = static_cast<uint32_t>(jpeg.size());
  frame.kind = kmx::kKeyPicture;
  frame.coding = kmx::kCodingMjpeg;
  frame.device_channel = 1;
  frame.width = static_cast<uint16_t>(recording.width);
  frame.height = static_cast<uint16_t>(recording.height);
  frame.time = PictureTime(recording, number);
  // Counts milliseconds from the recording's start: picture 7 at 5 a second gets 1400.
  frame.time_stamp = static_cast<uint32_t>(kmx::MillisecondsOf(frame.time) - kmx::MillisecondsOf(recording.start));
  return writer.Append(frame, jpeg.data());
}

void WriteRecording(const SyntheticRecording& recording) {
  kmx::RecordingFileWriter writer;
  kmx::RecordingSummary summary;
  summary.slot = 1;
  summary.record_event = 1;
  if (!writer.Create(recording.path, summary)) throw std::runtime_error("cannot create " + recording.path);
  // Mu-law 0x00 is the loudest negative sample, -32124.
  const std::vector<unsigned char> sound(kSoundBlockBytes, 0x00);
  const int pictures = recording.seconds * recording.frames_per_second;
  for (int i = 0; i < pictures; ++i) {
    if (!AppendPicture(writer, recording, i)) throw std::runtime_error("cannot append");
    if (!recording.sound) continue;
    kmx::FrameInfo block;
    // Sound shares the time of the picture just written. At 5 pictures a second each 40 ms block
    // covers only part of the 200 ms step.
    block.time = PictureTime(recording, i);
    block.device_channel = 1;
    block.kind = kmx::kSound;
    block.coding = kmx::kCodingMuLaw;
    block.length = static_cast<uint32_t>(sound.size());
    if (!writer.Append(block, sound.data())) throw std::runtime_error("cannot append sound");
  }
  writer.Finish();
}

// Also returns false when the encoder does not open; a file that cannot be created or appended to
// throws instead.
bool WriteH264Recording(const SyntheticRecording& recording, int key_interval) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) return false;
  av_log_set_level(AV_LOG_ERROR);  // libx264 reports its statistics otherwise
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = recording.width;
  context->height = recording.height;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one picture, so a packet's pts is the picture number that PictureTime expects.
  context->time_base = AVRational{1, recording.frames_per_second};
  context->gop_size = key_interval;
  context->max_b_frames = 0;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "ultrafast", 0);
  av_dict_set(&options, "tune", "zerolatency", 0);
  // Equal limits and no scene cuts fix the key pictures: an interval of 5 puts them at 0, 5, 10
  // and so on.
  av_dict_set(&options, "x264-params", ("keyint=" + std::to_string(key_interval) + ":min-keyint=" +
                                        std::to_string(key_interval) + ":scenecut=0").c_str(), 0);
  const int opened = avcodec_open2(context, codec, &options);
  // avcodec_open2 leaves options it did not use in the dictionary, so it is freed on both
  // outcomes.
  av_dict_free(&options);
  if (opened < 0) {
    avcodec_free_context(&context);
    return false;
  }
  kmx::RecordingFileWriter writer;
  if (!writer.Create(recording.path, {})) throw std::runtime_error("cannot create " + recording.path);
  AVFrame* picture = av_frame_alloc();
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = recording.width;
  picture->height = recording.height;
  av_frame_get_buffer(picture, 0);
  AVPacket* packet = av_packet_alloc();
  const auto write_packets = [&] {
    // Stops when the encoder wants another picture or, after the flush, has no more packets.
    while (avcodec_receive_packet(context, packet) == 0) {
      kmx::FrameInfo frame;
      frame.length = static_cast<uint32_t>(packet->size);
      frame.kind = (packet->flags & AV_PKT_FLAG_KEY) != 0 ? kmx::kKeyPicture : kmx::kPicture;
      frame.coding = kmx::kCodingH264;
      frame.width = static_cast<uint16_t>(recording.width);
      frame.height = static_cast<uint16_t>(recording.height);
      frame.time = PictureTime(recording, static_cast<int>(packet->pts));
      if (!writer.Append(frame, packet->data)) throw std::runtime_error("cannot append");
      av_packet_unref(packet);
    }
  };
  const int pictures = recording.seconds * recording.frames_per_second;
  for (int i = 0; i < pictures; ++i) {
    // The encoder may still hold the previous picture's buffer; this gives the frame its own
    // before drawing.
    av_frame_make_writable(picture);
    for (int y = 0; y < recording.height; ++y) {
      for (int x = 0; x < recording.width; ++x) {
        const bool on_bar = x >= BarOf(i, recording.width) && x < BarOf(i, recording.width) + 8;
        // Rows are linesize apart, which may exceed the width. Luma 235 is white in limited range
        // and 40 is dark, well under FindBar's limit once decoded.
        picture->data[0][y * picture->linesize[0] + x] = static_cast<uint8_t>(on_bar ? 235 : 40);
      }
    }
    for (int plane = 1; plane < 3; ++plane) {
      for (int y = 0; y < recording.height / 2; ++y) {
        // Chroma planes are half size each way, and 128 is neutral, so the picture is grey.
        std::memset(picture->data[plane] + y * picture->linesize[plane], 128, static_cast<std::size_t>(recording.width / 2));
      }
    }
    picture->pts = i;
    avcodec_send_frame(context, picture);
    write_packets();
  }
  // A null frame starts the flush; packets still held come out in the next call, which must
  // precede Finish.
  avcodec_send_frame(context, nullptr);
  write_packets();
  writer.Finish();
  av_packet_free(&packet);
  av_frame_free(&picture);
  avcodec_free_context(&context);
  return true;
}

// If the file does not open, the result is empty and neither output is written.
std::vector<ScannedFrame> ScanFrames(const std::string& path, uint64_t* stopped_at, kmx::FrameRead* stop_reason) {
  std::vector<ScannedFrame> frames;
  kmx::FileByteSource source;
  if (!source.Open(path)) return frames;
  uint64_t offset = kRecordingHeaderSize;
  kmx::FrameRead read = kmx::FrameRead::End;
  for (;;) {
    ScannedFrame scanned;
    read = kmx::ReadFrameAt(source, offset, &scanned.frame);
    // A frame whose payload cannot be read also ends the scan, and then the stop reason stays
    // FrameRead::Frame. The offset moves only past whole frames, so it ends at the start of the
    // one that failed.
    if (read != kmx::FrameRead::Frame || !kmx::ReadPayload(source, scanned.frame, &scanned.payload)) break;
    offset = scanned.frame.End();
    frames.push_back(std::move(scanned));
  }
  if (stopped_at != nullptr) *stopped_at = offset;
  if (stop_reason != nullptr) *stop_reason = read;
  return frames;
}

void KillAfterPictures(pid_t child, int ticks[2], int goes[2], int pictures) {
  // With the parent's copy of the write end closed, the read below returns 0 if the child dies
  // early, instead of waiting forever.
  close(ticks[1]);
  close(goes[0]);
  for (int i = 0; i < pictures; ++i) {
    char byte = 0;
    // Each tick is answered by one go: with pictures = 3, the third go releases the child into its
    // fourth picture.
    if (read(ticks[0], &byte, 1) != 1 || write(goes[1], &byte, 1) != 1) break;
  }
  kill(child, SIGKILL);
  // Reaps the child, so once this returns it can write nothing more to the recording.
  waitpid(child, nullptr, 0);
  close(ticks[0]);
  close(goes[1]);
}

}  // namespace dvr::test
