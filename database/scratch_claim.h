// The claim of one compaction pass on the scratch file, so that a pass
// killed half-way does not keep every later one from running.
//
// The claim is an exclusive flock(2) on the scratch file, taken before the
// file appears under its name (it is made under a name of its own, locked,
// then linked to the scratch name) and held until the file is removed. The
// kernel drops the lock when its holder dies, however it dies; flock locks
// are apart from the fcntl locks SQLite takes, so SQLite's opening and
// closing of the same file neither takes nor drops it. So a scratch file
// whose lock can be taken belongs to no living pass (a leftover), and one
// whose lock is held belongs to a pass that runs now.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace keepbook {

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
  ScratchClaim(std::string scratch, int descriptor) : scratch_(std::move(scratch)), descriptor_(descriptor) {}

  std::string scratch_;
  int descriptor_;  // open on the scratch file, holding its lock
};

}  // namespace keepbook
