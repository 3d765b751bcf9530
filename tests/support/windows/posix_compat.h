// The few POSIX calls the portable tests make, for their Windows build (the
// build includes this header before every test source): the environment
// through the C runtime that the libraries read it from, the re-entrant
// time conversions and mkdtemp. windows.h stays out: its macros would
// clash with the tests' own names.
#pragma once

#include <direct.h>
#include <process.h>
#include <stdlib.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstring>

inline int setenv(const char* name, const char* value, int /*overwrite*/) { return _putenv_s(name, value); }
// An empty value removes the variable from the C runtime's environment.
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

inline tm* localtime_r(const time_t* seconds, tm* out) { return localtime_s(out, seconds) == 0 ? out : nullptr; }
inline tm* gmtime_r(const time_t* seconds, tm* out) { return gmtime_s(out, seconds) == 0 ? out : nullptr; }

// Replaces the trailing "XXXXXX" of pattern and creates that folder.
inline char* mkdtemp(char* pattern) {
  const std::size_t length = std::strlen(pattern);
  if (length < 6) return nullptr;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long long seed =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(_getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    for (std::size_t i = length - 6; i < length; ++i) {
      pattern[i] = kLetters[seed % (sizeof kLetters - 1)];
      seed /= sizeof kLetters - 1;
    }
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
