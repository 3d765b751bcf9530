// A shared library loaded by absolute path for a test, and typed lookups of
// its exports. The library stays mapped for the rest of the process
// (RTLD_NODELETE), so function addresses handed to a library under test stay
// valid even after the LoadedModule goes away.
#pragma once

#include <stdexcept>
#include <string>

namespace dvr::test {

class LoadedModule {
 public:
  // Loads path (RTLD_NOW | RTLD_LOCAL); handle() is nullptr and error() says
  // why when it cannot.
  explicit LoadedModule(const std::string& path);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // The module handle as a host hands it to the libraries (dlopen's).
  void* handle() const { return handle_; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  // The export's address, or nullptr when the module or the name is missing.
  void* Find(const char* name) const;
  template <typename Function>
  Function FindFunction(const char* name) const {
    return reinterpret_cast<Function>(Find(name));
  }
  // Sets *target to the export; throws std::runtime_error when it is missing.
  template <typename Function>
  void Require(Function* target, const char* name) const {
    *target = FindFunction<Function>(name);
    if (*target == nullptr) throw std::runtime_error(path_ + " lacks " + name);
  }

 private:
  std::string path_;
  std::string error_;
  void* handle_ = nullptr;
};

}  // namespace dvr::test
