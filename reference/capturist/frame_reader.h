// Reading the frame records of a recording from any byte source: the frame
// at an offset, its payload, and the next frame after damaged bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "reference/capturist/kmx_format.h"

namespace dvr::kmx {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to length bytes at offset; the count read, or -1 on error.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, std::size_t length) const = 0;
  // The current size (a recording being written grows).
  virtual uint64_t Size() const = 0;
};

class FileByteSource final : public ByteSource {
 public:
  bool Open(const std::string& path) { return file_.OpenForReading(path.c_str()); }
  int64_t ReadAt(uint64_t offset, void* buffer, std::size_t length) const override {
    return file_.ReadAt(offset, buffer, length);
  }
  uint64_t Size() const override;

 private:
  platform::ReadWriteFile file_;
};

class MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  int64_t ReadAt(uint64_t offset, void* buffer, std::size_t length) const override;
  uint64_t Size() const override { return size_; }

 private:
  const unsigned char* bytes_;
  std::size_t size_;
};

struct FrameAt {
  uint64_t offset = 0;
  FrameInfo info;
  uint64_t End() const { return offset + kFrameHeaderSize + info.length; }
};

enum class FrameRead {
  Frame,    // a whole frame starts at the offset
  End,      // the offset is the end of the data
  Cut,      // a frame starts there but the data ends inside it
  Damaged,  // no frame starts there
};

// The frame whose header starts at offset.
FrameRead ReadFrameAt(const ByteSource& source, uint64_t offset, FrameAt* frame);
// The frame's bytes into payload (resized); false when they cannot be read.
bool ReadPayload(const ByteSource& source, const FrameAt& frame, std::vector<unsigned char>* payload);
// The first offset at or after from where a whole, valid frame starts; the
// source's size when there is none.
uint64_t FindNextFrame(const ByteSource& source, uint64_t from);

}  // namespace dvr::kmx
