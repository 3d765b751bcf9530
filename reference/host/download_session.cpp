#include "reference/host/download_session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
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
// How often a waiting download reads the library's record for a broken download.
constexpr std::chrono::milliseconds kRecordCheckInterval{200};
// Longer than the engine waits for a device's answer to one request
// (connection and reply): by then a download has given its first status.
constexpr std::chrono::seconds kFirstStatusWait{30};

RemoteTarget TargetOf(const DeviceLogin& login) {
  RemoteTarget target{};
  CopyField(target.user_name, login.user, "the user name");
  CopyField(target.password, login.Password(), "the password");
  CopyField(target.address, login.address, "the address");
  CopyField(target.port_text, std::to_string(login.port), "the port");
  CopyField(target.search_command, kSearchCommand, "the search command");
  return target;
}

// The search list the library left in info, copied out; its nodes are freed.
std::vector<SearchListNode> TakeNodes(DiskInfo& info) {
  std::vector<SearchListNode> nodes;
  for (SearchListNode* node = info.first_node; node != nullptr;) {
    nodes.push_back(*node);
    SearchListNode* next = node->next;
    std::free(node);
    node = next;
  }
  info.first_node = nullptr;
  info.last_node = nullptr;
  return nodes;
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

namespace {

// The recordings the search list of one disk gives, freed from the library's
// nodes, in the order listed; a failed query throws.
std::vector<FoundRecording> SearchDisk(MessageLoop& loop, const StreamdeskApi& api, int slot, RemoteTarget& target,
                                       int disk, int entries) {
  target.disk_number = disk;
  target.list_number = entries;
  auto list = std::make_unique<DiskInfo>();
  const int listed = loop.Invoke([&] { return api.GetDeviceConfig(slot, kQuerySearchList, &target, list.get()); });
  std::vector<FoundRecording> found;
  for (const SearchListNode& node : TakeNodes(*list)) {
    FoundRecording recording;
    recording.name = std::string(node.name, strnlen(node.name, sizeof node.name));
    recording.number = node.number;
    recording.disk = disk;
    recording.start = node.time;
    int channel = 0;
    char rest = 0;
    if (std::sscanf(recording.name.c_str(), "CH%d%c", &channel, &rest) == 1 && channel > 0) recording.channel = channel;
    found.push_back(std::move(recording));
  }
  if (listed != 1) throw HostError(ExitCode::kFailure, "the recorder did not answer the search of disk " + std::to_string(disk));
  return found;
}

// The recorder's disks in the order it reports them.
std::vector<int> Disks(MessageLoop& loop, const StreamdeskApi& api, int slot, RemoteTarget& target) {
  auto disks = std::make_unique<DiskInfo>();
  const int answered = loop.Invoke([&] { return api.GetDeviceConfig(slot, kQueryDiskInfo, &target, disks.get()); });
  TakeNodes(*disks);
  if (answered != 1) throw HostError(ExitCode::kFailure, "the recorder did not answer the disk query");
  const int count = std::clamp(disks->disk_count, 0, static_cast<int32_t>(CONFIG_DISKS));
  return std::vector<int>(disks->disks, disks->disks + count);
}

}  // namespace

std::optional<FoundRecording> FindRecording(MessageLoop& loop, const StreamdeskApi& api, int slot,
                                            const DeviceLogin& login, const RecordingWanted& wanted) {
  RemoteTarget target = TargetOf(login);
  for (const int disk : Disks(loop, api, slot, target)) {
    if (wanted.disk && disk != *wanted.disk) continue;
    const std::vector<FoundRecording> listed =
        SearchDisk(loop, api, slot, target, disk, wanted.number ? kWholeSearchList : kSearchListEntries);
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const FoundRecording& r) { return !wanted.number || r.number == *wanted.number; });
    if (found != listed.end()) return *found;
  }
  return std::nullopt;
}

std::vector<FoundRecording> ListRecordings(MessageLoop& loop, const StreamdeskApi& api, int slot,
                                           const DeviceLogin& login) {
  RemoteTarget target = TargetOf(login);
  std::vector<FoundRecording> all;
  for (const int disk : Disks(loop, api, slot, target)) {
    std::vector<FoundRecording> listed = SearchDisk(loop, api, slot, target, disk, kWholeSearchList);
    all.insert(all.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
  }
  return all;
}

std::string FileStemOf(const std::string& name) {
  if (name.empty()) return "recording";
  std::string stem = name;
  for (char& c : stem) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  return stem;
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
  on_terminal_ = true;
  if (Start(login, recording, destination) == 1) Wait(wait);
  DownloadOutcome outcome = Stop();
  if (outcome.start_result == 1 && shown_percent_ >= 0 && terminal_) std::cerr << '\n';
  return outcome;
}

int DownloadSession::Start(const DeviceLogin& login, const FoundRecording& recording, const std::string& destination,
                           std::function<void(int percent)> on_percent) {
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

  const int started = loop_.Invoke([&] {
    on_percent_ = std::move(on_percent);
    DownloadInfo prior{};
    playback_.api().PlaybackGetDownloadInfo(&prior);
    prior_result_ = prior.result;
    started_at_ = std::chrono::steady_clock::now();
    return playback_.api().PlaybackDLStart(loop_.window(), &request, 0, kFullVolume);
  });
  std::lock_guard lock(mutex_);
  outcome_.start_result = started;
  return started;
}

bool DownloadSession::Over() const {
  return outcome_.ended || outcome_.no_record || outcome_.disk_full || outcome_.broken;
}

bool DownloadSession::Wait(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::unique_lock lock(mutex_);
  if (outcome_.start_result != 1) return false;
  while (!Over() && !cancel_) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    if (changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, kRecordCheckInterval),
                          [this] { return Over() || cancel_; })) {
      break;
    }
    lock.unlock();
    loop_.Invoke([this] {
      CheckRecord();
      return 0;
    });
    lock.lock();
  }
  return Over() && !cancel_;
}

void DownloadSession::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  changed_.notify_all();
}

DownloadOutcome DownloadSession::Stop() {
  // Stopping joins the engine's download thread: nothing rewrites the
  // library's record after it, and what it posted is queued before the
  // Invoke below.
  DownloadOutcome outcome;
  bool started = false;
  {
    std::lock_guard lock(mutex_);
    started = outcome_.start_result == 1;
  }
  loop_.Invoke([&] {
    if (started) {
      playback_.api().PlaybackStop(REWINDLE_DOWNLOAD_CHANNEL, 1);
      CheckRecord();
    }
    on_percent_ = nullptr;
    std::lock_guard lock(mutex_);
    outcome_.cancelled = cancel_ && !Over();
    outcome = outcome_;
    ReleasePosted(outcome);
    return 0;
  });
  return outcome;
}

void DownloadSession::CheckRecord() {
  DownloadInfo latest{};
  if (playback_.api().PlaybackGetDownloadInfo(&latest) != 1 || latest.result != 0) return;
  {
    std::lock_guard lock(mutex_);
    if (outcome_.ended || outcome_.no_record || outcome_.disk_full) return;
    // A record that read 0 before the start says nothing until a status came, or should have.
    const bool unheard = outcome_.messages == 0 && prior_result_ == 0;
    if (unheard && std::chrono::steady_clock::now() - started_at_ < kFirstStatusWait) return;
    outcome_.broken = true;
  }
  changed_.notify_all();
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
  if (percent < 0) return;
  if (on_terminal_) ShowProgress(percent);
  if (on_percent_) on_percent_(percent);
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
