/*
 * Builds the status texts of a download from the values given, without keeping any state. Each
 * line ends with a newline, the last included.
 */
#include "reference/playback_engine/download_status_text.h"

#include <cstdio>

namespace dvr::engine {

namespace {

// Fields are padded with zeros: 5 March 2024, 9:07:02 gives "2024/03/05 09:07:02".
std::string DateTime(const SYSTEMTIME& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

// Hours are not carried into days: 3725 seconds give "0/0/0 01:02:05" and 90000 give "0/0/0
// 25:00:00".
std::string Length(int seconds) {
  char text[40];
  std::snprintf(text, sizeof text, "0/0/0 %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace

std::string FirstPieceText(const std::string& path, int total_seconds, const SYSTEMTIME& server_time) {
  return "Status=download_first\nFile.Path=" + path + "\nDownload.TotalTime=" + Length(total_seconds) +
         "\nServer.Time=" + DateTime(server_time) + "\n";
}

std::string SwitchFileText(const std::string& path) { return "Status=download_switch_file\nFile.Path=" + path + "\n"; }

// The percent is written as given, so keeping it in range is up to the caller.
std::string ProgressText(int percent, const SYSTEMTIME& server_time) {
  return "Status=normal\nServer.Time=" + DateTime(server_time) + "\nDVR.Percent=" + std::to_string(percent) + "\n";
}

std::string EndText(const SYSTEMTIME& server_time) {
  return "Status=download_end\nServer.Time=" + DateTime(server_time) + "\n";
}

std::string NoRecordText() { return "Status=no_record_data\n"; }
std::string DiskFullText() { return "Status=hdd_no_size\n"; }
std::string ErrorText() { return "Status=error\n"; }

}  // namespace dvr::engine
