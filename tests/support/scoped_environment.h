// Sets or unsets an environment variable for one test and restores it after.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace dvr::test {

class ScopedEnvironment {
 public:
  // value nullptr unsets the variable.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    Set(value);
  }
  ~ScopedEnvironment() { Set(before_ ? before_->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const char* value) {
    if (value == nullptr) {
      unsetenv(name_.c_str());
    } else {
      setenv(name_.c_str(), value, 1);
    }
  }

  std::string name_;
  std::optional<std::string> before_;
};

// Sets TZ for one test and makes the C library read it, before and after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : setting_("TZ", zone) { tzset(); }
  ~ScopedTimeZone() { tzset(); }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  ScopedEnvironment setting_;
};

}  // namespace dvr::test
