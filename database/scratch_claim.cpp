#include "database/scratch_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace keepbook {
namespace {

void RemoveScratchFiles(const std::string& scratch) {
  unlink(scratch.c_str());
  for (const char* suffix : kScratchJournalSuffixes) unlink((scratch + suffix).c_str());
}

bool SameFile(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Removes a scratch file that no pass holds. True when none is left under
// the name; false when a pass holds it or it cannot be examined.
bool RemoveLeftover(const std::string& scratch) {
  const int descriptor = open(scratch.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return errno == ENOENT;
  bool removed = false;
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
    // The file under the name may have changed since it was opened: a pass
    // that held the opened one may have finished and another begun.
    struct stat held {};
    struct stat named {};
    if (stat(scratch.c_str(), &named) != 0) {
      removed = errno == ENOENT;
    } else if (fstat(descriptor, &held) == 0 && SameFile(held, named)) {
      RemoveScratchFiles(scratch);
      removed = true;
    }
  }
  close(descriptor);
  return removed;
}

}  // namespace

std::unique_ptr<ScratchClaim> ScratchClaim::Take(const std::string& scratch, std::filesystem::perms permissions) {
  if (!RemoveLeftover(scratch)) return nullptr;
  std::string unnamed = scratch + ".XXXXXX";
  std::vector<char> pattern(unnamed.begin(), unnamed.end());
  pattern.push_back('\0');
  const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  unnamed = pattern.data();
  // Locked before it has the scratch name, so that no other pass ever sees
  // it unlocked; link fails when another pass made its own meanwhile.
  const bool claimed = fchmod(descriptor, static_cast<mode_t>(permissions)) == 0 &&
                       flock(descriptor, LOCK_EX | LOCK_NB) == 0 && link(unnamed.c_str(), scratch.c_str()) == 0;
  unlink(unnamed.c_str());
  if (!claimed) {
    close(descriptor);
    return nullptr;
  }
  return std::unique_ptr<ScratchClaim>(new ScratchClaim(scratch, descriptor));
}

ScratchClaim::~ScratchClaim() {
  RemoveScratchFiles(scratch_);
  close(static_cast<int>(handle_));
}

}  // namespace keepbook
