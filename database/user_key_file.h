// The per-user key that protects address-book passwords, kept in
// $XDG_CONFIG_HOME/keepbook/user.key ($HOME/.config/keepbook/user.key when
// XDG_CONFIG_HOME is unset or not absolute): kUserKeySize random bytes in a
// file of mode 0600 inside a directory of mode 0700.
//
// This file is the only place where Keepbook deals with file permissions;
// the platform layer has no call for them.
#pragma once

#include <array>
#include <cstddef>

namespace keepbook {

inline constexpr std::size_t kUserKeySize = 32;
using UserKey = std::array<unsigned char, kUserKeySize>;

// Reads the key. With create set, a missing key is made first (and the
// folders to it); a key made by another process at the same moment is read,
// never replaced. False when there is no usable key: no home folder, a file
// of the wrong size or type, not owned by the user, or open to others.
bool LoadUserKey(bool create, UserKey* key);

}  // namespace keepbook
