// Fuzzes the reading of recordings: the frame records of a ".kmx" file read
// in place (with the search for the next frame after damage), and the
// playback engine's cursor over the file and its index, forward and back.
// Input: two bytes giving the length of the index part, the index, then the
// recording.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "reference/capturist/frame_reader.h"
#include "reference/capturist/kmx_format.h"
#include "reference/playback_engine/recording_cursor.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;
using dvr::fuzz::ScratchFolder;

// More frames than any input of the fuzzer's size limit holds.
constexpr int kStepLimit = 1 << 16;

// Truncating matters because every input reuses the same two paths: a shorter input would
// otherwise keep the tail of a longer earlier one.
void WriteBytes(const std::string& path, const uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Check(out.good());
}

// Walks the frames from just past the recording header, each step starting where the last frame
// ended or where the search after damage landed. A recording no longer than its header is not read
// at all.
void ReadInPlace(const uint8_t* data, std::size_t size) {
  const dvr::kmx::MemoryByteSource source(data, size);
  uint64_t offset = dvr::kRecordingHeaderSize;
  for (int step = 0; step < kStepLimit && offset < size; ++step) {
    dvr::kmx::FrameAt frame;
    const dvr::kmx::FrameRead read = dvr::kmx::ReadFrameAt(source, offset, &frame);
    if (read == dvr::kmx::FrameRead::Damaged) {
      // Searching from offset + 1 keeps the walk moving: damage at 100 is searched from 101, so
      // the same bytes are not met again. A result equal to size means no further frame and ends
      // the loop; a smaller one must be readable as a frame.
      const uint64_t next = dvr::kmx::FindNextFrame(source, offset + 1);
      Check(next > offset && next <= size);
      if (next < size) Check(dvr::kmx::ReadFrameAt(source, next, &frame) == dvr::kmx::FrameRead::Frame);
      offset = next;
      continue;
    }
    if (read != dvr::kmx::FrameRead::Frame) break;
    Check(frame.End() <= size && frame.info.length <= dvr::kmx::kMaxFrameLength);
    unsigned char encoded[dvr::kmx::kFrameHeaderSize];
    // Round trip: encoding the parsed header and decoding it again must give the same length, kind
    // and time stamp.
    dvr::kmx::EncodeFrameHeader(frame.info, encoded);
    dvr::kmx::FrameInfo again;
    Check(dvr::kmx::DecodeFrameHeader(encoded, &again));
    Check(again.length == frame.info.length && again.kind == frame.info.kind && again.time_stamp == frame.info.time_stamp);
    std::vector<unsigned char> payload;
    Check(dvr::kmx::ReadPayload(source, frame, &payload));
    offset = frame.End();
  }
}

// The folder is static, so one serves all inputs of the process. Open is given only the
// recording's path; the index is written beside it under the same stem. Open must succeed whatever
// the two files hold, even when both are empty.
void ReadWithCursor(const uint8_t* index, std::size_t index_size, const uint8_t* data, std::size_t size) {
  static const ScratchFolder folder("kmx-frame-reader-fuzz");
  const std::string path = folder.File("input.kmx");
  WriteBytes(path, data, size);
  WriteBytes(folder.File("input.idx"), index, index_size);
  dvr::engine::RecordingCursor cursor;
  Check(cursor.Open(path, 0, 0));
  dvr::engine::CursorFrame frame;
  uint64_t last = 0;
  int frames = 0;
  for (; frames < kStepLimit && cursor.Next(&frame) == dvr::engine::CursorStep::Frame; ++frames) {
    // Frames may leave gaps between them but must not overlap or go back.
    Check(frame.frame.offset >= last && frame.frame.End() <= size);
    Check(frame.payload.size() == frame.frame.info.length);
    Check(cursor.Progress() >= 0 && cursor.Progress() <= 100);
    last = frame.frame.End();
  }
  cursor.Rewind();
  int back = 0;
  // The largest value lets the first frame pass at any offset; after it, offsets must strictly
  // fall.
  uint64_t previous = UINT64_MAX;
  for (; back < kStepLimit && cursor.Previous(&frame) == dvr::engine::CursorStep::Frame; ++back) {
    Check(frame.frame.offset < previous && frame.frame.End() <= size);
    previous = frame.frame.offset;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The length is little-endian and cut to the bytes present: 05 01 asks for 261, but an input of
  // 100 bytes gives an index of 98 and an empty recording.
  const std::size_t index_size = std::min<std::size_t>(size - 2, static_cast<std::size_t>(data[0] | (data[1] << 8)));
  const uint8_t* index = data + 2;
  const uint8_t* recording = index + index_size;
  const std::size_t recording_size = size - 2 - index_size;
  ReadInPlace(recording, recording_size);
  ReadWithCursor(index, index_size, recording, recording_size);
  return 0;
}
