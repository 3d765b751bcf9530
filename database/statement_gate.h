// The gate every statement whose text comes from a host passes: what follows
// the one prepared statement is read as text and never prepared, and while
// the statement is prepared and run an authorizer limits what it may do.
#pragma once

#include <string_view>

namespace keepbook {

// What a host statement may do. Neither kind may change the key or other
// settings (PRAGMA), the files in use (ATTACH, DETACH) or the library's
// transactions (BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE); a read may do
// nothing but read.
enum class HostAccess { kExecute, kRead };

// True when text holds nothing but blanks, comments and empty statements
// (lone semicolons), as SQLite's tokenizer reads them: an unterminated block
// comment runs to the end of the text.
bool HoldsNoStatement(std::string_view text);

// The authorizer's answer (SQLITE_OK or SQLITE_DENY) for one action that a
// host statement with this access asks for; detail is the action's second
// argument (for SQLITE_FUNCTION the function's name), or nullptr.
int AuthorizeHostAction(HostAccess access, int action, const char* detail);

}  // namespace keepbook
