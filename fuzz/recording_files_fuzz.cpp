// Fuzzes what the libraries read of recordings: the input is decoded as a
// recording header, written to a file in a temporary folder and read back as
// a recording and as an index file, and taken as a recording path for
// MakeIndexPath.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "common/recording_files.h"
#include "common/system_time.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;
using dvr::fuzz::ScratchFolder;

void DecodeHeader(const uint8_t* data, std::size_t size) {
  if (size < dvr::kRecordingHeaderSize) return;
  const auto bytes = std::make_unique<unsigned char[]>(dvr::kRecordingHeaderSize);
  std::memcpy(bytes.get(), data, dvr::kRecordingHeaderSize);
  const dvr::RecordingHeader header = dvr::DecodeRecordingHeader(bytes.get());
  Check(header.HasSound() == (header.stream_type >= 3 && header.stream_type <= 6));
}

void ReadAsFiles(const uint8_t* data, std::size_t size) {
  static const ScratchFolder folder("recording-files-fuzz");
  const std::string path = folder.File("input.kmx");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Check(out.good());
  }
  dvr::RecordingHeader header;
  Check(dvr::ReadRecordingHeader(path.c_str(), &header) == (size >= dvr::kRecordingHeaderSize));

  dvr::IndexFileReader reader;
  Check(reader.Open(path.c_str()));
  std::size_t entries = 0;
  dvr::IndexEntry entry;
  while (reader.Next(&entry)) {
    Check(dvr::IsValidSystemTime(entry.time) == 1);
    ++entries;
  }
  Check(entries <= size / dvr::kIndexEntrySize);
}

void MakePath(const uint8_t* data, std::size_t size) {
  const auto path = std::make_unique<char[]>(size + 1);
  std::memcpy(path.get(), data, size);
  path[size] = '\0';
  const auto out = std::make_unique<char[]>(dvr::kPathBuffer);
  Check(dvr::MakeIndexPath(path.get(), out.get()) == 1);
  Check(std::strlen(out.get()) <= dvr::kMaxPathLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  DecodeHeader(data, size);
  ReadAsFiles(data, size);
  MakePath(data, size);
  return 0;
}
