/*
 * Classifies what starts at an offset of a recording, loads the payload behind a frame header, and
 * searches past damaged bytes for the next usable frame. After a whole frame, FrameAt::End gives
 * the offset for the next read; after damage, FindNextFrame supplies one. Each call that needs the
 * size asks the source again, because a file may still be growing.
 */
#include "reference/capturist/frame_reader.h"

#include <algorithm>
#include <cstring>

namespace dvr::kmx {
namespace {

// Bytes read at a time while looking for the next frame after damage.
constexpr std::size_t kSearchBlock = 64 * 1024;

}  // namespace

uint64_t FileByteSource::Size() const {
  uint64_t size = 0;
  // A failed query counts as size 0, so ReadFrameAt reports End.
  return file_.Size(&size) ? size : 0;
}

int64_t MemoryByteSource::ReadAt(uint64_t offset, void* buffer, std::size_t length) const {
  if (offset >= size_) return 0;
  // Example: 100 bytes asked at offset 950 of 1000 give 50. The cast loses nothing, since offset
  // is below size_.
  const std::size_t count = std::min<std::size_t>(length, size_ - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes_ + offset, count);
  return static_cast<int64_t>(count);
}

FrameRead ReadFrameAt(const ByteSource& source, uint64_t offset, FrameAt* frame) {
  const uint64_t size = source.Size();
  if (offset >= size) return FrameRead::End;
  unsigned char header[kFrameHeaderSize];
  const int64_t count = source.ReadAt(offset, header, sizeof header);
  if (count < 0) return FrameRead::Damaged;
  if (static_cast<std::size_t>(count) < sizeof header) {
    // A partial header counts as cut only while it agrees with a header's start.
    const std::size_t compared = std::min<std::size_t>(static_cast<std::size_t>(count), sizeof kFrameMagic);
    return std::memcmp(header, kFrameMagic, compared) == 0 ? FrameRead::Cut : FrameRead::Damaged;
  }
  FrameAt decoded;
  decoded.offset = offset;
  if (!DecodeFrameHeader(header, &decoded.info)) return FrameRead::Damaged;
  *frame = decoded;
  // *frame is filled for Cut as well, so the caller can see how far the frame should reach. A
  // frame ending exactly at the size is whole.
  return decoded.End() > size ? FrameRead::Cut : FrameRead::Frame;
}

bool ReadPayload(const ByteSource& source, const FrameAt& frame, std::vector<unsigned char>* payload) {
  payload->resize(frame.info.length);
  const int64_t count = source.ReadAt(frame.offset + kFrameHeaderSize, payload->data(), payload->size());
  // A short read is a failure, although payload already has its full length by then.
  return count == static_cast<int64_t>(payload->size());
}

uint64_t FindNextFrame(const ByteSource& source, uint64_t from) {
  const uint64_t size = source.Size();
  // The extra bytes make neighbouring blocks overlap, so a marker that straddles a block border is
  // still found in one piece.
  std::vector<unsigned char> block(kSearchBlock + sizeof kFrameMagic);
  for (uint64_t start = from; start < size; start += kSearchBlock) {
    const int64_t count = source.ReadAt(start, block.data(), block.size());
    if (count <= 0) break;
    const auto end = block.begin() + count;
    for (auto at = block.begin(); at < end; ++at) {
      at = std::search(at, end, std::begin(kFrameMagic), std::end(kFrameMagic));
      if (at == end) break;
      const uint64_t offset = start + static_cast<uint64_t>(at - block.begin());
      if (offset >= start + kSearchBlock) break;  // seen again in the next block
      FrameAt frame;
      // Marker bytes can also occur inside a payload, so a hit counts only with a valid header and
      // a complete frame. Otherwise the search continues one byte further on.
      if (ReadFrameAt(source, offset, &frame) == FrameRead::Frame) return offset;
    }
  }
  return size;
}

}  // namespace dvr::kmx
