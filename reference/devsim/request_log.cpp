/*
 * Keeps the latest requests as JSON objects in a bounded queue under a mutex, and dumps them as
 * one array, oldest first. MaskPasswords is a separate helper that takes no lock and replaces
 * password values in a raw URI.
 */
#include "reference/devsim/request_log.h"

#include <strings.h>

#include <deque>

#include <nlohmann/json.hpp>

namespace dvr::devsim {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         strncasecmp(text.data() + text.size() - ending.size(), ending.data(), ending.size()) == 0;
}

bool IsPasswordKey(std::string_view key) {
  // The encoded dot is matched as well because the keys come from the raw URI, before
  // percent-decoding.
  return (key.size() == 3 && strncasecmp(key.data(), "pwd", 3) == 0) ||
         (key.size() == 8 && strncasecmp(key.data(), "password", 8) == 0) || EndsWithNoCase(key, ".Password") ||
         EndsWithNoCase(key, "%2EPassword");
}

}  // namespace

struct RequestLog::Entries {
  std::deque<nlohmann::json> list;
};

RequestLog::RequestLog(std::size_t capacity) : entries_(std::make_unique<Entries>()), capacity_(capacity) {}

RequestLog::~RequestLog() = default;

void RequestLog::Add(nlohmann::json entry) {
  std::lock_guard lock(mutex_);
  // Numbering goes on when old entries are dropped, so a gap before the first entry shows that
  // some are gone.
  entry["seq"] = next_seq_++;
  if (entries_->list.size() >= capacity_) entries_->list.pop_front();
  entries_->list.push_back(std::move(entry));
}

std::string RequestLog::Json() const {
  std::lock_guard lock(mutex_);
  nlohmann::json all = nlohmann::json::array();
  for (const auto& entry : entries_->list) all.push_back(entry);
  return all.dump();
}

std::size_t RequestLog::size() const {
  std::lock_guard lock(mutex_);
  return entries_->list.size();
}

// Keeps order, separators and keys: "/a?user=x&pwd=y" becomes "/a?user=x&pwd=***". A URI without
// '?' comes back unchanged.
std::string MaskPasswords(std::string_view raw_uri) {
  const std::size_t mark = raw_uri.find('?');
  if (mark == std::string_view::npos) return std::string(raw_uri);
  std::string out(raw_uri.substr(0, mark + 1));
  std::string_view rest = raw_uri.substr(mark + 1);
  bool first = true;
  while (true) {
    const std::size_t end = rest.find('&');
    const std::string_view item = rest.substr(0, end);
    if (!first) out.push_back('&');
    first = false;
    const std::size_t equals = item.find('=');
    // An item without '=' has no value to mask and is copied whole.
    if (equals != std::string_view::npos && IsPasswordKey(item.substr(0, equals))) {
      out.append(item.substr(0, equals + 1)).append("***");
    } else {
      out.append(item);
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return out;
}

}  // namespace dvr::devsim
