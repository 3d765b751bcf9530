/*
 * Runs the command-line clients on a database file and splits their output into lines. The program
 * path is checked again on each run, and an unusable one gives a result without starting a
 * process.
 */
#include "tests/database/system/sql_client.h"

#include <unistd.h>

namespace dvr::test {

namespace {

std::string Executable(const char* path) {
  const std::string program = path;
  if (program.empty() || access(program.c_str(), X_OK) != 0) {
    return std::string();
  }
  return program;
}

// Turns it's into 'it''s', so an apostrophe cannot end the SQL literal early.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char character : text) {
    quoted += character;
    if (character == '\'') {
      quoted += '\'';
    }
  }
  return quoted + "'";
}

ProgramResult RunClient(const std::string& program, const std::string& database, const std::string& script) {
  if (program.empty()) {
    ProgramResult missing;
    missing.output = "program not found";
    return missing;
  }
  return RunProgram({program, "-batch", "-bail", database}, script);
}

}  // namespace

std::string SqlcipherProgram() { return Executable(DVR_SQLCIPHER_PROGRAM); }
std::string Sqlite3Program() { return Executable(DVR_SQLITE3_PROGRAM); }

ProgramResult RunSqlcipher(const std::string& database, const std::string& key, const std::string& statements) {
  // The key has to be set before the first statement that reads the encrypted file.
  return RunClient(SqlcipherProgram(), database, "PRAGMA key = " + Quoted(key) + ";\n" + statements + "\n");
}

ProgramResult RunSqlite3(const std::string& database, const std::string& statements) {
  return RunClient(Sqlite3Program(), database, statements + "\n");
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      // A last line without a newline still counts: "a\n\nb" gives "a", "" and "b", and "a\n"
      // gives just "a".
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace dvr::test
