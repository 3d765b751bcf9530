/*
 * Resolves the folder of the libraries and the path of the database anew on each call, storing
 * nothing in the context. An option given wins; for the database, a file already in the user's
 * data folder comes next, and otherwise the shipped one is copied there.
 */
#include "reference/dvrhost/command_context.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "reference/host/database_session.h"
#include "reference/host/host_libraries.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

// $XDG_DATA_HOME/dvrhost, else $HOME/.local/share/dvrhost.
fs::path UserDataFolder() {
  // A relative value is passed over, so the folder never depends on the current directory.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return fs::path(data) / "dvrhost";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') {
    throw HostError(ExitCode::kDatabaseNotOpen, "no --database given and neither XDG_DATA_HOME nor HOME is set");
  }
  return fs::path(home) / ".local/share/dvrhost";
}

}  // namespace

std::string CommandContext::Libraries() const { return LibraryFolder(library_folder); }

std::string CommandContext::UserDatabase() const {
  if (!database.empty()) return database;
  const fs::path folder = UserDataFolder();
  const fs::path file = folder / "DvrData.mdb";
  // The error_code overload does not throw; a path that cannot be examined counts as absent.
  std::error_code error;
  if (fs::exists(file, error)) return file.string();
  const std::string shipped = ShippedDatabase();
  if (shipped.empty()) throw HostError(ExitCode::kDatabaseNotOpen, "no --database given and no shipped database found");
  fs::create_directories(folder, error);
  if (error) throw HostError(ExitCode::kDatabaseNotOpen, "cannot create " + folder.string() + ": " + error.message());
  return CopyDatabase(shipped, folder.string());
}

}  // namespace dvr::host
