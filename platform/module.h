// Loading shared libraries and finding their exports by name.
#pragma once

namespace platform {

// A loaded module as the system's loader returns it (dlopen's handle, an
// HMODULE on Windows); nullptr is none.
using ModuleHandle = void*;

// Loads the library at path (with RTLD_NOW | RTLD_LOCAL on POSIX); nullptr
// when it cannot.
ModuleHandle LoadModule(const char* path);

// Loads file_name from the directory that holds the library containing
// address_in_library, by absolute path only: never from the current
// directory or a search path, also when the library itself was loaded by a
// relative path and the current directory has changed since. nullptr when
// it cannot.
ModuleHandle LoadModuleBeside(const void* address_in_library, const char* file_name);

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
