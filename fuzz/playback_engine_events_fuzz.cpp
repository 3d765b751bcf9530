// Fuzzes what the playback engine hands to Rewindle: status texts through
// the event entry point (the download status of source 17 and the repair
// status of source 18), and an index file read when a channel opens a
// recording with a time range. Input: one byte that chooses the separator
// position, then a text and an index file split at the first NUL after the
// first 32 bytes, which are the range start and end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "rewindle.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;

constexpr std::size_t kRangeBytes = 2 * sizeof(SYSTEMTIME);
constexpr std::size_t kRecordingHeaderSize = 80;
constexpr const char* kAudioDeviceSetting = "DVR_AUDIO_DEVICE";
constexpr const char* kNullAudioDevice = "null";

// The host window: copies of the download status are the host's to free.
void Post(HostWindow*, uint32_t message, uintptr_t, intptr_t lparam) {
  if (message != REWINDLE_MSG_DOWNLOAD) return;
  auto* info = reinterpret_cast<DownloadInfo*>(lparam);
  Check(std::memchr(info->file_path, '\0', sizeof(info->file_path)) != nullptr);
  if (info->result == 4 || info->result == 5) std::free(info);
}

int32_t Accept(PlaybackEngine*) { return 1; }
int32_t AcceptTable(PlaybackEngine*, const PlaybackEntryPoints*) { return 1; }
int32_t AcceptOpen(PlaybackEngine*, int32_t*, void* params, int32_t, int32_t) {
  const auto* open = static_cast<const OpenParams*>(params);
  Check(std::memchr(open->path, '\0', sizeof(open->path)) != nullptr);
  return 1;
}
int32_t AcceptChannel(PlaybackEngine*, int32_t) { return 1; }
int32_t AcceptControl(PlaybackEngine*, int32_t, int32_t, int32_t, int32_t) { return 1; }
int32_t AcceptDisplay(PlaybackEngine*, int32_t, int32_t) { return 1; }
int32_t AcceptStart(PlaybackEngine*, const void*, int32_t, int32_t, int32_t) { return 1; }
int32_t AcceptHold(PlaybackEngine*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; }
int32_t AcceptFour(PlaybackEngine*, int32_t, int32_t, int32_t, int32_t) { return 1; }

const PlaybackEngineOps kOperations = {&AcceptTable, &AcceptOpen,  &AcceptChannel, &AcceptControl,
                                       &AcceptDisplay, &AcceptStart, &AcceptFour,   &Accept,
                                       &AcceptHold,  &AcceptFour,  &AcceptFour};
PlaybackEngine engine{&kOperations};
HostWindow window{&Post};

// The recording and its index in a folder of this process, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "playback-events-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    recording_ = folder_ + "/r.kmx";
    index_ = folder_ + "/r.idx";
    std::ofstream(recording_, std::ios::binary) << std::string(kRecordingHeaderSize, '\0');
    // The library sets the volume of its sound output at every start: the
    // null device takes it without a sound card, unless one is named.
    setenv(kAudioDeviceSetting, kNullAudioDevice, 0);
    if (PlaybackDllInitail(nullptr, &engine) != 1) std::abort();
    RegMsgHwnd(&window);
  }
  ~Scratch() {
    PlaybackDllClose();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& recording() const { return recording_; }
  const std::string& index() const { return index_; }

 private:
  std::string folder_;
  std::string recording_;
  std::string index_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (size < kRangeBytes) return 0;
  SYSTEMTIME range[2];
  std::memcpy(range, data, kRangeBytes);
  const auto* rest = reinterpret_cast<const char*>(data + kRangeBytes);
  const std::size_t rest_size = size - kRangeBytes;
  const auto* nul = static_cast<const char*>(std::memchr(rest, '\0', rest_size));
  const std::size_t text_size = nul != nullptr ? static_cast<std::size_t>(nul - rest) : rest_size;
  const std::string text(rest, text_size);
  const std::size_t index_offset = nul != nullptr ? text_size + 1 : rest_size;

  KMXPB_GetCallError(REWINDLE_DOWNLOAD_CHANNEL, 5, reinterpret_cast<long>(text.c_str()), 0);
  KMXPB_GetCallError(REWINDLE_REPAIR_SOURCE, 6, reinterpret_cast<long>(text.c_str()), 0);
  DownloadInfo info{};
  Check(PlaybackGetDownloadInfo(&info) == 1);
  Check(info.result <= 6);

  std::ofstream(scratch.index(), std::ios::binary | std::ios::trunc)
      .write(rest + index_offset, static_cast<std::streamsize>(rest_size - index_offset));
  int channel = 0;
  PlaybackChannel* record = PlaybackInitial(1, &channel, REWINDLE_KIND_RECORD_LOG, 0);
  Check(record != nullptr);
  std::strncpy(record->first_node->path, scratch.recording().c_str(), REWINDLE_PATH_BUFFER - 1);
  record->time_range = 1;
  record->range_start = range[0];
  record->range_end = range[1];
  record->range_end_flag = 1;
  Check(PlaybackStart(channel, nullptr, nullptr, 0, 1) == 1);
  Check(record->range_start_offset == record->open_params->range_start_offset);
  PlaybackStop(channel, 1);
  return 0;
}
