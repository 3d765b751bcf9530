// A device's configuration as it keeps it: key=value texts in reply order.
// Not thread-safe; the device's lock guards it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dvr::devsim {

class KeyValueStore {
 public:
  struct Entry {
    std::string key;
    std::string value;
  };

  bool Has(std::string_view key) const;
  std::optional<std::string> Get(std::string_view key) const;
  // Replaces the value of a key, or appends the key at the end.
  void Set(std::string_view key, std::string_view value);
  void Erase(std::string_view key);
  // Erases every key beginning with prefix.
  void EraseWithPrefix(std::string_view prefix);

  const std::vector<Entry>& entries() const { return entries_; }
  // "key=value\n" for every key that begins with prefix, in order.
  std::string Lines(std::string_view prefix = {}) const;

 private:
  void Reindex();

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace dvr::devsim
