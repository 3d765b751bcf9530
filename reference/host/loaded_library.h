// One shared library loaded with dlopen by its path and its exports looked
// up by name. The library stays mapped after the object goes away: a worker
// thread a library detached may still run its code.
#pragma once

#include <string>
#include <vector>

namespace dvr::host {

class LoadedLibrary {
 public:
  // Throws HostError (library not loaded) with dlerror's text.
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  void* handle() const { return handle_; }
  const std::string& path() const { return path_; }

  // The export's address, or nullptr when the library has no such name.
  void* Find(const char* name) const;

  // Binds *function to the export name; a missing name is added to missing.
  template <typename Function>
  void Bind(Function* function, const char* name, std::vector<std::string>& missing) const {
    void* address = Find(name);
    if (address == nullptr) missing.emplace_back(name);
    *function = reinterpret_cast<Function>(address);
  }

 private:
  std::string path_;
  void* handle_ = nullptr;
};

}  // namespace dvr::host
