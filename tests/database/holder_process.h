// A forked process that takes hold of something (opens a database, locks a
// file), says whether it could, and keeps it until it is released: "another
// process holds the file" for the tests that need one.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>

namespace dvr::test {

class HolderProcess {
 public:
  // Forks; the child runs take_hold, reports its result and waits, with
  // whatever it holds, until the process is released.
  explicit HolderProcess(const std::function<bool()>& take_hold);
  // Releases the child if that has not been done.
  ~HolderProcess();
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  // Waits for the child's report: true when it took hold.
  bool Holds();
  // Lets the child end and reaps it.
  void Release();

 private:
  pid_t child_ = -1;
  std::array<int, 2> report_{-1, -1};
  std::array<int, 2> release_{-1, -1};
};

}  // namespace dvr::test
