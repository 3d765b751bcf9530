// Modules are what dlopen returns; exports are found with dlsym.
#include "platform/module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
namespace {

constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;

// The absolute path of the file that holds the library containing address,
// or empty when it cannot be found.
std::string ContainingLibraryPath(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') return {};
  if (info.dli_fname[0] == '/') return info.dli_fname;
  // A library loaded by a relative path reports that path; make it absolute.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(info.dli_fname, nullptr), &std::free);
  if (resolved == nullptr) return {};
  return resolved.get();
}

// A plain file name: not empty, no directory part, not "." or "..".
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

ModuleHandle LoadModule(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  return dlopen(path, kLoadFlags);
}

ModuleHandle LoadModuleBeside(const void* address_in_library, const char* file_name) {
  if (address_in_library == nullptr || file_name == nullptr || !IsPlainFileName(file_name)) return nullptr;
  const std::string library = ContainingLibraryPath(address_in_library);
  const std::size_t slash = library.rfind('/');
  if (slash == std::string::npos) return nullptr;
  // Keeps the leading "/" for a library in the root folder.
  const std::string path = library.substr(0, slash + 1) + file_name;
  return dlopen(path.c_str(), kLoadFlags);
}

void* FindExport(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

void UnloadModule(ModuleHandle module) {
  if (module == nullptr) return;
  dlclose(module);
}

}  // namespace platform
