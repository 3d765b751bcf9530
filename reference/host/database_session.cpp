/*
 * Opens a Keepbook database, reads its tables into JSON rows and finds or copies the shipped
 * database file. Sessions are counted in one process-wide record under its mutex: the first opens
 * the library on the file, later ones on the same path only raise the count, and the last
 * destructor closes it. ReadTable runs a query, walks the cursor row by row and lets ReadCell
 * choose the library's reader by column kind. TextCell and FlagCell then take single values out of
 * such a row.
 */
#include "reference/host/database_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "reference/host/exit_codes.h"
#include "reference/host/time_text.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

// Wider than any text column of the schema, paths included.
constexpr std::size_t kTextCapacity = 4096;
constexpr const char kOpenCheck[] = "SELECT version FROM dbversion";
constexpr const char kShippedName[] = "DvrData.mdb";

// Keepbook's start-up compaction writes its scratch file into the process's
// folder: the process stands in the database's folder for that call only and
// is back where it started when this object goes, so that paths given
// relative to where the command was started keep their meaning.
class InFolder {
 public:
  // The starting folder is held as an open descriptor, not as a path. A constructor that throws
  // gets no destructor call, so the descriptor is closed here on failure.
  explicit InFolder(const fs::path& folder) : started_in_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (started_in_ < 0 || chdir(folder.c_str()) != 0) {
      if (started_in_ >= 0) close(started_in_);
      throw HostError(ExitCode::kDatabaseNotOpen, "cannot enter the database folder " + folder.string());
    }
  }
  ~InFolder() {
    // A destructor must not throw, so a failed return is only reported.
    if (fchdir(started_in_) != 0) std::perror("dvrhost: cannot return to the folder it started in");
    close(started_in_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  const int started_in_;
};

// Keepbook holds one database per process. Sessions on the same file share
// its opening and the last one to go closes it, so that one session going
// away never closes the database under another.
struct ProcessDatabase {
  std::mutex mutex;
  std::string path;
  int sessions = 0;
};

// A function-local static is built once, on first use, even when several threads arrive together.
ProcessDatabase& OpenedInProcess() {
  static ProcessDatabase opened;
  return opened;
}

nlohmann::json ReadCell(const KeepbookApi& api, const DatabaseColumn& column) {
  switch (column.kind) {
    case ColumnKind::kInteger: {
      int value = 0;
      if (api.DBGetIntItem(column.name, &value) == 0) return nullptr;
      return value;
    }
    case ColumnKind::kBool: {
      unsigned char flag = 0;
      if (api.DBGetBoolItem(column.name, &flag) == 0) return nullptr;
      return flag != 0;
    }
    case ColumnKind::kTime: {
      SYSTEMTIME time{};
      if (api.DBGetTimeItem(column.name, &time) == 0) return nullptr;
      return TimeText(time);
    }
    case ColumnKind::kText:
    case ColumnKind::kSecret: {
      std::vector<char> text(kTextCapacity, '\0');
      if (api.DBGetStrItem(column.name, text.data()) == 0) return nullptr;
      // Ends the text within the buffer even if the reader filled it to the last byte.
      text.back() = '\0';
      // Only whether the first character is set leaves this function, never the stored text
      // itself.
      if (column.kind == ColumnKind::kSecret) return text[0] != '\0' ? "(stored)" : "";
      return std::string(text.data());
    }
  }
  return nullptr;
}

}  // namespace

