// make_database <schema.sql> <output database> [version]
// Builds the database file from the schema, keyed with the database password
// setting (KEEPBOOK_DB_PASSWORD when set, else the build's default), with
// "dbversion" holding the version (4 when not given).
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "database/password_setting.h"
#include "tools/database_builder.h"

namespace {

constexpr int kShippedVersion = 4;

bool ParseVersion(const char* text, int* version) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > std::numeric_limits<int>::max()) return false;
  *version = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <schema.sql> <output database> [version]\n", argv[0]);
    return 2;
  }
  int version = kShippedVersion;
  if (argc == 4 && !ParseVersion(argv[3], &version)) {
    std::fprintf(stderr, "make_database: bad version %s\n", argv[3]);
    return 2;
  }
  std::string error;
  if (!tools::BuildDatabase(argv[1], argv[2], version, keepbook::DatabasePassword(), &error)) {
    std::fprintf(stderr, "make_database: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
