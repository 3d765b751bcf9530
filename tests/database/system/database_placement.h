// Where a test or benchmark puts a database for DBDllInitial(folder, database).
//
// The library compacts the file named by folder + database, writes its
// scratch file at folder + "DvrData3.mdb", and then opens database alone. A
// host passes its own folder and a relative name and runs in that folder; a
// test must not depend on the current directory, so it passes an absolute
// database path and, as folder, a scratch folder that holds one symbolic link
// named after the first component of that path and leading to it from the
// root ("<folder>tmp" -> "/tmp"). folder + database then names the very same
// file as database, and the scratch file lies in the scratch folder.
#pragma once

#include <optional>
#include <string>

namespace dvr::test {

// The compaction's scratch file name.
inline constexpr const char kScratchFileName[] = "DvrData3.mdb";

struct DatabasePlacement {
  std::string folder;        // first argument of DBDllInitial; ends with '/'
  std::string database;      // second argument; an absolute path
  std::string scratch_path;  // folder + kScratchFileName
};

// Places file_name in the absolute folder base, with the scratch folder
// base + "/scratch/". nullopt when the scratch folder or its link cannot be
// made.
std::optional<DatabasePlacement> PlaceDatabase(const std::string& base, const std::string& file_name);

}  // namespace dvr::test