DatabaseSession::DatabaseSession(const std::string& library_folder, const std::string& database)
    : keepbook_(LoadKeepbook(library_folder)) {
  std::error_code error;
  const fs::path file = fs::absolute(database, error);
  if (error || !fs::is_regular_file(file, error)) {
    throw HostError(ExitCode::kDatabaseNotOpen, "no database at " + database);
  }
  path_ = file.string();
  ProcessDatabase& opened = OpenedInProcess();
  const std::lock_guard lock(opened.mutex);
  if (opened.sessions > 0) {
    // Paths are compared as text after fs::absolute, which does not resolve links, so another
    // spelling of the same file counts as another database.
    if (opened.path != path_) {
      throw HostError(ExitCode::kDatabaseNotOpen,
                      "cannot open " + path_ + ": this process already has the database " + opened.path + " open");
    }
    ++opened.sessions;
    return;
  }
  {
    const InFolder in_folder(file.parent_path());
    keepbook_.api.DBDllInitial("", path_.c_str());
  }
  // Opening is proved by a query: a negative result means failure, while zero or more rows pass.
  // The table is closed in either case before the result is judged.
  const int opened_check = keepbook_.api.DBOpenTable(kOpenCheck);
  keepbook_.api.DBCloseTable();
  if (opened_check < 0) {
    // The session is not counted yet and its destructor will not run after the throw, so the
    // library is closed here.
    keepbook_.api.DBDllClose();
    throw HostError(ExitCode::kDatabaseNotOpen,
                    "the database " + path_ + " does not open: not a database, or its password is not the one set "
                    "(KEEPBOOK_DB_PASSWORD)");
  }
  // Recorded only after the check, so a failed opening leaves the count at 0 and the next session
  // tries afresh.
  opened.path = path_;
  opened.sessions = 1;
}

DatabaseSession::~DatabaseSession() {
  ProcessDatabase& opened = OpenedInProcess();
  const std::lock_guard lock(opened.mutex);
  // With two sessions the first to go takes the count from 2 to 1 and closes nothing; the second
  // reaches 0 and closes. The path left behind is ignored while the count is 0.
  if (--opened.sessions == 0) keepbook_.api.DBDllClose();
}

nlohmann::json DatabaseSession::ReadTable(const DatabaseTable& table) const {
  const KeepbookApi& api = keepbook_.api;
  nlohmann::json rows = nlohmann::json::array();
  const std::string statement = std::string("SELECT * FROM ") + table.name + " ORDER BY " + table.order;
  const int count = api.DBOpenTable(statement.c_str());
  // A negative count from a failed query skips the loop, so it gives an empty array just as an
  // empty table does. The first row is read before any move.
  for (int row = 0; row < count; ++row) {
    nlohmann::json cells = nlohmann::json::object();
    for (const DatabaseColumn& column : table.columns) cells[column.name] = ReadCell(api, column);
    rows.push_back(std::move(cells));
    if (api.DBMoveNext() == 0) break;
  }
  api.DBCloseTable();
  return rows;
}

std::string TextCell(const nlohmann::json& row, const char* column) {
  const auto cell = row.find(column);
  return cell != row.end() && cell->is_string() ? cell->get<std::string>() : std::string();
}

bool FlagCell(const nlohmann::json& row, const char* column) {
  const auto cell = row.find(column);
  return cell != row.end() && cell->is_boolean() && cell->get<bool>();
}

std::string CopyDatabase(const std::string& shipped, const std::string& folder) {
  const fs::path copy = fs::path(folder) / kShippedName;
  std::error_code error;
  // The folder must exist already, since copy_file does not create it. The copy gets the fixed
  // name whatever the source is called.
  fs::copy_file(shipped, copy, fs::copy_options::overwrite_existing, error);
  if (error) throw HostError(ExitCode::kDatabaseNotOpen, "cannot copy the database " + shipped + ": " + error.message());
  return copy.string();
}

std::string ShippedDatabase() {
  const fs::path program = ProgramFolder();
  std::error_code error;
  // The first match wins. With the program in /opt/viewer/bin, the second candidate is
  // /opt/viewer/share/dvr-viewer/DvrData.mdb. The error argument makes a failed test count as not
  // found instead of throwing.
  for (const fs::path& candidate : {program / kShippedName, program.parent_path() / "share/dvr-viewer" / kShippedName}) {
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

}  // namespace dvr::host
