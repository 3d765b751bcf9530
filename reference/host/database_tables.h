// The tables of the shipped database as dvrhost reads them through the
// cursor: each column with the reader its declared type needs.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace dvr::host {

// The kind selects the branch in ReadCell and with it the JSON type of the cell. A new kind needs
// its own case there, or its cells come out as null.
enum class ColumnKind { kInteger, kText, kTime, kBool, kSecret };  // kSecret: read as "is it set", never shown

struct DatabaseColumn {
  // Serves both as the name passed to the library's reader and as the key in the JSON row.
  const char* name;
  ColumnKind kind;
};

// The name and order are joined into the SELECT statement unquoted, so both must be valid SQL as
// they stand. The span owns nothing and relies on the column arrays below living as long as the
// program.
struct DatabaseTable {
  const char* name;
  const char* order;  // the ORDER BY of the listing
  std::span<const DatabaseColumn> columns;
};

inline constexpr std::array kLogColumns = {
    DatabaseColumn{"ID", ColumnKind::kInteger}, DatabaseColumn{"LogTime", ColumnKind::kTime},
    DatabaseColumn{"Event", ColumnKind::kText}, DatabaseColumn{"IP", ColumnKind::kText}};
// The key here is FileURL, while the download log has FileUrl; JSON lookups such as TextCell's are
// case-sensitive, so the two cannot be swapped.
inline constexpr std::array kRecordLogColumns = {
    DatabaseColumn{"ID", ColumnKind::kInteger},      DatabaseColumn{"StartTime", ColumnKind::kTime},
    DatabaseColumn{"EndTime", ColumnKind::kTime},    DatabaseColumn{"RecEvent", ColumnKind::kInteger},
    DatabaseColumn{"IP", ColumnKind::kText},         DatabaseColumn{"FileURL", ColumnKind::kText},
    DatabaseColumn{"ErrorMark", ColumnKind::kBool}};
// Password is marked secret, so a row holds "(stored)" or an empty string in its place.
inline constexpr std::array kAddressBookColumns = {
    DatabaseColumn{"ID", ColumnKind::kInteger}, DatabaseColumn{"IpAddress", ColumnKind::kText},
    DatabaseColumn{"Port", ColumnKind::kInteger}, DatabaseColumn{"UserName", ColumnKind::kText},
    DatabaseColumn{"Password", ColumnKind::kSecret}};
inline constexpr std::array kDownloadLogColumns = {
    DatabaseColumn{"ID", ColumnKind::kInteger},     DatabaseColumn{"LogTime", ColumnKind::kTime},
    DatabaseColumn{"IP", ColumnKind::kText},        DatabaseColumn{"HostName", ColumnKind::kText},
    DatabaseColumn{"StartTime", ColumnKind::kTime}, DatabaseColumn{"FileUrl", ColumnKind::kText},
    DatabaseColumn{"Reserve", ColumnKind::kInteger}, DatabaseColumn{"Error", ColumnKind::kBool},
    DatabaseColumn{"ErrorFile", ColumnKind::kText}};
// There is no ID column among these, so the listing is ordered by devname instead.
inline constexpr std::array kPlaybackColumns = {DatabaseColumn{"devname", ColumnKind::kText},
                                                DatabaseColumn{"playpos", ColumnKind::kTime}};
inline constexpr std::array kRecordTimeColumns = {
    DatabaseColumn{"id", ColumnKind::kInteger},      DatabaseColumn{"IP", ColumnKind::kText},
    DatabaseColumn{"type", ColumnKind::kInteger},    DatabaseColumn{"method", ColumnKind::kInteger},
    DatabaseColumn{"starttime", ColumnKind::kTime},  DatabaseColumn{"endtime", ColumnKind::kTime}};

// A table must be listed here for FindTable to find it, and its column array has to be defined
// above.
inline constexpr std::array kDatabaseTables = {
    DatabaseTable{"log", "ID", kLogColumns},
    DatabaseTable{"recordlog", "ID", kRecordLogColumns},
    DatabaseTable{"addressbook", "ID", kAddressBookColumns},
    DatabaseTable{"downloadlog", "ID", kDownloadLogColumns},
    DatabaseTable{"playback", "devname", kPlaybackColumns},
    DatabaseTable{"recordtime", "id", kRecordTimeColumns},
};

// The table of that name, or nullptr.
const DatabaseTable* FindTable(std::string_view name);

}  // namespace dvr::host
