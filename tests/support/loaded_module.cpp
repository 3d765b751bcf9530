/*
 * Wraps dlopen and its companions: the constructor keeps either a handle or the loader's message,
 * and later lookups go through that handle.
 */
#include "tests/support/loaded_module.h"

#include <dlfcn.h>

namespace dvr::test {

LoadedModule::LoadedModule(const std::string& path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    // dlerror clears its message once read, so one call's result is kept.
    const char* reason = dlerror();
    error_ = reason == nullptr ? "dlopen failed" : reason;
  }
}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedModule::Find(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace dvr::test
