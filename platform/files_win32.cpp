// File access on Win32 handles. Files are opened with every share mode, so
// that a file another handle holds can still be read, replaced or deleted,
// as on POSIX.
#include "platform/windows_api.h"
#include "platform/files.h"

#include <algorithm>
#include <string>

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 100-nanosecond intervals from 1601 to 1970, and per second.
constexpr uint64_t kEpochDifference = 116'444'736'000'000'000ULL;
constexpr uint64_t kIntervalsPerSecond = 10'000'000ULL;
constexpr DWORD kLargestRead = 1U << 30;
constexpr char kTemporaryPrefix[] = "dvr";

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool ReadAttributes(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return path != nullptr && GetFileAttributesExA(path, GetFileExInfoStandard, data) != 0;
}

bool IsDirectory(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder part of path with its separator, or "." when it has none.
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string(".") : path.substr(0, separator + 1);
}

bool FlushToDisk(const char* path) {
  const HANDLE file = CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file) != 0;
  return CloseHandle(file) != 0 && flushed;
}

HANDLE OpenShared(const char* path, DWORD access) {
  if (path == nullptr) return INVALID_HANDLE_VALUE;
  return CreateFileA(path, access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool FileExists(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return ReadAttributes(path, &data);
}

bool QueryFileSize(const char* path, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (size == nullptr || !ReadAttributes(path, &data) || IsDirectory(data)) return false;
  *size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return true;
}

bool DeleteFile(const char* path) { return path != nullptr && ::DeleteFileA(path) != 0; }

bool CopyFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || to[0] == '\0') return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!ReadAttributes(from, &data) || IsDirectory(data)) return false;
  char temporary[MAX_PATH] = {};
  if (GetTempFileNameA(FolderOf(to).c_str(), kTemporaryPrefix, 0, temporary) == 0) return false;
  if (::CopyFileA(from, temporary, FALSE) != 0 && FlushToDisk(temporary) &&
      MoveFileExA(temporary, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  ::DeleteFileA(temporary);
  return false;
}

bool FileCreationTime(const char* path, std::time_t* seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (seconds == nullptr || !ReadAttributes(path, &data)) return false;
  const FILETIME& time = data.ftCreationTime.dwHighDateTime != 0 || data.ftCreationTime.dwLowDateTime != 0
                             ? data.ftCreationTime
                             : data.ftLastWriteTime;
  const uint64_t intervals = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  if (intervals < kEpochDifference) return false;
  *seconds = static_cast<std::time_t>((intervals - kEpochDifference) / kIntervalsPerSecond);
  return true;
}

ReadWriteFile::~ReadWriteFile() { Close(); }

bool ReadWriteFile::Open(const char* path) {
  Close();
  handle_ = reinterpret_cast<intptr_t>(OpenShared(path, GENERIC_READ | GENERIC_WRITE));
  return IsOpen();
}

bool ReadWriteFile::OpenForReading(const char* path) {
  Close();
  handle_ = reinterpret_cast<intptr_t>(OpenShared(path, GENERIC_READ));
  return IsOpen();
}

bool ReadWriteFile::Size(uint64_t* size) const {
  LARGE_INTEGER length{};
  if (size == nullptr || !IsOpen() || GetFileSizeEx(AsHandle(handle_), &length) == 0) return false;
  *size = static_cast<uint64_t>(length.QuadPart);
  return true;
}

int64_t ReadWriteFile::ReadAt(uint64_t offset, void* buffer, std::size_t length) const {
  if (buffer == nullptr || !IsOpen()) return -1;
  auto* bytes = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < length) {
    const uint64_t position = offset + total;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(length - total, kLargestRead));
    DWORD count = 0;
    if (ReadFile(AsHandle(handle_), bytes + total, wanted, &count, &at) == 0) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (count == 0) break;
    total += count;
  }
  return static_cast<int64_t>(total);
}

bool ReadWriteFile::Truncate(uint64_t size) {
  if (!IsOpen() || size > static_cast<uint64_t>(INT64_MAX)) return false;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(AsHandle(handle_), FileEndOfFileInfo, &end, sizeof end) != 0;
}

void ReadWriteFile::Close() {
  if (!IsOpen()) return;
  CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
}

}  // namespace platform
