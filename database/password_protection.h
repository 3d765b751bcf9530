// Address-book passwords in protected form: sealed with libsodium's
// crypto_secretbox under the per-user key (user_key_file.h) and stored as
// kProtectedMarker followed by the base64 text of nonce and sealed bytes.
// On Windows they are sealed with DPAPI instead (password_protection_dpapi.cpp).
// A value without the marker is a clear one from an earlier installation.
//
// Threads: not locked by itself; the library state's guard is held around
// every use (it caches the key).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/user_key_file.h"

namespace keepbook {

inline constexpr std::string_view kProtectedMarker = "$keepbook$1$";

class PasswordProtection {
 public:
  PasswordProtection() = default;
  ~PasswordProtection();
  PasswordProtection(const PasswordProtection&) = delete;
  PasswordProtection& operator=(const PasswordProtection&) = delete;

  // The protected text of a clear password; nullopt when no key can be had
  // (the key is made on first use).
  std::optional<std::string> Protect(std::string_view clear);
  // The clear password of a stored value: a protected value opened with the
  // key, a value without the marker unchanged. nullopt when a protected value
  // cannot be opened (no key, another user's key, damaged text).
  std::optional<std::string> Reveal(std::string_view stored);

 private:
  bool HaveKey(bool create);

  bool loaded_ = false;
  UserKey key_{};
};

}  // namespace keepbook
