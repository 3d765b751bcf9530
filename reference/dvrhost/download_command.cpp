// dvrhost download: the first recording a recorder lists (or the one named
// by disk and number) fetched into a folder, with a progress bar on stderr.
#include <filesystem>
#include <iostream>

#include "reference/dvrhost/commands.h"
#include "reference/host/download_session.h"
#include "reference/dvrhost/single_device.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kDownloadWait{600000};

}  // namespace

ExitCode RunDownload(const CommandContext& context, const DownloadOptions& options) {
  const fs::path folder = fs::absolute(options.folder);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw HostError(ExitCode::kFailure, "cannot make " + folder.string());
  SingleDevice device(context, options.login);
  std::optional<FoundRecording> recording;
  if (options.number > 0) {
    recording = FoundRecording{"recording" + std::to_string(options.number), options.number, options.disk, {}};
  } else {
    recording = FindRecording(device.loop(), device.live().api(), device.monitor().slot(), options.login);
  }
  if (!recording) throw HostError(ExitCode::kFailure, "the recorder lists no recording");
  const std::string destination = (folder / (recording->name + ".kmx")).string();
  if (destination.find(' ') != std::string::npos) {
    throw HostError(ExitCode::kBadArguments, "the folder's path may not hold a blank");
  }
  PlaybackSession playback(device.loop(), context.Libraries(), device.database() ? device.database()->module() : nullptr);
  DownloadOutcome outcome;
  {
    DownloadSession download(device.loop(), playback);
    outcome = download.Run(options.login, *recording, destination, kDownloadWait);
  }
  if (outcome.start_result != 1) throw HostError(ExitCode::kFailure, "PlaybackDLStart refused the download");
  if (outcome.disk_full) throw HostError(ExitCode::kFailure, "the folder cannot be written (hdd_no_size)");
  if (outcome.no_record) throw HostError(ExitCode::kFailure, "the recorder does not have that recording");
  if (!outcome.ended) throw HostError(ExitCode::kFailure, "the download did not end");
  const std::optional<DownloadedGroup> group = ReadDownloadedGroup(destination);
  if (!group || !group->missing.empty()) throw HostError(ExitCode::kFailure, "the downloaded pieces are not all there");
  const nlohmann::json out{{"recording", recording->name},
                           {"number", recording->number},
                           {"disk", recording->disk},
                           {"group_file", group->path},
                           {"pieces", outcome.pieces},
                           {"bytes", group->bytes}};
  std::cout << (context.json ? out.dump(2) : out.dump()) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
