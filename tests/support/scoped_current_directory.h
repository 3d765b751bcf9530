// Restores the current directory when a test that changes it ends.
#pragma once

#include <filesystem>

namespace dvr::test {

class ScopedCurrentDirectory {
 public:
  ScopedCurrentDirectory() : before_(std::filesystem::current_path()) {}
  ~ScopedCurrentDirectory() { std::filesystem::current_path(before_); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path before_;
};

}  // namespace dvr::test
