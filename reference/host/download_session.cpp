#include "reference/host/download_session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "config_commands.h"
#include "device_config.h"
#include "keepbook.h"
#include "reference/host/config_types.h"
#include "reference/host/exit_codes.h"
#include "reference/host/recording_files.h"
#include "reference/host/time_text.h"
#include "reference/playback_engine/download_source.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

// The download status results of DownloadInfo that matter to the host.
constexpr uint8_t kResultNoRecordData = 1;
constexpr uint8_t kResultNormal = 2;
constexpr uint8_t kResultDownloadFirst = 4;
constexpr uint8_t kResultSwitchFile = 5;
constexpr uint8_t kResultDownloadEnd = 6;

constexpr const char kSearchCommand[] = "latest";
// Recordings asked for in one search list query: the first listed comes
// from a short list, a recording by number from the whole disk.
constexpr int kSearchListEntries = 16;
constexpr int kWholeSearchList = 1000;
constexpr int kProgressBarWidth = 40;
// Off a terminal the bar is written as a line at every tenth.
constexpr int kProgressLineStep = 10;
constexpr unsigned int kFullVolume = 0xFFFF;

RemoteTarget TargetOf(const DeviceLogin& login) {
  RemoteTarget target{};
  CopyField(target.user_name, login.user, "the user name");
  CopyField(target.password, login.Password(), "the password");
  CopyField(target.address, login.address, "the address");
  CopyField(target.port_text, std::to_string(login.port), "the port");
  CopyField(target.search_command, kSearchCommand, "the search command");
  return target;
}

// Frees the search list the library left in info; the first node that
// wanted accepts copied out first.
template <typename Accept>
std::optional<SearchListNode> TakeNode(DiskInfo& info, Accept wanted) {
  std::optional<SearchListNode> found;
  for (SearchListNode* node = info.first_node; node != nullptr;) {
    if (!found && wanted(*node)) found = *node;
    SearchListNode* next = node->next;
    std::free(node);
    node = next;
  }
  info.first_node = nullptr;
  info.last_node = nullptr;
  return found;
}

}  // namespace

std::string ProgressBar(int percent) {
  const int filled = percent * kProgressBarWidth / 100;
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(kProgressBarWidth - filled), '.') + "] ";
  const std::string number = std::to_string(percent);
  return bar + std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number + "%";
}

std::optional<DownloadedGroup> ReadDownloadedGroup(const std::string& first_piece) {
  DownloadedGroup group;
  group.path = fs::path(first_piece).replace_extension(".grp").string();
  const std::optional<std::vector<std::string>> pieces = GroupPieces(group.path);
  if (!pieces) return std::nullopt;
  group.pieces = static_cast<int>(pieces->size());
  for (const std::string& piece : *pieces) {
    for (const char* extension : {".kmx", ".idx"}) {
      const std::string name = fs::path(piece).replace_extension(extension).string();
      std::error_code error;
      const uintmax_t size = fs::file_size(name, error);
      if (error) {
        group.missing.push_back(name);
      } else {
        group.bytes += size;
      }
    }
  }
  return group;
}

std::optional<FoundRecording> FindRecording(MessageLoop& loop, const StreamdeskApi& api, int slot,
                                            const DeviceLogin& login, const RecordingWanted& wanted) {
  RemoteTarget target = TargetOf(login);
  auto disks = std::make_unique<DiskInfo>();
  const int answered = loop.Invoke([&] { return api.GetDeviceConfig(slot, kQueryDiskInfo, &target, disks.get()); });
  TakeNode(*disks, [](const SearchListNode&) { return false; });
  if (answered != 1) throw HostError(ExitCode::kFailure, "the recorder did not answer the disk query");
  const int disk_count = std::min(disks->disk_count, static_cast<int32_t>(CONFIG_DISKS));
  for (int i = 0; i < disk_count; ++i) {
    if (wanted.disk && disks->disks[i] != *wanted.disk) continue;
    target.disk_number = disks->disks[i];
    target.list_number = wanted.number ? kWholeSearchList : kSearchListEntries;
    auto list = std::make_unique<DiskInfo>();
    const int listed = loop.Invoke([&] { return api.GetDeviceConfig(slot, kQuerySearchList, &target, list.get()); });
    const std::optional<SearchListNode> node =
        TakeNode(*list, [&](const SearchListNode& n) { return !wanted.number || n.number == *wanted.number; });
    if (listed != 1) {
      throw HostError(ExitCode::kFailure, "the recorder did not answer the search of disk " + std::to_string(target.disk_number));
    }
    if (!node) continue;
    FoundRecording found;
    found.name = std::string(node->name, strnlen(node->name, sizeof node->name));
    found.number = node->number;
    found.disk = target.disk_number;
    found.start = node->time;
    return found;
  }
  return std::nullopt;
}

std::string DeviceTitle(MessageLoop& loop, const StreamdeskApi& api, int slot, const std::string& fallback) {
  auto general = std::make_unique<GeneralSettings>();
  if (loop.Invoke([&] { return api.GetDeviceConfig(slot, kQueryGeneral, nullptr, general.get()); }) != 1) return fallback;
  const std::string title(general->device_title, strnlen(general->device_title, sizeof general->device_title));
  return title.empty() ? fallback : title;
}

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

