// Loads the test database module (an in-memory DBAddRecord) and gives its
// module handle, for LiveDllInitial and PlaybackDllInitail, and typed access
// to the rows it kept. Constructing a client resets the module.
#pragma once

#include <string>
#include <vector>

#include "tests/support/loaded_module.h"
#include "tests/support/test_database_module.h"

namespace dvr::test {

std::string TestDatabaseModulePath();

struct DatabaseRow {
  unsigned int kind = 0;
  std::string text;
};

class TestDatabaseClient {
 public:
  TestDatabaseClient();

  void* handle() const { return module_.handle(); }
  const LoadedModule& module() const { return module_; }

  void Reset() const;
  // What DBAddRecord answers from now on (initially 1).
  void SetResult(int result) const;
  // Rows of kind (0 = any) with text (nullptr = any text).
  int Count(unsigned int kind, const char* text = nullptr) const;
  std::vector<DatabaseRow> Rows() const;

 private:
  LoadedModule module_;
  decltype(&TestDatabase_Reset) reset_ = nullptr;
  decltype(&TestDatabase_SetResult) set_result_ = nullptr;
  decltype(&TestDatabase_Count) count_ = nullptr;
  decltype(&TestDatabase_RowAt) row_at_ = nullptr;
};

}  // namespace dvr::test
