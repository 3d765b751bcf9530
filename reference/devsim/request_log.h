// The log of everything a device received, for tests: one JSON object per
// request, in arrival order. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dvr::devsim {

// The log keeps the newest entries up to this many; the sequence numbers show what went.
inline constexpr std::size_t kRequestLogCapacity = 100000;

class RequestLog {
 public:
  explicit RequestLog(std::size_t capacity = kRequestLogCapacity);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Adds the entry with the next sequence number ("seq", from 1).
  void Add(nlohmann::json entry);
  std::string Json() const;
  std::size_t size() const;

 private:
  // The entries, defined in request_log.cpp so that this header needs only
  // nlohmann's declarations (device_core.h, which many files include, holds a log).
  struct Entries;

  mutable std::mutex mutex_;
  const std::unique_ptr<Entries> entries_;
  std::size_t capacity_;
  uint64_t next_seq_ = 1;
};

// The request text with the values of password arguments ("pwd",
// "password", any key ending in ".Password", compared without case)
// replaced by "***", so that no log carries a password.
std::string MaskPasswords(std::string_view raw_uri);

}  // namespace dvr::devsim
