// Loading shared libraries and finding their exports by name.
#pragma once

namespace platform {

// A loaded module as the system's loader returns it (dlopen's handle, an
// HMODULE on Windows); nullptr is none.
using ModuleHandle = void*;

// Loads the library at path (with RTLD_NOW | RTLD_LOCAL on POSIX); nullptr
// when it cannot.
ModuleHandle LoadModule(const char* path);

// The longest library path a ModuleLocation keeps.
inline constexpr int kModulePathLimit = 4095;

// Where the library holding an address was loaded from: the path the host
// loaded it by, links not resolved (a library reached through a link is
// taken to be in the link's folder, not its target's), a relative path made
// absolute against the current directory of the moment the object is made.
// For the program itself it is the program file's own path. Make it while
// the library loads (a namespace-scope object of that library), because the
// host may change directory afterwards. Trivially destructible, so it stays
// usable until the process ends.
class ModuleLocation {
 public:
  explicit ModuleLocation(const void* address_in_library);

  // The absolute path; empty when the address is in no loaded file or the
  // path is longer than kModulePathLimit.
  const char* path() const { return path_; }

  // Loads file_name (a plain name, without a folder) from the folder of
  // path(), by absolute path only: never from the current directory or a
  // search path. nullptr when it cannot.
  ModuleHandle LoadBeside(const char* file_name) const;

 private:
  char path_[kModulePathLimit + 1] = {};
};

// The address of the exported name, or nullptr when module is nullptr or has
// no such export.
void* FindExport(ModuleHandle module, const char* name);

// Typed form of FindExport for function pointers.
template <typename Function>
Function FindFunction(ModuleHandle module, const char* name) {
  return reinterpret_cast<Function>(FindExport(module, name));
}

void UnloadModule(ModuleHandle module);

}  // namespace platform
