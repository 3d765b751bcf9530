// Modules are what dlopen returns; exports are found with dlsym.
#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace platform {
namespace {

constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;
constexpr std::string_view kDeletedSuffix = " (deleted)";

// The absolute path of the file mapped at address, from the process's memory
// map, or empty when none is. The kernel names each mapped file by its
// absolute path with every link resolved.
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

// The path the loader keeps for the library holding address: the name it
// was loaded by (the path handed to dlopen, or the search folder joined to
// the name), links not resolved, made absolute against the current
// directory. The program's own entry has no name: its mapped file stands.
std::string LoadedPath(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr) return {};
  const std::string_view name = map->l_name != nullptr ? map->l_name : "";
  if (name.empty()) return MappedFilePath(address);
  if (name.starts_with('/')) return std::string(name);
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return {};
  return current.string() + "/" + std::string(name);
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

ModuleLocation::ModuleLocation(const void* address_in_library) {
  if (address_in_library == nullptr) return;
  const std::string path = LoadedPath(address_in_library);
  if (path.size() > static_cast<std::size_t>(kModulePathLimit)) return;
  std::memcpy(path_, path.c_str(), path.size() + 1);
}

ModuleHandle ModuleLocation::LoadBeside(const char* file_name) const {
  if (file_name == nullptr || !IsPlainFileName(file_name)) return nullptr;
  const std::string_view library(path_);
  const std::size_t slash = library.rfind('/');
  if (slash == std::string_view::npos) return nullptr;
  // Keeps the leading "/" for a library in the root folder.
  const std::string path = std::string(library.substr(0, slash + 1)) + file_name;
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
