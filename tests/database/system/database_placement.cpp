/*
 * Prepares the scratch folder and its link on disk, then returns the matching paths; any failure
 * gives nullopt.
 */
#include "tests/database/system/database_placement.h"

#include <filesystem>
#include <iterator>
#include <system_error>

namespace dvr::test {

std::optional<DatabasePlacement> PlaceDatabase(const std::string& base, const std::string& file_name) {
  const std::filesystem::path database = std::filesystem::path(base) / file_name;
  if (!database.is_absolute()) {
    return std::nullopt;
  }
  // An absolute path begins with its root, so the next element is the first folder: "tmp" for
  // "/tmp/x/a.mdb".
  const std::filesystem::path first_component = *std::next(database.begin());
  const std::filesystem::path scratch_folder = std::filesystem::path(base) / "scratch";
  std::error_code error;
  std::filesystem::create_directories(scratch_folder, error);
  if (error) {
    return std::nullopt;
  }
  // Fails when the link already exists, so a second placement in the same base gives nullopt.
  std::filesystem::create_directory_symlink(database.root_path() / first_component, scratch_folder / first_component,
                                            error);
  if (error) {
    return std::nullopt;
  }
  DatabasePlacement placement;
  placement.folder = scratch_folder.string() + "/";
  placement.database = database.string();
  placement.scratch_path = placement.folder + kScratchFileName;
  return placement;
}

}  // namespace dvr::test
