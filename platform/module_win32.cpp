// Modules are HMODULEs from LoadLibrary; exports are found with GetProcAddress.
#include "platform/windows_api.h"
#include "platform/module.h"

#include <cstring>
#include <string>
#include <string_view>

namespace platform {
namespace {

// A plain file name: not empty, no folder or drive part, not "." or "..".
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string_view::npos;
}

// The full path of the module that holds address, or empty.
std::string ModulePath(const void* address) {
  HMODULE module = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(address), &module) == 0) {
    return {};
  }
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // cut short: try again with more room
  }
}

ModuleHandle Load(const std::string& path) {
  // The module's own dependencies are looked for in its folder first.
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

ModuleHandle LoadModule(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  return LoadLibraryA(path);
}

// The loader keeps each module's full path as it loaded it, so the path
// does not depend on the current directory of a later moment.
ModuleLocation::ModuleLocation(const void* address_in_library) {
  if (address_in_library == nullptr) return;
  const std::string path = ModulePath(address_in_library);
  if (path.size() > static_cast<std::size_t>(kModulePathLimit)) return;
  std::memcpy(path_, path.c_str(), path.size() + 1);
}

ModuleHandle ModuleLocation::LoadBeside(const char* file_name) const {
  if (file_name == nullptr || !IsPlainFileName(file_name)) return nullptr;
  const std::string_view library(path_);
  const std::size_t separator = library.find_last_of("\\/");
  if (separator == std::string_view::npos) return nullptr;
  return Load(std::string(library.substr(0, separator + 1)) + file_name);
}

void* FindExport(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(ModuleHandle module) {
  if (module == nullptr) return;
  FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace platform
