// Address-book passwords sealed for the current Windows user with DPAPI
// (CryptProtectData), the platform's own per-user protection: no key file.
// Stored as kProtectedMarker followed by the base64 text of the sealed blob.
// UserKey and HaveKey of the class are the POSIX form's and unused here.
#include "database/password_protection.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <wincrypt.h>

#include <vector>

namespace keepbook {
namespace {

constexpr DWORD kBase64Flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
// No prompt: a library has no window to show one.
constexpr DWORD kProtectFlags = CRYPTPROTECT_UI_FORBIDDEN;

// Frees the blob DPAPI allocated, wiping it first when it held a password.
struct DpapiBlob {
  DATA_BLOB blob{};
  bool secret = false;
  ~DpapiBlob() {
    if (blob.pbData == nullptr) return;
    if (secret) SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
  }
};

std::optional<std::string> ToBase64(const DATA_BLOB& sealed) {
  DWORD length = 0;
  if (CryptBinaryToStringA(sealed.pbData, sealed.cbData, kBase64Flags, nullptr, &length) == 0) return std::nullopt;
  std::string text(length, '\0');
  if (CryptBinaryToStringA(sealed.pbData, sealed.cbData, kBase64Flags, text.data(), &length) == 0) return std::nullopt;
  text.resize(length);  // the count without the terminating NUL
  return text;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
  DWORD length = 0;
  const auto text_length = static_cast<DWORD>(text.size());
  if (text.empty() || CryptStringToBinaryA(text.data(), text_length, CRYPT_STRING_BASE64, nullptr, &length, nullptr,
                                           nullptr) == 0) {
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(length);
  if (CryptStringToBinaryA(text.data(), text_length, CRYPT_STRING_BASE64, bytes.data(), &length, nullptr, nullptr) ==
      0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

PasswordProtection::~PasswordProtection() = default;

std::optional<std::string> PasswordProtection::Protect(std::string_view clear) {
  DATA_BLOB input{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
  DpapiBlob sealed;
  if (CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, kProtectFlags, &sealed.blob) == 0) {
    return std::nullopt;
  }
  std::optional<std::string> text = ToBase64(sealed.blob);
  if (!text) return std::nullopt;
  return std::string(kProtectedMarker) + *text;
}

std::optional<std::string> PasswordProtection::Reveal(std::string_view stored) {
  if (stored.substr(0, kProtectedMarker.size()) != kProtectedMarker) return std::string(stored);
  std::optional<std::vector<unsigned char>> sealed = FromBase64(stored.substr(kProtectedMarker.size()));
  if (!sealed) return std::nullopt;
  DATA_BLOB input{static_cast<DWORD>(sealed->size()), sealed->data()};
  DpapiBlob clear;
  clear.secret = true;
  if (CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, kProtectFlags, &clear.blob) == 0) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(clear.blob.pbData), clear.blob.cbData);
}

}  // namespace keepbook
