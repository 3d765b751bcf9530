// What the fuzz targets share: a check that stops the run where a property
// fails, and a scratch folder for targets whose code under test reads files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace dvr::fuzz {

// A failed property is a finding: trap, so libFuzzer keeps the input.
inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A folder of this process under the temporary directory, removed at exit.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    Check(mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace dvr::fuzz
