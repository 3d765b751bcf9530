#include "database/connection.h"

#include <strings.h>

#include <cstring>
#include <filesystem>

#include "database/durability.h"
#include "database/shared_memory_allocation.h"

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

// True when path names an existing regular file (symbolic links followed)
// that holds at least one byte: an empty file is no database, and SQLite
// would make it one.
bool IsDatabaseFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::path file(path);
  return !path.empty() && std::filesystem::is_regular_file(file, error) && std::filesystem::file_size(file, error) > 0 &&
         !error;
}

// The name SQLite is given for the file at path: a relative path gets "./"
// in front, so that no name (":memory:", a "file:" URI) means anything to
// SQLite but that file. A path with a root ("/..." on POSIX; "C:\...",
// "\\server\..." or "\..." on Windows) stays as it is.
std::string PlainFileName(const std::string& path) {
  const std::filesystem::path file(path);
  return file.has_root_name() || file.has_root_directory() ? path : "./" + path;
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

// Where a connection keeps the index of the write-ahead log.
enum class IndexPlace {
  // The "-shm" file beside the database, shared by every connection to it.
  kSharedFile,
  // This connection's memory, in SQLite's exclusive locking mode: no other
  // process can use the file until the connection closes. Only for a file
  // whose index file cannot be made, grown or mapped (a full disk), where
  // the file could not be read at all otherwise.
  kProcessMemory,
};

bool IsIndexFailure(int code) {
  return code == SQLITE_IOERR_SHMOPEN || code == SQLITE_IOERR_SHMSIZE || code == SQLITE_IOERR_SHMMAP;
}

// The file at path opened, keyed and proven usable (Connection::Open), or
// nullptr; then *index_failed tells whether the first read failed on the
// log's index file.
sqlite3* OpenUsable(const std::string& path, const std::string& password, IndexPlace index, bool* index_failed) {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(PlainFileName(path).c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(handle);
    return nullptr;
  }
  // Before the first read: a lock that another connection holds for a moment
  // must not pass for a wrong password.
  sqlite3_busy_timeout(handle, kBusyTimeoutMilliseconds);
  // The locking mode counts only when set before the first read.
  if (sqlite3_key(handle, password.data(), static_cast<int>(password.size())) == SQLITE_OK &&
      (index == IndexPlace::kSharedFile ||
       sqlite3_exec(handle, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) &&
      IsUsableSqlCipher(handle)) {
    return handle;
  }
  *index_failed = IsIndexFailure(sqlite3_extended_errcode(handle));
  sqlite3_close(handle);
  return nullptr;
}

}  // namespace

StatementRun::StatementRun(sqlite3_stmt* statement, bool owned, const std::vector<BoundValue>& parameters,
                           std::optional<HostAccess>* host_access)
    : statement_(statement), owned_(owned), host_access_(host_access) {
  if (statement_ == nullptr) return;
  for (std::size_t i = 0; i < parameters.size(); ++i) Bind(statement_, static_cast<int>(i + 1), parameters[i]);
}

StatementRun::~StatementRun() {
  if (statement_ != nullptr && owned_) sqlite3_finalize(statement_);
  if (statement_ != nullptr && !owned_) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  if (host_access_ != nullptr) host_access_->reset();
}

int StatementRun::Step() { return statement_ == nullptr ? SQLITE_MISUSE : sqlite3_step(statement_); }

bool StatementRun::RunToEnd() {
  int result = SQLITE_ROW;
  while ((result = Step()) == SQLITE_ROW) {
  }
  return result == SQLITE_DONE;
}

std::unique_ptr<Connection> Connection::Open(const std::string& path, const std::string& password) {
  if (!IsDatabaseFile(path)) return nullptr;
  AllocateSharedMemoryBeforeMapping();
  bool index_failed = false;
  sqlite3* handle = OpenUsable(path, password, IndexPlace::kSharedFile, &index_failed);
  if (handle == nullptr && index_failed) handle = OpenUsable(path, password, IndexPlace::kProcessMemory, &index_failed);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<Connection>(new Connection(handle));
}

Connection::Connection(sqlite3* handle) : handle_(handle) {
  sqlite3_set_authorizer(handle_, &Connection::Authorize, this);
}

Connection::~Connection() {
  for (auto& [text, statement] : cache_) sqlite3_finalize(statement);
  sqlite3_wal_checkpoint_v2(handle_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_close(handle_);
}

bool Connection::UseWriteAheadLog() {
  bool switched = false;
  {
    StatementRun mode = Cached(std::string("PRAGMA journal_mode = ") + kJournalMode);
    const unsigned char* now = mode.Step() == SQLITE_ROW ? sqlite3_column_text(mode.handle(), 0) : nullptr;
    switched = now != nullptr && strcasecmp(reinterpret_cast<const char*>(now), kJournalMode) == 0;
  }
  return Execute("PRAGMA synchronous = " + std::to_string(kSynchronousLevel)) &&
         Execute("PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages)) && switched;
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

int Connection::Authorize(void* connection, int action, const char*, const char* second, const char*, const char*) {
  const std::optional<HostAccess>& access = static_cast<Connection*>(connection)->host_access_;
  return access ? AuthorizeHostAction(*access, action, second) : SQLITE_OK;
}

StatementRun Connection::PrepareGated(std::string_view statement, HostAccess access) {
  // The statement's own text ends where SQLite's tail begins; the rest is
  // only looked at.
  const std::string text(statement);
  sqlite3_stmt* prepared = nullptr;
  const char* tail = nullptr;
  host_access_ = access;
  if (sqlite3_prepare_v2(handle_, text.c_str(), static_cast<int>(text.size()), &prepared, &tail) != SQLITE_OK ||
      prepared == nullptr ||
      !HoldsNoStatement(std::string_view(tail, static_cast<std::size_t>(text.data() + text.size() - tail)))) {
    sqlite3_finalize(prepared);
    host_access_.reset();
    return StatementRun(nullptr, true, {});
  }
  return StatementRun(prepared, true, {}, &host_access_);
}

StatementRun Connection::Host(const char* statement, HostAccess access) {
  if (statement == nullptr || strnlen(statement, kMaxStatementLength + 1) > kMaxStatementLength)
    return StatementRun(nullptr, true, {});
  return PrepareGated(statement, access);
}

StatementRun Connection::Single(std::string_view statement) { return PrepareGated(statement, HostAccess::kExecute); }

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
