#include "database/connection.h"

#include <cstring>

namespace keepbook {
namespace {

// How long a statement waits for another connection's lock on the file
// (another process, or a host tool) before it fails with SQLITE_BUSY.
constexpr int kBusyTimeoutMilliseconds = 5000;

void Bind(sqlite3_stmt* statement, int index, const BoundValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) {
    sqlite3_bind_int64(statement, index, *number);
    return;
  }
  if (const auto* text = std::get_if<std::string_view>(&value)) {
    sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    return;
  }
  sqlite3_bind_null(statement, index);
}

// True when the text after a statement holds more than blanks and comments:
// another statement, or text that is none.
bool HoldsMore(sqlite3* handle, const char* tail) {
  sqlite3_stmt* next = nullptr;
  const bool more = sqlite3_prepare_v2(handle, tail, -1, &next, nullptr) != SQLITE_OK || next != nullptr;
  sqlite3_finalize(next);
  return more;
}

// True when the open connection answers both proofs of Connection::Open.
bool IsUsableSqlCipher(sqlite3* handle) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, "PRAGMA cipher_version", -1, &statement, nullptr) != SQLITE_OK) return false;
  const bool is_cipher = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  if (!is_cipher) return false;
  return sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

StatementRun::StatementRun(sqlite3_stmt* statement, bool owned, const std::vector<BoundValue>& parameters)
    : statement_(statement), owned_(owned) {
  if (statement_ == nullptr) return;
  for (std::size_t i = 0; i < parameters.size(); ++i) Bind(statement_, static_cast<int>(i + 1), parameters[i]);
}

StatementRun::~StatementRun() {
  if (statement_ == nullptr) return;
  if (owned_) {
    sqlite3_finalize(statement_);
    return;
  }
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

int StatementRun::Step() { return statement_ == nullptr ? SQLITE_MISUSE : sqlite3_step(statement_); }

bool StatementRun::RunToEnd() {
  int result = SQLITE_ROW;
  while ((result = Step()) == SQLITE_ROW) {
  }
  return result == SQLITE_DONE;
}

std::unique_ptr<Connection> Connection::Open(const std::string& path, const std::string& password, Files files) {
  sqlite3* handle = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (files == Files::kMayCreate ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK ||
      sqlite3_key(handle, password.data(), static_cast<int>(password.size())) != SQLITE_OK ||
      !IsUsableSqlCipher(handle)) {
    sqlite3_close(handle);
    return nullptr;
  }
  sqlite3_busy_timeout(handle, kBusyTimeoutMilliseconds);
  return std::unique_ptr<Connection>(new Connection(handle));
}

Connection::~Connection() {
  for (auto& [text, statement] : cache_) sqlite3_finalize(statement);
  sqlite3_close(handle_);
}

StatementRun Connection::Cached(std::string_view statement, const std::vector<BoundValue>& parameters) {
  auto found = cache_.find(std::string(statement));
  if (found == cache_.end()) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(handle_, statement.data(), static_cast<int>(statement.size()), &prepared, nullptr) !=
            SQLITE_OK ||
        prepared == nullptr) {
      sqlite3_finalize(prepared);
      return StatementRun(nullptr, false, parameters);
    }
    found = cache_.emplace(std::string(statement), prepared).first;
  }
  return StatementRun(found->second, false, parameters);
}

StatementRun Connection::PrepareOwned(std::string_view statement) {
  // The copy gives the statement its terminating NUL, which the test of the
  // tail relies on.
  const std::string text(statement);
  sqlite3_stmt* prepared = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(handle_, text.c_str(), -1, &prepared, &tail) != SQLITE_OK || prepared == nullptr ||
      HoldsMore(handle_, tail)) {
    sqlite3_finalize(prepared);
    return StatementRun(nullptr, true, {});
  }
  return StatementRun(prepared, true, {});
}

StatementRun Connection::Host(const char* statement) {
  if (statement == nullptr || strnlen(statement, kMaxStatementLength + 1) > kMaxStatementLength)
    return StatementRun(nullptr, true, {});
  return PrepareOwned(statement);
}

StatementRun Connection::Single(std::string_view statement) { return PrepareOwned(statement); }

bool Connection::Execute(std::string_view statement, const std::vector<BoundValue>& parameters) {
  return Cached(statement, parameters).RunToEnd();
}

Transaction::Transaction(Connection& connection)
    : connection_(connection), open_(connection.Execute("BEGIN IMMEDIATE")) {}

Transaction::~Transaction() {
  if (open_) connection_.Execute("ROLLBACK");
}

bool Transaction::Commit() {
  if (!open_) return false;
  open_ = !connection_.Execute("COMMIT");
  return !open_;
}

}  // namespace keepbook
