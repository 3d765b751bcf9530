// Builds a Keepbook database file from the schema: the shipped database at
// build time, and every test's own copy.
#pragma once

#include <string>

namespace tools {

// Creates the database at output_path (replacing any file there), keyed with
// password, runs the schema's statements and stores version in "dbversion".
// On failure returns false, leaves no file at output_path and describes the
// failure in *error (never with the password in it).
bool BuildDatabase(const std::string& schema_path, const std::string& output_path, int version,
                   const std::string& password, std::string* error);

}  // namespace tools
