// Modules are what dlopen returns; exports are found with dlsym.
#include "platform/module.h"

#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace platform {
namespace {

constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;
constexpr std::string_view kDeletedSuffix = " (deleted)";

// The absolute path of the file mapped at address, from the process's memory
// map, or empty when none is. The kernel names each mapped file by the
// absolute path it had when it was mapped, so, unlike the name dladdr
// reports (the path as given to dlopen, possibly relative), it does not
// depend on the current directory at the time of the call.
std::string MappedFilePath(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto wanted = reinterpret_cast<uintptr_t>(address);
  std::string line;
  while (std::getline(maps, line)) {
    // start-end permissions offset device inode path
    uintptr_t start = 0;
    uintptr_t end = 0;
    int path_start = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &start, &end, &path_start) < 2 ||
        path_start == 0) {
      continue;
    }
    if (wanted < start || wanted >= end) continue;
    std::string path = line.substr(static_cast<std::size_t>(path_start));
    // A file replaced on disk since it was mapped keeps its folder.
    if (path.ends_with(kDeletedSuffix)) path.resize(path.size() - kDeletedSuffix.size());
    return path.starts_with('/') ? path : std::string();
  }
  return {};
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
  const std::string library = MappedFilePath(address_in_library);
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
