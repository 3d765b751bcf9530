/*
 * Keeps the entries in a vector, which gives the reply order, and a map from key to vector
 * position for lookups. Both must agree after each change: Set updates them together, and the
 * erasing methods call Reindex because later entries move down.
 */
#include "reference/devsim/key_value_store.h"

#include <algorithm>

namespace dvr::devsim {

bool KeyValueStore::Has(std::string_view key) const { return index_.count(std::string(key)) != 0; }

std::optional<std::string> KeyValueStore::Get(std::string_view key) const {
  const auto found = index_.find(std::string(key));
  if (found == index_.end()) return std::nullopt;
  return entries_[found->second].value;
}

void KeyValueStore::Set(std::string_view key, std::string_view value) {
  const auto found = index_.find(std::string(key));
  if (found != index_.end()) {
    entries_[found->second].value = value;
    return;
  }
  // The size is taken before push_back, so it is the position the new entry will get.
  index_.emplace(std::string(key), entries_.size());
  entries_.push_back({std::string(key), std::string(value)});
}

void KeyValueStore::Erase(std::string_view key) {
  const auto found = index_.find(std::string(key));
  if (found == index_.end()) return;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(found->second));
  Reindex();
}

void KeyValueStore::EraseWithPrefix(std::string_view prefix) {
  // remove_if keeps the order of the remaining entries. A key shorter than the prefix does not
  // match, and an empty prefix matches every key.
  const auto removed = std::remove_if(entries_.begin(), entries_.end(),
                                      [prefix](const Entry& e) { return e.key.compare(0, prefix.size(), prefix) == 0; });
  if (removed == entries_.end()) return;
  entries_.erase(removed, entries_.end());
  Reindex();
}

std::string KeyValueStore::Lines(std::string_view prefix) const {
  std::string out;
  for (const Entry& e : entries_) {
    if (e.key.compare(0, prefix.size(), prefix) != 0) continue;
    out += e.key;
    out += '=';
    out += e.value;
    out += '\n';
  }
  return out;
}

void KeyValueStore::Reindex() {
  index_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
}

}  // namespace dvr::devsim
