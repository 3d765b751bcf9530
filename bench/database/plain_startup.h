// What DBDllInitial does to the database, written directly against SQLCipher
// as the fastest plain program would: the figure the library's start-up is
// held against.
#pragma once

#include <string>

namespace dvr::bench {

// Opens the database and, in one transaction: reads "SELECT * FROM log ORDER
// BY ID" and deletes all but the newest 1000 rows; reads each of "log",
// "recordlog", "addressbook" and "downloadlog" in ID order and renumbers
// their IDs 1..N; reads "SELECT * FROM recordlog ORDER BY StartTime" and, for
// each row, examines the recording file and its index file and stores the
// last index entry's time as the end time of a row that has none. Every
// column of every row read is fetched, as the library's cursor does. False
// (and the reason on stderr) on failure.
bool RunPlainStartup(const std::string& database, const std::string& password);

// The compaction pass done directly: the database exported into scratch
// keyed with the same password, then the scratch copied over the database
// and deleted.
bool RunPlainCompaction(const std::string& database, const std::string& scratch, const std::string& password);

}  // namespace dvr::bench
