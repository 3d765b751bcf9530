/*
 * Stores the password nowhere: each call reads the environment anew and returns a copy of the
 * value or default.
 */
#include "database/password_setting.h"

#include <cstdlib>

#include "database/default_password.h"

namespace keepbook {

std::string DefaultDatabasePassword() { return kBuildDefaultPassword; }

std::string DatabasePassword() {
  const char* value = std::getenv(kPasswordVariable);
  if (value == nullptr || value[0] == '\0') return DefaultDatabasePassword();
  return value;
}

}  // namespace keepbook
