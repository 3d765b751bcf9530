// The database and files that the start-up benchmark measures DBDllInitial
// on: "log" rows to trim and renumber, and "recordlog" rows whose recording
// and index files exist and whose end time the start-up fills in.
#pragma once

#include <string>

#include "dvr_types.h"

namespace dvr::bench {

// "log" rows with IDs 1..1500: start-up deletes the oldest 500 and renumbers
// the rest.
inline constexpr int kLogRows = 1500;
// Every recording is just long enough to be kept.
inline constexpr long kRecordingSize = 1024;
// Entries per index file; the last one gives the recording's end time.
inline constexpr int kIndexEntries = 2;

// Builds the database at path from the schema, keyed with password, with
// kLogRows "log" rows and record_rows "recordlog" rows (IDs 1..record_rows,
// distinct start times, no end time), each naming a recording in
// files_folder ("<n>.kmx", sparse, kRecordingSize bytes) with its index file
// ("<n>.idx"), which are made too. False (and the reason on stderr) on
// failure.
bool MakeStartupWorkload(const std::string& schema, const std::string& path, const std::string& password,
                         const std::string& files_folder, int record_rows);

// The database's date-time text "YYYY-MM-DD HH:MM:SS" of a time.
std::string DateTimeText(const SYSTEMTIME& time);
// The time second seconds after 2024-01-01 00:00:00 (for up to 28 days).
SYSTEMTIME WorkloadTime(long second);

}  // namespace dvr::bench
