/*
 * Forks a child that talks over two pipes: one byte on report_ says whether take_hold succeeded,
 * and closing release_ ends the child's wait, so its hold lasts until Release or the destructor.
 */
#include "tests/database/holder_process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace dvr::test {
namespace {

constexpr char kHeld = 'y';
constexpr char kNotHeld = 'n';

void CloseEnd(int& end) {
  if (end >= 0) close(end);
  end = -1;
}

}  // namespace

HolderProcess::HolderProcess(const std::function<bool()>& take_hold) {
  if (pipe(report_.data()) != 0 || pipe(release_.data()) != 0) return;
  child_ = fork();
  if (child_ != 0) return;
  // The child must drop its own copy of the write end, or its read below would never reach the end
  // of the pipe.
  close(release_[1]);
  char token = take_hold() ? kHeld : kNotHeld;
  if (write(report_[1], &token, 1) != 1) _exit(1);
  // The release is the end of the pipe: read returns 0 then.
  _exit(read(release_[0], &token, 1) >= 0 ? 0 : 1);
}

HolderProcess::~HolderProcess() {
  Release();
  CloseEnd(report_[0]);
  CloseEnd(report_[1]);
}

bool HolderProcess::Holds() {
  char token = 0;
  return child_ > 0 && read(report_[0], &token, 1) == 1 && token == kHeld;
}

void HolderProcess::Release() {
  CloseEnd(release_[0]);
  CloseEnd(release_[1]);
  if (child_ > 0) waitpid(child_, nullptr, 0);
  child_ = -1;
}

}  // namespace dvr::test
