// The command-line programs sqlcipher and sqlite3 as readers of database
// files that share no code with the library. Their paths are found when the
// project is configured.
#pragma once

#include <string>
#include <vector>

#include "tests/database/system/child_process.h"

namespace dvr::test {

// The program's path, or empty when it was not found at configure time or is
// no longer executable.
std::string SqlcipherProgram();
std::string Sqlite3Program();

// Runs statements with the sqlcipher program on database after
// "PRAGMA key = '<key>';" (apostrophes doubled), stopping at the first error
// (exit status not 0). Output rows are in list mode, columns split by '|'.
ProgramResult RunSqlcipher(const std::string& database, const std::string& key, const std::string& statements);
// The same with the plain sqlite3 program and no key.
ProgramResult RunSqlite3(const std::string& database, const std::string& statements);

// The lines of text without their newlines.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace dvr::test
