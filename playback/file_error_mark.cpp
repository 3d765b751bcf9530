#include "playback/file_error_mark.h"

#include <cstring>
#include <string_view>

namespace dvr::playback {
namespace {

constexpr std::string_view kLikeWildcards = "%_";

// A text literal: single quotes doubled.
void AppendQuoted(std::string* out, std::string_view text) {
  for (const char c : text) {
    if (c == '\'') out->push_back('\'');
    out->push_back(c);
  }
}

// A LIKE pattern that matches text followed by anything.
void AppendPrefixPattern(std::string* out, std::string_view text) {
  for (const char c : text) {
    if (c == kLikeEscape || kLikeWildcards.find(c) != std::string_view::npos) out->push_back(kLikeEscape);
    if (c == '\'') out->push_back('\'');
    out->push_back(c);
  }
  out->push_back('%');
}

}  // namespace

bool BuildMarkStatement(uint8_t kind, int32_t download_id, const char* path, std::string* statement) {
  const std::string_view text(path, path == nullptr ? 0 : strnlen(path, kPathBuffer - 1));
  statement->clear();
  if (kind == REWINDLE_KIND_RECORD_LOG) {
    statement->append("UPDATE recordlog SET ErrorMark = 1 WHERE FileUrl LIKE '");
    AppendPrefixPattern(statement, text);
    statement->append("' ESCAPE '");
    statement->push_back(kLikeEscape);
    statement->append("'");
  } else {
    statement->append("UPDATE downloadlog SET Error = 1, ErrorFile = '");
    AppendQuoted(statement, text);
    statement->append("' WHERE ID = ");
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
