#include "database/scratch_claim.h"

#include <string>

#include "platform/windows_api.h"

namespace keepbook {
namespace {

// The claimed byte: far past the end of any database, apart from the bytes
// SQLite locks (at 1 GiB), so that neither SQLite's reads and writes nor its
// locks ever meet it (Windows byte-range locks are mandatory).
constexpr DWORD kClaimOffsetHigh = 0x7FFFFFFF;

bool LockClaim(HANDLE file) {
  OVERLAPPED where{};
  where.OffsetHigh = kClaimOffsetHigh;
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void RemoveJournalFiles(const std::string& scratch) {
  for (const char* suffix : kScratchJournalSuffixes) DeleteFileA((scratch + suffix).c_str());
}

// Removes a scratch file that no pass holds. True when none is left under
// the name; false when a pass holds it or it cannot be examined. The file
// is deleted through the handle that holds its lock, so a newer pass's file
// under the same name is never the one removed.
bool RemoveLeftover(const std::string& scratch) {
  const HANDLE file = OpenShared(scratch, GENERIC_READ | DELETE, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  bool removed = false;
  if (LockClaim(file)) {
    // Its one member is named through windows.h's DeleteFile macro.
    FILE_DISPOSITION_INFO dispose{TRUE};
    removed = SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose) != 0;
    if (removed) RemoveJournalFiles(scratch);
  }
  CloseHandle(file);
  return removed;
}

}  // namespace

// Windows files carry no permission bits: the scratch file takes its
// folder's access rights, as the database file did.
std::unique_ptr<ScratchClaim> ScratchClaim::Take(const std::string& scratch, std::filesystem::perms) {
  if (!RemoveLeftover(scratch)) return nullptr;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string unnamed =
        scratch + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    const HANDLE file = OpenShared(unnamed, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    // Locked before it has the scratch name, so that no other pass ever sees
    // it unlocked; the move fails when another pass made its own meanwhile.
    if (LockClaim(file) && MoveFileExA(unnamed.c_str(), scratch.c_str(), 0) != 0) {
      return std::unique_ptr<ScratchClaim>(new ScratchClaim(scratch, reinterpret_cast<std::intptr_t>(file)));
    }
    DeleteFileA(unnamed.c_str());
    CloseHandle(file);
    return nullptr;
  }
  return nullptr;
}

ScratchClaim::~ScratchClaim() {
  DeleteFileA(scratch_.c_str());  // gone once the handle below closes
  RemoveJournalFiles(scratch_);
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace keepbook
