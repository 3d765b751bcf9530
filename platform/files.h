// File access for the libraries: existence, size, deletion, copying, the
// creation (birth) time, and a file opened for positioned reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace platform {

bool FileExists(const char* path);
// The size in bytes; false when the file cannot be examined.
bool QueryFileSize(const char* path, uint64_t* size);
bool DeleteFile(const char* path);
// Copies from to to, replacing to; false (and no partial to left) on failure.
bool CopyFile(const char* from, const char* to);
// The file's creation (birth) time where the file system reports one, else
// its modification time, as seconds since 1970 UTC.
bool FileCreationTime(const char* path, std::time_t* seconds);

// A file opened for reading and writing (others may read it meanwhile, and
// the file may be replaced or deleted while it is open).
class ReadWriteFile {
 public:
  ReadWriteFile() = default;
  ~ReadWriteFile();
  ReadWriteFile(const ReadWriteFile&) = delete;
  ReadWriteFile& operator=(const ReadWriteFile&) = delete;

  bool Open(const char* path);
  bool OpenForReading(const char* path);
  bool IsOpen() const { return handle_ != kNoHandle; }
  bool Size(uint64_t* size) const;
  // Reads up to length bytes at offset; the count read, or -1 on error.
  int64_t ReadAt(uint64_t offset, void* buffer, std::size_t length) const;
  bool Truncate(uint64_t size);
  void Close();

 private:
  // The system's descriptor or handle; -1 is none on both systems.
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
};

}  // namespace platform
