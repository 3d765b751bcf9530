// dvrhost download: the first recording a recorder lists (or the one of a
// number, on whichever disk holds it) fetched into a folder, with a progress
// bar on stderr, and its row written into the download log.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "device_config.h"
#include "keepbook.h"
#include "reference/dvrhost/commands.h"
#include "reference/dvrhost/config_types.h"
#include "reference/dvrhost/download_session.h"
#include "reference/dvrhost/single_device.h"
#include "reference/dvrhost/time_text.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kDownloadWait{600000};

// The device's title, as the download log names the device; its address
// when the title cannot be read or is empty.
std::string DeviceName(SingleDevice& device) {
  const DeviceLogin& login = device.login();
  auto general = std::make_unique<GeneralSettings>();
  try {
    device.Get(kQueryGeneral, nullptr, general.get(), "the general settings");
  } catch (const HostError&) {
    return login.address;
  }
  const std::string title(general->device_title, strnlen(general->device_title, sizeof general->device_title));
  return title.empty() ? login.address : title;
}

// The download's row in the download log, as a viewer writes it: when, from
// which device, the recording's start and the first piece's path. Whether
// the library took it.
bool LogDownload(DatabaseSession& database, const std::string& device_name, const DeviceLogin& login,
                 const FoundRecording& recording, const std::string& first_piece) {
  KeepbookDownloadLog row{};
  row.log_time = LocalNow();
  row.start_time = recording.start;
  CopyField(row.address, login.address, "the address");
  CopyField(row.host_name, device_name.substr(0, sizeof row.host_name - 1), "the device name");
  CopyField(row.file_path, first_piece, "the downloaded file's path");
  return database.api().DBAddRecord(KEEPBOOK_DOWNLOAD_LOG, &row) == 1;
}

}  // namespace

ExitCode RunDownload(const CommandContext& context, const DownloadOptions& options) {
  SingleDevice device(context, options.login);
  RecordingWanted wanted;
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
  const std::string destination = (folder / (recording->name + ".kmx")).string();
  PlaybackSession playback(device.loop(), context.Libraries(), device.database() ? device.database()->module() : nullptr);
  DownloadOutcome outcome;
  {
    DownloadSession download(device.loop(), playback);
    outcome = download.Run(device.login(), *recording, destination, kDownloadWait);
  }
  if (outcome.start_result != 1) throw HostError(ExitCode::kFailure, "PlaybackDLStart refused the download");
  if (outcome.disk_full) throw HostError(ExitCode::kFailure, "the folder cannot be written (hdd_no_size)");
  if (outcome.no_record) throw HostError(ExitCode::kFailure, "the recorder does not have that recording");
  if (!outcome.ended) throw HostError(ExitCode::kFailure, "the download did not end");
  const std::optional<DownloadedGroup> group = ReadDownloadedGroup(destination);
  if (!group || !group->missing.empty()) throw HostError(ExitCode::kFailure, "the downloaded pieces are not all there");
  nlohmann::json out{{"recording", recording->name},
                     {"number", recording->number},
                     {"disk", recording->disk},
                     {"group_file", group->path},
                     {"pieces", outcome.pieces},
                     {"bytes", group->bytes}};
  if (DatabaseSession* database = device.database()) {
    out["download_log"] = LogDownload(*database, DeviceName(device), device.login(), *recording, destination);
  }
  std::cout << (context.json ? out.dump(2) : out.dump()) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
