// Fuzzes the statement gate's reading of the text after a host statement
// against SQLite's own tokenizer: whatever the gate takes for nothing but
// blanks, comments and empty statements, SQLite must find no statement in,
// or a statement after the first could run. The input is the text (up to
// its first NUL).
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "database/statement_gate.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;

sqlite3* Connection() {
  static sqlite3* connection = [] {
    sqlite3* handle = nullptr;
    sqlite3_open(":memory:", &handle);
    return handle;
  }();
  return connection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  if (!keepbook::HoldsNoStatement(text)) return 0;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(Connection(), text.c_str(), static_cast<int>(text.size()), &statement, nullptr);
  Check(statement == nullptr);
  sqlite3_finalize(statement);
  return 0;
}
