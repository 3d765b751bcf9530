/*
 * Loads the in-memory database module, resolves its functions and starts from an empty table. A
 * failed load or lookup throws from the constructor, so the methods use the pointers unchecked.
 */
#include "tests/support/test_database_client.h"

#include <stdexcept>

namespace dvr::test {

std::string TestDatabaseModulePath() { return DVR_TEST_DATABASE_MODULE_PATH; }

TestDatabaseClient::TestDatabaseClient() : module_(TestDatabaseModulePath()) {
  if (module_.handle() == nullptr) {
    throw std::runtime_error("cannot load " + TestDatabaseModulePath() + ": " + module_.error());
  }
  module_.Require(&reset_, "TestDatabase_Reset");
  module_.Require(&set_result_, "TestDatabase_SetResult");
  module_.Require(&count_, "TestDatabase_Count");
  module_.Require(&row_at_, "TestDatabase_RowAt");
  Reset();
}

void TestDatabaseClient::Reset() const { reset_(); }
void TestDatabaseClient::SetResult(int result) const { set_result_(result); }
int TestDatabaseClient::Count(unsigned int kind, const char* text) const { return count_(kind, text); }

std::vector<DatabaseRow> TestDatabaseClient::Rows() const {
  std::vector<DatabaseRow> rows;
  char text[TEST_DATABASE_TEXT_FIELD];
  unsigned int kind = 0;
  // The module answers 0 past the last row, which ends the loop: with two rows, indexes 0 and 1
  // are copied and index 2 stops it.
  for (int index = 0; row_at_(index, &kind, text, sizeof text) != 0; ++index) {
    rows.push_back({kind, text});
  }
  return rows;
}

}  // namespace dvr::test
