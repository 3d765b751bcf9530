/*
 * Seals and opens single passwords with one key, which is loaded when first needed and kept until
 * the object is destroyed. Protect may create the key, Reveal may not. Both rely on the same
 * base64 variant and on the nonce coming first, so changing one side alone makes stored values
 * unreadable.
 */
#include "database/password_protection.h"

#include <sodium.h>

#include <vector>

namespace keepbook {
namespace {

constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

// Wipes a buffer that held a password when it goes away.
struct WipedBytes {
  explicit WipedBytes(std::size_t size) : bytes(size) {}
  ~WipedBytes() { sodium_memzero(bytes.data(), bytes.size()); }
  std::vector<unsigned char> bytes;
};

}  // namespace

PasswordProtection::~PasswordProtection() { sodium_memzero(key_.data(), key_.size()); }

// A failure is not remembered: loaded_ stays false and the next call tries again. sodium_init
// returns 1 when it has already run, so only a negative result is an error.
bool PasswordProtection::HaveKey(bool create) {
  if (loaded_) return true;
  if (sodium_init() < 0) return false;
  loaded_ = LoadUserKey(create, &key_);
  return loaded_;
}

std::optional<std::string> PasswordProtection::Protect(std::string_view clear) {
  if (!HaveKey(true)) return std::nullopt;
  // An 8-byte password takes 24 + 16 + 8 = 48 bytes, which become 64 base64 characters.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
  unsigned char* nonce = sealed.data();
  // Each value gets a fresh nonce, because secretbox must not use one twice with the same key.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
                        clear.size(), nonce, key_.data());
  std::string text(sodium_base64_encoded_len(sealed.size(), kBase64Variant), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), kBase64Variant);
  text.resize(text.size() - 1);  // the encoder's terminating NUL
  return std::string(kProtectedMarker) + text;
}

std::optional<std::string> PasswordProtection::Reveal(std::string_view stored) {
  if (stored.substr(0, kProtectedMarker.size()) != kProtectedMarker) return std::string(stored);
  const std::string_view encoded = stored.substr(kProtectedMarker.size());
  // No key is created here: a new one could not open what an older one sealed.
  if (!HaveKey(false)) return std::nullopt;
  std::vector<unsigned char> sealed(encoded.size());
  std::size_t sealed_size = 0;
  // The length test protects the unsigned subtractions below, which would wrap around for fewer
  // than 40 bytes.
  if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &sealed_size, nullptr,
                        kBase64Variant) != 0 ||
      sealed_size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  const unsigned char* nonce = sealed.data();
  const std::size_t box_size = sealed_size - crypto_secretbox_NONCEBYTES;
  WipedBytes clear(box_size - crypto_secretbox_MACBYTES);
  if (crypto_secretbox_open_easy(clear.bytes.data(), nonce + crypto_secretbox_NONCEBYTES, box_size, nonce,
                                 key_.data()) != 0) {
    return std::nullopt;
  }
  return std::string(clear.bytes.begin(), clear.bytes.end());
}

}  // namespace keepbook
