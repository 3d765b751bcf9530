// dvrhost export: a span of recorded time from .kmx recordings into one MP4
// file (the host layer's export), with a progress bar on stderr.
#include <iostream>

#include <nlohmann/json.hpp>

#include "reference/dvrhost/commands.h"
#include "reference/host/download_session.h"
#include "reference/host/time_text.h"
#include "reference/host/mp4_export.h"

namespace dvr::host {

namespace {

// The option's name is passed in only for the error message, so the user sees which of the two
// times was wrong.
SYSTEMTIME SpanTime(const std::string& text, const char* option) {
  const std::optional<SYSTEMTIME> time = ParseDeviceTime(text);
  if (!time) {
    throw HostError(ExitCode::kBadArguments, std::string(option) + " takes \"YYYY-MM-DD HH:MM:SS\", not " + text);
  }
  return *time;
}

}  // namespace

ExitCode RunExport(const CommandContext& context, const ExportOptions& options) {
  Mp4ExportRequest request;
  request.recordings = options.files;
  request.from = SpanTime(options.from, "--from");
  request.to = SpanTime(options.to, "--to");
  request.output = options.output;
  // The carriage return redraws the bar on the same line, and the flush makes it appear without a
  // line end. It goes to stderr, which keeps stdout to the result alone.
  request.progress = [](int percent) { std::cerr << "\rexport " << ProgressBar(percent) << std::flush; };
  const Mp4ExportResult result = ExportMp4(request);
  // Ends the bar's line, so an error message starts on a fresh one.
  std::cerr << '\n';
  if (!result.ok()) {
    // A bad span counts as wrong arguments, since it comes from the two options; any other status
    // is a plain failure.
    throw HostError(result.status == Mp4ExportStatus::kBadSpan ? ExitCode::kBadArguments : ExitCode::kFailure,
                    std::string(Mp4ExportStatusName(result.status)) + ": " + result.message);
  }
  const nlohmann::json out{{"output", options.output},
                           {"pictures", result.pictures},
                           {"sound_bytes", result.sound_bytes},
                           {"first", TimeText(result.first)},
                           {"last", TimeText(result.last)},
                           {"duration_ms", result.duration_ms}};
  std::cout << (context.json ? out.dump(2) : out.dump()) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