DownloadSession::DownloadSession(MessageLoop& loop, PlaybackSession& playback)
    : loop_(loop), playback_(playback), terminal_(isatty(STDERR_FILENO) == 1) {
  loop_.Handle(REWINDLE_MSG_DOWNLOAD, [this](uintptr_t, intptr_t lparam) { OnStatus(lparam); });
  loop_.Handle(REWINDLE_MSG_DISK_FULL, [this](uintptr_t, intptr_t) {
    {
      std::lock_guard lock(mutex_);
      outcome_.disk_full = true;
    }
    changed_.notify_all();
  });
}

DownloadSession::~DownloadSession() {
  loop_.Handle(REWINDLE_MSG_DOWNLOAD, nullptr);
  loop_.Handle(REWINDLE_MSG_DISK_FULL, nullptr);
}

DownloadOutcome DownloadSession::Run(const DeviceLogin& login, const FoundRecording& recording,
                                     const std::string& destination, std::chrono::milliseconds wait) {
  DownloadSource source{};
  CopyField(source.address, login.address, "the address");
  source.port = login.port;
  CopyField(source.user, login.user, "the user name");
  CopyField(source.password, login.Password(), "the password");
  source.disk = recording.disk;
  source.number = recording.number;
  DownloadRequest request{};
  std::memcpy(request.engine_164, &source, sizeof source);
  CopyField(request.destination_path, destination, "the destination path");

  const int started = loop_.Invoke(
      [&] { return playback_.api().PlaybackDLStart(loop_.window(), &request, 0, kFullVolume); });
  bool over = false;
  {
    std::unique_lock lock(mutex_);
    outcome_.start_result = started;
    if (started == 1) {
      over = changed_.wait_for(lock, wait, [this] { return outcome_.ended || outcome_.no_record || outcome_.disk_full; });
    }
  }
  // Stopping joins the engine's download thread: nothing rewrites the
  // library's record after it, and what it posted is queued before the
  // Invoke below.
  DownloadOutcome outcome;
  loop_.Invoke([&] {
    playback_.api().PlaybackStop(REWINDLE_DOWNLOAD_CHANNEL, 1);
    std::lock_guard lock(mutex_);
    outcome = outcome_;
    ReleasePosted(outcome);
    return 0;
  });
  if (started == 1 && (over || shown_percent_ >= 0) && terminal_) std::cerr << '\n';
  return outcome;
}

void DownloadSession::OnStatus(intptr_t lparam) {
  posted_.push_back(lparam);
  DownloadInfo latest{};
  if (playback_.api().PlaybackGetDownloadInfo(&latest) != 1) return;
  int percent = -1;
  {
    std::lock_guard lock(mutex_);
    ++outcome_.messages;
    if (latest.result == kResultNoRecordData) outcome_.no_record = true;
    if (latest.result == kResultDownloadEnd) outcome_.ended = true;
    // The percent is written by the normal texts; the end keeps the last one.
    const bool carries_percent = latest.result == kResultNormal || latest.result == kResultDownloadEnd;
    if (carries_percent && (outcome_.percents.empty() || outcome_.percents.back() != latest.recorder_percent)) {
      outcome_.percents.push_back(latest.recorder_percent);
      percent = latest.recorder_percent;
    }
  }
  changed_.notify_all();
  if (percent >= 0) ShowProgress(percent);
}

void DownloadSession::ShowProgress(int percent) {
  if (terminal_) {
    std::cerr << "\rdownload " << ProgressBar(percent) << std::flush;
  } else if (percent / kProgressLineStep != shown_percent_ / kProgressLineStep || shown_percent_ < 0) {
    std::cerr << "download " << ProgressBar(percent) << '\n';
  }
  shown_percent_ = percent;
}

void DownloadSession::ReleasePosted(DownloadOutcome& outcome) {
  // Each copy is a block of its own, still held, so an address posted twice
  // is the library's record. Without one, a block that reads as the
  // library's record now may be it and is left alone (at most one copy is
  // lost, and only for a download that stopped before its second status).
  std::map<intptr_t, int> times;
  for (const intptr_t address : posted_) ++times[address];
  intptr_t library_record = 0;
  for (const auto& [address, count] : times) library_record = count > 1 ? address : library_record;
  DownloadInfo current{};
  playback_.api().PlaybackGetDownloadInfo(&current);
  for (const intptr_t address : posted_) {
    auto* info = reinterpret_cast<DownloadInfo*>(address);
    if (info == nullptr || address == library_record) continue;
    if (info->result != kResultDownloadFirst && info->result != kResultSwitchFile) continue;
    if (library_record == 0 && std::memcmp(info, &current, sizeof current) == 0) continue;
    outcome.pieces.emplace_back(info->file_path, strnlen(info->file_path, sizeof info->file_path));
    std::free(info);
  }
  posted_.clear();
}

}  // namespace dvr::host
