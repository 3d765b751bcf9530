// DBExecuteSQL and DBDeleteAllRecords.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

// The length tests approach both limits from either side: a statement of exactly this many
// characters must run, and one character more must leave the rows alone.
constexpr std::size_t kMaxStatementLength = 1023;
constexpr std::size_t kMaxDeleteStatementLength = 127;
// Used only for its length of 13 characters, from which the last test works out the longest table
// name that fits.
const std::string kDeletePrefix = "DELETE FROM \"";

class Statements : public KeepbookTest {
 protected:
  // The rows go in through a separate connection before Initialise, so each test starts with two
  // rows in log and one in addressbook. A failed ASSERT here leaves SetUp before the library is
  // initialised.
  void SetUp() override {
    KeepbookTest::SetUp();
    RawDatabase raw(database_path());
    ASSERT_TRUE(raw.Execute("INSERT INTO log (ID, IP) VALUES (1, 'a'), (2, 'b')"));
    ASSERT_TRUE(raw.Execute("INSERT INTO addressbook (ID, IpAddress) VALUES (1, 'c')"));
    Initialise();
  }
  // Opens a connection of its own for each count, so the answer comes from the database and not
  // from the library under test. A failed query gives "none", which matches no expected count.
  std::string Count(const std::string& table) {
    return RawDatabase(database_path()).QueryValue("SELECT count(*) FROM " + table).value_or("none");
  }
  // An INSERT into log of exactly length characters.
  static std::string InsertOfLength(std::size_t length) {
    std::string statement = "INSERT INTO log (ID, IP) VALUES (9, 'x')";
    // The padding goes before the closing parenthesis, where SQL ignores spaces. The bare
    // statement has 40 characters, so a length of 1023 adds 983 spaces; a length below 40 would
    // wrap the unsigned subtraction.
    statement.insert(statement.size() - 1, length - statement.size(), ' ');
    return statement;
  }
};

TEST_F(Statements, ExecuteRunsOneStatement) {
  EXPECT_EQ(DBExecuteSQL("UPDATE log SET IP = 'z' WHERE ID = 2"), 1);
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT IP FROM log WHERE ID = 2"), "z");
  EXPECT_EQ(DBExecuteSQL("DELETE FROM log WHERE ID = 1; -- a comment"), 1) << "a closing comment is no statement";
  EXPECT_EQ(DBExecuteSQL("DELETE FROM log;"), 1) << "a closing semicolon is part of the statement";
  EXPECT_EQ(Count("log"), "0");
}

TEST_F(Statements, ExecuteFailuresChangeNothing) {
  // The two-statement entry starts with a valid DELETE on a table that holds a row, so the
  // addressbook count below also shows that its first half did not run.
  constexpr std::array<const char*, 5> kFailing = {
      "DELETE FROM missing_table",
      "INSERT INTO log (ID) VALUES (1)",  // the ID is taken
      "DELETE FROM addressbook; DELETE FROM log",
      "",
      "this is not SQL",
  };
  for (const char* statement : kFailing) EXPECT_EQ(DBExecuteSQL(statement), 0) << statement;
  EXPECT_EQ(DBExecuteSQL(nullptr), 0);
  EXPECT_EQ(Count("log"), "2");
  EXPECT_EQ(Count("addressbook"), "1") << "nothing after the first statement may run";
}

TEST_F(Statements, ExecuteTakesStatementsUpToTheLimit) {
  EXPECT_EQ(DBExecuteSQL(InsertOfLength(kMaxStatementLength + 1).c_str()), 0);
  EXPECT_EQ(Count("log"), "2") << "an overlong statement must not run, not even cut";
  EXPECT_EQ(DBExecuteSQL(InsertOfLength(kMaxStatementLength).c_str()), 1);
  EXPECT_EQ(Count("log"), "3");
}

TEST_F(Statements, DeleteAllRecordsEmptiesTheTableNamed) {
  EXPECT_EQ(DBDeleteAllRecords("log"), 1);
  EXPECT_EQ(Count("log"), "0");
  EXPECT_EQ(Count("addressbook"), "1");
  EXPECT_EQ(DBDeleteAllRecords("LOG"), 1) << "names compare without regard to case";
}

TEST_F(Statements, DeleteAllRecordsNameCannotExtendTheStatement) {
  // Each name would act differently if it were pasted in unescaped. Between double quotes the
  // third one would give DELETE FROM "log" WHERE 1 OR "", which empties log; the bracketed ones
  // must be taken literally, as names of no table.
  constexpr std::array<const char*, 6> kHostile = {
      "log]; DROP TABLE addressbook; --",
      "log\"; DROP TABLE addressbook; --",
      "log\" WHERE 1 OR \"",
      "[log]",
      "addressbook]]",
      "missing_table",
  };
  // The result is 1 even for a name that matches no table, and for null, so only the counts below
  // show that nothing was deleted.
  for (const char* table : kHostile) EXPECT_EQ(DBDeleteAllRecords(table), 1) << table;
  EXPECT_EQ(DBDeleteAllRecords(nullptr), 1);
  EXPECT_EQ(Count("log"), "2");
  EXPECT_EQ(Count("addressbook"), "1");
}

TEST_F(Statements, DeleteAllRecordsReachesNamesWithQuotesAndBrackets) {
  // The library gets the plain name. In SQL text a double quote inside a quoted name is written
  // twice, while the bracket and the semicolon stand as they are.
  const std::string name = "we]ird\"name;";
  RawDatabase raw(database_path());
  ASSERT_TRUE(raw.Execute("CREATE TABLE \"we]ird\"\"name;\" (a INTEGER)"));
  ASSERT_TRUE(raw.Execute("INSERT INTO \"we]ird\"\"name;\" (a) VALUES (1), (2)"));
  EXPECT_EQ(DBDeleteAllRecords(name.c_str()), 1);
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM \"we]ird\"\"name;\""), "0");
  EXPECT_EQ(Count("log"), "2");
}

TEST_F(Statements, DeleteAllRecordsStatementIsAtMost127Characters) {
  // The statement is the prefix, the name and the closing quote.
  const std::string fits(kMaxDeleteStatementLength - kDeletePrefix.size() - 1, 't');
  // The name that fits has 127 - 13 - 1 = 113 characters; one more makes a statement of 128.
  const std::string too_long = fits + "t";
  RawDatabase raw(database_path());
  for (const std::string& name : {fits, too_long}) {
    ASSERT_TRUE(raw.Execute("CREATE TABLE " + name + " (a INTEGER)"));
    ASSERT_TRUE(raw.Execute("INSERT INTO " + name + " (a) VALUES (1)"));
  }
  // The overlong name also gives 1, so the row that is still there is the real check.
  EXPECT_EQ(DBDeleteAllRecords(too_long.c_str()), 1);
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM " + too_long), "1") << "an overlong statement does not run";
  EXPECT_EQ(DBDeleteAllRecords(fits.c_str()), 1);
  EXPECT_EQ(raw.QueryValue("SELECT count(*) FROM " + fits), "0");
}

}  // namespace
}  // namespace dvr::test
