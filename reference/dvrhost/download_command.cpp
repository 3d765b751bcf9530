// dvrhost download: the first recording a recorder lists (or the one of a
// number, on whichever disk holds it) fetched into a folder, with a progress
// bar on stderr, and its row written into the download log.
#include <filesystem>
#include <iostream>

#include "reference/dvrhost/commands.h"
#include "reference/host/download_session.h"
#include "reference/dvrhost/single_device.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

// Ten minutes for the whole transfer.
constexpr std::chrono::milliseconds kDownloadWait{600000};

}  // namespace

// Each stage that goes wrong throws a HostError, so the result is printed only for a download
// whose pieces are all on disk.
ExitCode RunDownload(const CommandContext& context, const DownloadOptions& options) {
  SingleDevice device(context, options.login);
  RecordingWanted wanted;
  // A number or disk of zero or less means not given, and the field is left as RecordingWanted
  // sets it. With neither, the search is free to take the first recording listed.
  if (options.number > 0) wanted.number = options.number;
  if (options.disk > 0) wanted.disk = options.disk;
  const std::optional<FoundRecording> recording =
      FindRecording(device.loop(), device.live().api(), device.monitor().slot(), device.login(), wanted);
  if (!recording) {
    throw HostError(ExitCode::kFailure, options.number > 0 ? "the recorder does not have that recording (number " +
                                                                 std::to_string(options.number) + ")"
                                                           : "the recorder lists no recording");
  }
  const fs::path folder(options.folder);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw HostError(ExitCode::kFailure, "cannot make " + folder.string() + ": " + error.message());
  // The recording's name goes through FileStemOf() before it becomes a file name in the folder.
  const std::string destination = (folder / (FileStemOf(recording->name) + ".kmx")).string();
  // The device may come without a database; the playback session then gets a null module, and the
  // log row below is skipped.
  PlaybackSession playback(device.loop(), context.Libraries(), device.database() ? device.database()->module() : nullptr);
  DownloadOutcome outcome;
  {
    // The block ends the download session before the outcome is judged; the outcome itself is
    // declared outside and stays usable.
    DownloadSession download(device.loop(), playback);
    outcome = download.Run(device.login(), *recording, destination, kDownloadWait);
  }
  // A refused start is ruled out first, then the named causes, and last a download that simply
  // never ended, so the message gives the most specific reason.
  if (outcome.start_result != 1) throw HostError(ExitCode::kFailure, "PlaybackDLStart refused the download");
  if (outcome.disk_full) throw HostError(ExitCode::kFailure, "the folder cannot be written (hdd_no_size)");
  if (outcome.no_record) throw HostError(ExitCode::kFailure, "the recorder does not have that recording");
  if (!outcome.ended) throw HostError(ExitCode::kFailure, "the download did not end");
  const std::optional<DownloadedGroup> group = ReadDownloadedGroup(destination);
  // A download that ended is still checked on disk: the group file must be readable and list no
  // missing piece.
  if (!group || !group->missing.empty()) throw HostError(ExitCode::kFailure, "the downloaded pieces are not all there");
  nlohmann::json out{{"recording", recording->name},
                     {"number", recording->number},
                     {"disk", recording->disk},
                     {"group_file", group->path},
                     {"pieces", outcome.pieces},
                     {"bytes", group->bytes}};
  if (DatabaseSession* database = device.database()) {
    const std::string name = DeviceTitle(device.loop(), device.live().api(), device.monitor().slot(), device.login().address);
    out["download_log"] = LogDownload(*database, name, device.login(), *recording, destination);
  }
  // JSON is printed either way; the json option only spreads it over indented lines.
  std::cout << (context.json ? out.dump(2) : out.dump()) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
