#include "playback/file_error_mark.h"

#include <cstring>
#include <string_view>

namespace dvr::playback {
namespace {

// Whether two file names that differ only in ASCII letter case name the same
// file. SQLite's lower() folds ASCII letters only, so a mark folded on both
// sides still tells apart every other byte.
#ifdef _WIN32
constexpr bool kFileNamesIgnoreAsciiCase = true;
#else
constexpr bool kFileNamesIgnoreAsciiCase = false;
#endif

// A text literal: single quotes doubled.
void AppendQuoted(std::string* out, std::string_view text) {
  out->push_back('\'');
  for (const char c : text) {
    if (c == '\'') out->push_back('\'');
    out->push_back(c);
  }
  out->push_back('\'');
}

// value, folded to lower case when file names ignore case.
void AppendFolded(std::string* out, std::string_view value) {
  if (!kFileNamesIgnoreAsciiCase) {
    out->append(value);
    return;
  }
  out->append("lower(");
  out->append(value);
  out->push_back(')');
}

// The condition that the bytes of column begin with the bytes of text. Both
// sides are compared as BLOBs, so that no byte (not one of an invalid UTF-8
// sequence, a quote or a LIKE wildcard) matches anything but itself.
void AppendBeginsWith(std::string* out, std::string_view column, std::string_view text) {
  out->append("substr(CAST(");
  AppendFolded(out, column);
  out->append(" AS BLOB), 1, ");
  out->append(std::to_string(text.size()));
  out->append(") = CAST(");
  std::string literal;
  AppendQuoted(&literal, text);
  AppendFolded(out, literal);
  out->append(" AS BLOB)");
}

}  // namespace

bool BuildMarkStatement(uint8_t kind, int32_t download_id, const char* path, std::string* statement) {
  const std::string_view text(path, path == nullptr ? 0 : strnlen(path, kPathBuffer - 1));
  statement->clear();
  if (kind == REWINDLE_KIND_RECORD_LOG) {
    statement->append("UPDATE recordlog SET ErrorMark = 1 WHERE ");
    AppendBeginsWith(statement, "FileUrl", text);
  } else {
    statement->append("UPDATE downloadlog SET Error = 1, ErrorFile = ");
    AppendQuoted(statement, text);
    statement->append(" WHERE ID = ");
    statement->append(std::to_string(download_id));
  }
  return statement->size() < kMarkStatementBuffer;
}

void MarkFileError(const PlaybackChannel& channel, const char* path) {
  const DatabaseExecuteFunction execute = Library().execute_sql;
  // An empty path (a list entry the host left unfilled) names no file; as a
  // prefix it would mark every row of the record log.
  if (execute == nullptr || path == nullptr || path[0] == '\0') return;
  std::string statement;
  if (!BuildMarkStatement(channel.kind, channel.download_id, path, &statement)) return;
  execute(statement.c_str());
}

}  // namespace dvr::playback
