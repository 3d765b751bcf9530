// The status texts a download reports through KMXPB_GetCallError(17, 5):
// Key=Value lines, the "Status" line first. Date-times are written
// "YYYY/MM/DD HH:MM:SS"; the total time is a length, "0/0/0 HH:MM:SS".
#pragma once

#include <string>

#include "dvr_types.h"

namespace dvr::engine {

// The first piece's file is being written.
std::string FirstPieceText(const std::string& path, int total_seconds, const SYSTEMTIME& server_time);
// A further piece's file is being written.
std::string SwitchFileText(const std::string& path);
// Progress: percent of the recording's bytes received, and the recording
// time reached.
std::string ProgressText(int percent, const SYSTEMTIME& server_time);
// Every piece is in; server_time is the recording's end.
std::string EndText(const SYSTEMTIME& server_time);
// The device has no such recording.
std::string NoRecordText();
// A piece could not be written (the destination's disk is full or refuses).
std::string DiskFullText();
// The device broke off or answered what cannot be read.
std::string ErrorText();

}  // namespace dvr::engine
