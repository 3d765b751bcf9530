#include "tests/support/loaded_module.h"

#include <windows.h>

namespace dvr::test {

// GET_MODULE_HANDLE_EX_FLAG_PIN keeps the module loaded for the rest of the
// process, as RTLD_NODELETE does.
LoadedModule::LoadedModule(const std::string& path) : path_(path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return;
  }
  HMODULE pinned = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, path.c_str(), &pinned);
  handle_ = module;
}

LoadedModule::~LoadedModule() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedModule::Find(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace dvr::test
