// File access on POSIX descriptors.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

constexpr std::size_t kCopyChunkBytes = 64 * 1024;
constexpr const char* kTemporarySuffix = ".XXXXXX";
constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  // Closes now and reports whether close succeeded (it can report a late
  // write error).
  bool CloseNow() {
    // The member is cleared before closing, so the destructor does not close the number again; by
    // then it could belong to another file.
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return close(descriptor) == 0;
  }

 private:
  int descriptor_;
};

// write may accept only part of the data. If it takes 40000 of 65536 bytes, the next round starts
// at byte 40000 with 25536 left. A result of 0 counts as failure, since retrying it could loop
// forever.
bool WriteAll(int descriptor, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(descriptor, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies the rest of from into to with read and write.
bool CopyByReading(int from, int to) {
  char chunk[kCopyChunkBytes];
  for (;;) {
    const ssize_t count = read(from, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    if (!WriteAll(to, chunk, static_cast<std::size_t>(count))) return false;
  }
}

// Copies from into to in the kernel where it can, else by reading.
bool CopyContents(int from, int to) {
  for (;;) {
    // Null offsets make the kernel use and advance the descriptors' own positions, which the
    // fallback to reading depends on.
    const ssize_t count = copy_file_range(from, nullptr, to, nullptr, kCopyChunkBytes, 0);
    if (count > 0) continue;
    if (count == 0) return true;
    if (errno == EINTR) continue;
    // Not offered between these files: both offsets stand where the kernel
    // copy stopped, so reading carries on from there.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
      return CopyByReading(from, to);
    }
    return false;
  }
}

// "dir/.name.XXXXXX" beside target, for mkstemp.
std::string TemporaryNameBeside(const std::string& target) {
  // "dir/a.bin" gives "dir/.a.bin.XXXXXX", and "a.bin" gives ".a.bin.XXXXXX" in the current
  // directory. Staying in the target's folder matters because rename cannot move a file between
  // file systems.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + kTemporarySuffix;
}

}  // namespace

bool FileExists(const char* path) {
  struct stat status {};
  return path != nullptr && stat(path, &status) == 0;
}

bool QueryFileSize(const char* path, uint64_t* size) {
  struct stat status {};
  if (path == nullptr || size == nullptr || stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  *size = static_cast<uint64_t>(status.st_size);
  return true;
}

bool DeleteFile(const char* path) { return path != nullptr && unlink(path) == 0; }

// Fills a temporary file and renames it over the target as the last step, so another process
// opening the target finds the old content or the complete new one.
bool CopyFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || to[0] == '\0') return false;
  Descriptor source(open(from, O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (source.get() < 0 || fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;

  std::string temporary = TemporaryNameBeside(to);
  // mkostemp replaces the X characters in place, so temporary then holds the real name that rename
  // and unlink need.
  Descriptor target(mkostemp(temporary.data(), O_CLOEXEC));
  if (target.get() < 0) return false;
  // The temporary file starts with owner-only permissions, so the source's bits are applied here.
  // fsync comes before the rename so that the target name does not point to data still waiting to
  // be written.
  const bool copied = CopyContents(source.get(), target.get()) &&
                      fchmod(target.get(), status.st_mode & kPermissionBits) == 0 && fsync(target.get()) == 0;
  // CloseNow stands first so that the descriptor is closed even when copying failed; a close error
  // also rejects the copy.
  if (target.CloseNow() && copied && rename(temporary.c_str(), to) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

bool FileCreationTime(const char* path, std::time_t* seconds) {
  struct statx status {};
  if (path == nullptr || seconds == nullptr) return false;
  if (statx(AT_FDCWD, path, 0, STATX_BTIME | STATX_MTIME, &status) != 0) return false;
  // statx can succeed without supplying a birth time, so the returned mask decides which field is
  // valid.
  const bool has_birth_time = (status.stx_mask & STATX_BTIME) != 0;
  *seconds = static_cast<std::time_t>(has_birth_time ? status.stx_btime.tv_sec : status.stx_mtime.tv_sec);
  return true;
}

namespace {

int DescriptorOf(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

ReadWriteFile::~ReadWriteFile() { Close(); }

bool ReadWriteFile::Open(const char* path) {
  Close();
  if (path == nullptr) return false;
  handle_ = open(path, O_RDWR | O_CLOEXEC);
  return IsOpen();
}

bool ReadWriteFile::OpenForReading(const char* path) {
  Close();
  if (path == nullptr) return false;
  handle_ = open(path, O_RDONLY | O_CLOEXEC);
  return IsOpen();
}

bool ReadWriteFile::Size(uint64_t* size) const {
  struct stat status {};
  if (size == nullptr || fstat(DescriptorOf(handle_), &status) != 0) return false;
  *size = static_cast<uint64_t>(status.st_size);
  return true;
}

int64_t ReadWriteFile::ReadAt(uint64_t offset, void* buffer, std::size_t length) const {
  if (buffer == nullptr || offset > static_cast<uint64_t>(LLONG_MAX)) return -1;
  auto* bytes = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < length) {
    const std::size_t wanted = std::min<std::size_t>(length - total, SSIZE_MAX);
    const ssize_t count = pread(DescriptorOf(handle_), bytes + total, wanted, static_cast<off_t>(offset + total));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return -1;
    if (count == 0) break;
    total += static_cast<std::size_t>(count);
  }
  return static_cast<int64_t>(total);
}

bool ReadWriteFile::Truncate(uint64_t size) {
  if (size > static_cast<uint64_t>(LLONG_MAX)) return false;
  return ftruncate(DescriptorOf(handle_), static_cast<off_t>(size)) == 0;
}

void ReadWriteFile::Close() {
  if (!IsOpen()) return;
  close(DescriptorOf(handle_));
  handle_ = kNoHandle;
}

}  // namespace platform
