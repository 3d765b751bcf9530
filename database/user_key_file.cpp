#include "database/user_key_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace keepbook {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kKeyMode = 0600;
constexpr mode_t kOpenToOthers = 0077;
constexpr const char* kKeyFolder = "keepbook";
constexpr const char* kKeyFile = "user.key";

// The configuration folder: absolute $XDG_CONFIG_HOME, else $HOME/.config.
std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.config";
}

enum class Links { kFollow, kRefuse };

// True when path is a folder of the user's own (made with mode 0700 when
// missing). The configuration folder may be a link to a folder; the key's
// own folder may not.
bool EnsureFolder(const std::string& path, Links links) {
  if (mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  struct stat status {};
  const int examined = links == Links::kFollow ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
  return examined == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
}

bool WriteAll(int descriptor, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes a new random key next to path and links it into place; an existing
// key (made meanwhile by another process) is left as it is.
bool CreateKey(const std::string& path) {
  std::string temporary = path + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return false;
  UserKey key;
  randombytes_buf(key.data(), key.size());
  const bool written =
      fchmod(descriptor, kKeyMode) == 0 && WriteAll(descriptor, key.data(), key.size()) && fsync(descriptor) == 0;
  sodium_memzero(key.data(), key.size());
  close(descriptor);
  const bool linked = written && (link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
  unlink(temporary.c_str());
  return linked;
}

bool ReadKey(const std::string& path, UserKey* key) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  bool usable = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
                (status.st_mode & kOpenToOthers) == 0 && status.st_size == static_cast<off_t>(kUserKeySize);
  std::size_t done = 0;
  while (usable && done < key->size()) {
    const ssize_t count = read(descriptor, key->data() + done, key->size() - done);
    if (count < 0 && errno == EINTR) continue;
    usable = count > 0;
    if (usable) done += static_cast<std::size_t>(count);
  }
  close(descriptor);
  if (!usable) sodium_memzero(key->data(), key->size());
  return usable;
}

}  // namespace

bool LoadUserKey(bool create, UserKey* key) {
  const std::string config = ConfigFolder();
  if (config.empty()) return false;
  const std::string folder = config + "/" + kKeyFolder;
  const std::string path = folder + "/" + kKeyFile;
  if (ReadKey(path, key)) return true;
  if (!create) return false;
  if (!EnsureFolder(config, Links::kFollow) || !EnsureFolder(folder, Links::kRefuse) || !CreateKey(path)) {
    return false;
  }
  return ReadKey(path, key);
}

}  // namespace keepbook
