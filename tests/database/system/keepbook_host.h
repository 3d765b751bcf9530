// libKeepbook.so bound the way a host binds it: loaded with dlopen
// (RTLD_NOW | RTLD_LOCAL) and every export looked up by name with dlsym.
// Used by the system tests, the writer program they start and the
// benchmarks; links neither the library nor SQLCipher.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keepbook.h"

namespace dvr::test {

// The exports of the library, in the order of its header.
#define DVR_KEEPBOOK_EXPORTS(X) \
  X(DBDllInitial)               \
  X(DBDllClose)                 \
  X(DBAddRecord)                \
  X(DBExecuteSQL)               \
  X(DBDeleteAllRecords)         \
  X(DBOpenTable)                \
  X(DBMoveNext)                 \
  X(DBGetStrItem)               \
  X(DBGetIntItem)               \
  X(DBGetTimeItem)              \
  X(DBGetBoolItem)              \
  X(DBCloseTable)               \
  X(DBAppendRecord)             \
  X(DBGetPlayPos)               \
  X(DBSetPlayPos)

// One pointer per export, named as the export.
struct KeepbookExports {
#define DVR_KEEPBOOK_EXPORT_POINTER(name) decltype(&::name) name = nullptr;
  DVR_KEEPBOOK_EXPORTS(DVR_KEEPBOOK_EXPORT_POINTER)
#undef DVR_KEEPBOOK_EXPORT_POINTER
};

// Owns one dlopen of the library. The library's state is process-wide, so
// whoever drives it calls DBDllInitial and DBDllClose around its work.
class KeepbookHost {
 public:
  explicit KeepbookHost(const std::string& library_path);
  ~KeepbookHost();
  KeepbookHost(const KeepbookHost&) = delete;
  KeepbookHost& operator=(const KeepbookHost&) = delete;

  // True when the library loaded and every export was found.
  bool ok() const { return error_.empty(); }
  // Why it is not ok: the loader's message or the missing export's name.
  const std::string& error() const { return error_; }
  const KeepbookExports& exports() const { return exports_; }
  const KeepbookExports* operator->() const { return &exports_; }

 private:
  void* module_ = nullptr;
  KeepbookExports exports_;
  std::string error_;
};

// Large enough for every text column the tests and benchmarks read.
inline constexpr std::size_t kColumnTextBuffer = 4096;

// Reads one column of every row of statement through the library's cursor,
// in the cursor's order, and closes the cursor. nullopt when DBOpenTable
// fails (-1) or a reader fails on a row.
std::optional<std::vector<std::string>> QueryTexts(const KeepbookExports& keepbook, const std::string& statement,
                                                   const std::string& column);
std::optional<std::vector<int>> QueryIntegers(const KeepbookExports& keepbook, const std::string& statement,
                                              const std::string& column);

}  // namespace dvr::test
