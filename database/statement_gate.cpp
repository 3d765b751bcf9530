#include "database/statement_gate.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <array>

namespace keepbook {
namespace {

// Actions no host statement may take.
constexpr std::array<int, 5> kRefusedActions = {
    SQLITE_PRAGMA, SQLITE_ATTACH, SQLITE_DETACH, SQLITE_TRANSACTION, SQLITE_SAVEPOINT,
};

// The only actions of a read.
constexpr std::array<int, 4> kReadActions = {SQLITE_SELECT, SQLITE_READ, SQLITE_FUNCTION, SQLITE_RECURSIVE};

// SQL functions no host statement may call: each writes a whole database.
constexpr std::array<const char*, 1> kRefusedFunctions = {"sqlcipher_export"};

// SQLite's blanks.
constexpr std::string_view kBlanks = " \t\n\v\f\r";

template <std::size_t Count>
bool Holds(const std::array<int, Count>& actions, int action) {
  return std::find(actions.begin(), actions.end(), action) != actions.end();
}

bool IsRefusedFunction(const char* name) {
  if (name == nullptr) return false;
  return std::any_of(kRefusedFunctions.begin(), kRefusedFunctions.end(),
                     [name](const char* refused) { return strcasecmp(name, refused) == 0; });
}

// The position after the blank, comment or semicolon at position; position
// itself when none starts there.
std::size_t SkipOne(std::string_view text, std::size_t position) {
  const char first = text[position];
  if (first == ';' || kBlanks.find(first) != std::string_view::npos) return position + 1;
  const std::string_view rest = text.substr(position);
  if (rest.starts_with("--")) {
    const std::size_t end = text.find('\n', position);
    return end == std::string_view::npos ? text.size() : end + 1;
  }
  if (rest.starts_with("/*")) {
    const std::size_t end = text.find("*/", position + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
  }
  return position;
}

}  // namespace

bool HoldsNoStatement(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t next = SkipOne(text, position);
    if (next == position) return false;
    position = next;
  }
  return true;
}

int AuthorizeHostAction(HostAccess access, int action, const char* detail) {
  if (Holds(kRefusedActions, action)) return SQLITE_DENY;
  if (action == SQLITE_FUNCTION && IsRefusedFunction(detail)) return SQLITE_DENY;
  if (access == HostAccess::kRead && !Holds(kReadActions, action)) return SQLITE_DENY;
  return SQLITE_OK;
}

}  // namespace keepbook
