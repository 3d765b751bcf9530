// The database password: the SQLCipher key of the database file.
#pragma once

#include <string>

namespace keepbook {

// The environment variable that overrides the build's default password.
inline constexpr const char* kPasswordVariable = "KEEPBOOK_DB_PASSWORD";

// KEEPBOOK_DB_PASSWORD when it is set and not empty, else the build's
// default. An empty key would make SQLCipher read and write the file in the
// clear, so an empty setting counts as unset. The result is a secret: it is
// never traced nor put into an error text.
std::string DatabasePassword();

// The build's default password (the cache variable KEEPBOOK_DEFAULT_PASSWORD).
std::string DefaultDatabasePassword();

}  // namespace keepbook
