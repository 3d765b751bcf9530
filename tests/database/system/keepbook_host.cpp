/*
 * Resolves the library's exports into a table of function pointers when a host is built, and reads
 * single columns through the library's cursor. Construction stops at its first failure and keeps
 * the reason in error_, so the pointers may be called only while ok() is true. Both query
 * functions run the same open, read, advance and close loop and differ only in the reader they
 * pass to it.
 */
#include "tests/database/system/keepbook_host.h"

#include <dlfcn.h>

namespace dvr::test {

namespace {

template <typename Function>
bool Bind(void* module, const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(dlsym(module, name));
  return *slot != nullptr;
}

// Opens the cursor on statement and reads one value per row with read_row;
// the cursor is closed on every path.
template <typename Value, typename ReadRow>
std::optional<std::vector<Value>> Query(const KeepbookExports& keepbook, const std::string& statement,
                                        ReadRow read_row) {
  const int rows = keepbook.DBOpenTable(statement.c_str());
  // Must come before the reserve: cast to size_t, -1 would become a huge size.
  if (rows < 0) {
    return std::nullopt;
  }
  std::vector<Value> values;
  values.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    Value value{};
    if (!read_row(&value)) {
      keepbook.DBCloseTable();
      return std::nullopt;
    }
    values.push_back(std::move(value));
    // Advances after the read, because opening already stands on the first row.
    keepbook.DBMoveNext();
  }
  keepbook.DBCloseTable();
  return values;
}

}  // namespace

KeepbookHost::KeepbookHost(const std::string& library_path) {
  module_ = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) {
    // dlerror() clears its message when read, so one call has to serve both the test and the text.
    const char* reason = dlerror();
    error_ = "cannot load " + library_path + ": " + (reason != nullptr ? reason : "unknown reason");
    return;
  }
// Once error_ is set the remaining names are skipped, so the first missing export is the one
// reported.
#define DVR_KEEPBOOK_BIND(name)                                  \
  if (error_.empty() && !Bind(module_, #name, &exports_.name)) { \
    error_ = "the library does not export " #name;               \
  }
  DVR_KEEPBOOK_EXPORTS(DVR_KEEPBOOK_BIND)
#undef DVR_KEEPBOOK_BIND
}

KeepbookHost::~KeepbookHost() {
  if (module_ != nullptr) {
    dlclose(module_);
  }
}

std::optional<std::vector<std::string>> QueryTexts(const KeepbookExports& keepbook, const std::string& statement,
                                                   const std::string& column) {
  return Query<std::string>(keepbook, statement, [&](std::string* value) {
    // The export is told no buffer size, so the longest text plus its terminator must fit.
    std::vector<char> text(kColumnTextBuffer, '\0');
    if (keepbook.DBGetStrItem(column.c_str(), text.data()) != 1) {
      return false;
    }
    *value = text.data();
    return true;
  });
}

std::optional<std::vector<int>> QueryIntegers(const KeepbookExports& keepbook, const std::string& statement,
                                              const std::string& column) {
  return Query<int>(keepbook, statement, [&](int* value) { return keepbook.DBGetIntItem(column.c_str(), value) == 1; });
}

}  // namespace dvr::test
