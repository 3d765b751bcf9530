/*
 * Opens one shared library for the object's life and looks up its exports by name.
 */
#include "reference/host/loaded_library.h"

#include <dlfcn.h>

#include "reference/host/exit_codes.h"

namespace dvr::host {

LoadedLibrary::LoadedLibrary(const std::string& path) : path_(path) {
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_NODELETE keeps
  // the code mapped after dlclose.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    throw HostError(ExitCode::kLibraryNotLoaded, "cannot load " + path + ": " + (reason ? reason : "unknown error"));
  }
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedLibrary::Find(const char* name) const { return dlsym(handle_, name); }

}  // namespace dvr::host
