#include "database/shared_memory_allocation.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>

#include <cerrno>
#include <mutex>

namespace keepbook {
namespace {

// 0 when every block of the range is allocated now, else the error number.
// fallocate never changes what the file holds; where the file system has no
// fallocate (ext2), posix_fallocate writes a zero byte into each block that
// reads as zero.
int AllocateRange(int descriptor, off_t offset, size_t length) {
  int result = 0;
  do {
    result = fallocate(descriptor, 0, offset, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  if (errno != EOPNOTSUPP) return errno;
  return posix_fallocate(descriptor, offset, static_cast<off_t>(length));
}

// SQLite's unix file layer maps only the index shared and writable; the
// database file itself, when mapped at all, is mapped for reading.
void* MapAllocated(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
  if ((flags & MAP_SHARED) != 0 && (protection & PROT_WRITE) != 0 && descriptor >= 0) {
    const int failure = AllocateRange(descriptor, offset, length);
    if (failure != 0) {
      errno = failure;
      return MAP_FAILED;
    }
  }
  return mmap(address, length, protection, flags, descriptor, offset);
}

}  // namespace

void AllocateSharedMemoryBeforeMapping() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    // Every unix VFS of SQLite shares one table of system calls.
    sqlite3_vfs* unix_files = sqlite3_vfs_find("unix");
    if (unix_files != nullptr && unix_files->iVersion >= 3 && unix_files->xSetSystemCall != nullptr) {
      unix_files->xSetSystemCall(unix_files, "mmap", reinterpret_cast<sqlite3_syscall_ptr>(&MapAllocated));
    }
  });
}

}  // namespace keepbook
