// The claim of one compaction pass on the scratch file, so that a pass
// killed half-way does not keep every later one from running.
//
// The claim is an exclusive lock on the scratch file, taken before the file
// appears under its name (it is made under a name of its own, locked, then
// given the scratch name, which fails when the name is taken) and held until
// the file is removed. The system drops the lock when its holder dies,
// however it dies, and the lock is apart from the locks SQLite takes, so
// SQLite's opening and closing of the same file neither takes nor drops it.
// So a scratch file whose lock can be taken belongs to no living pass (a
// leftover), and one whose lock is held belongs to a pass that runs now.
// POSIX: flock(2) (scratch_claim.cpp); Windows: LockFileEx on a byte range
// far past any database's end (scratch_claim_win32.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace keepbook {

// The files SQLite may keep beside the scratch database while it is written;
// a claim removes them with the scratch file.
inline constexpr const char* kScratchJournalSuffixes[] = {"-journal", "-wal", "-shm"};

class ScratchClaim {
 public:
  // Removes a leftover scratch file with its journal files, then makes the
  // scratch file, empty, with the permissions given, and holds its lock.
  // nullptr when another pass holds the scratch file or it cannot be made.
  static std::unique_ptr<ScratchClaim> Take(const std::string& scratch, std::filesystem::perms permissions);
  // Removes the scratch file and its journal files, then lets the lock go.
  ~ScratchClaim();
  ScratchClaim(const ScratchClaim&) = delete;
  ScratchClaim& operator=(const ScratchClaim&) = delete;

 private:
  ScratchClaim(std::string scratch, std::intptr_t handle) : scratch_(std::move(scratch)), handle_(handle) {}

  std::string scratch_;
  std::intptr_t handle_;  // open on the scratch file, holding its lock (a descriptor, or a Windows HANDLE)
};

}  // namespace keepbook
