/*
 * Fetches a device's recording over HTTP on the object's own thread and reports its course through
 * the registered entry point. Run drives Download, which gets the description, writes the group
 * file, fetches the pieces range by range and finally renames everything; the outcome it returns
 * picks the last report. The list of written names links the steps: writing adds to it, renaming
 * empties it, and cleanup deletes what is left. Callers on other threads touch the transfer
 * through the pause and stop flags, which are looked at between ranges, so a request under way
 * runs to its end first.
 */
#include "reference/playback_engine/remote_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/recording_files.h"
#include "reference/capturist/kmx_format.h"
#include "reference/live_engine/http_request.h"
#include "reference/live_engine/url_template.h"
#include "reference/playback_engine/download_status_text.h"
#include "reference/playback_engine/engine_records.h"

namespace dvr::engine {

namespace {

constexpr live_engine::RequestTimeouts kTimeouts{3000, 10000};
constexpr int kHttpNotFound = 404;

// A text that fills its whole array has no terminating zero, so the search for one is bounded by
// the field's size.
std::string Field(const char* text) { return std::string(text, strnlen(text, REFERENCE_DOWNLOAD_TEXT_FIELD)); }

// write may take fewer bytes than it was given, so the rest is offered again until nothing
// remains.
bool WriteAll(int descriptor, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(descriptor, bytes, length);
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// A file written from the start, closed with the object.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path)
      : descriptor_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
  ~OutputFile() { Close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  bool IsOpen() const { return descriptor_ >= 0; }
  bool Write(const char* bytes, std::size_t length) { return WriteAll(descriptor_, bytes, length); }
  // The result matters because a failed write may show up only at close. Clearing the descriptor
  // makes the destructor's second call do nothing.
  bool Close() {
    if (descriptor_ < 0) return true;
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    return closed;
  }

 private:
  int descriptor_;
};

// Where a file of the download is written until the whole download is in.
std::string TemporaryPath(const std::string& path) { return path + kTemporarySuffix; }

}  // namespace

// With first_piece "D/7.kmx", piece 2 and ".idx" this gives "D/7_2.idx"; piece 0 gives "D/7.idx".
std::string PiecePath(const std::string& first_piece, std::size_t piece, const char* extension) {
  char stem[kPathBuffer];
  ReplacePathExtension(first_piece, "", stem);
  std::string path = stem;
  if (piece > 0) path += "_" + std::to_string(piece);
  return path + extension;
}

RemoteDownload::RemoteDownload(const PlaybackEntryPoints& entry_points, const DownloadSource& source,
                               std::string destination, int32_t display_flags)
    : entry_points_(entry_points),
      source_(source),
      destination_(std::move(destination)),
      view_(entry_points, display_flags),
      thread_([this] { Run(); }) {}

// A thread cannot join itself, and destroying a std::thread that is still joinable ends the
// process, so on its own thread it is detached instead. The engine's TakeDownload keeps such a
// download for later.
RemoteDownload::~RemoteDownload() {
  RequestStop();
  if (thread_.joinable() && !OnOwnThread()) thread_.join();
  if (thread_.joinable()) thread_.detach();
}

// The lock is let go before the player gets the command, so the transfer is not held up in MayGoOn
// while the player handles it.
void RemoteDownload::Control(const TransportCommand& command) {
  {
    std::lock_guard lock(mutex_);
    // A step moves the pictures only; the transfer stays as it was.
    if (command.kind != TransportCommand::Kind::Step) paused_ = command.kind == TransportCommand::Kind::Pause;
    changed_.notify_all();
  }
  view_.Control(command);
}

// Leaves paused_ alone, so the transfer goes on, unlike after a pause given through Control.
void RemoteDownload::Hold() { view_.Hold(); }

void RemoteDownload::Display(int32_t flags) { view_.Display(flags); }

// The flag is set under the mutex so that MayGoOn cannot miss the wake-up between testing its
// condition and going to sleep. Returns without waiting for the thread.
void RemoteDownload::RequestStop() {
  std::lock_guard lock(mutex_);
  stopping_.store(true);
  changed_.notify_all();
}

// A stop wins over a pause, so a paused download can still be joined.
bool RemoteDownload::MayGoOn() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !paused_ || stopping_.load(); });
  return !stopping_.load();
}

// The text travels as a number and belongs to the caller of Report, so the pointer holds only
// during the call.
void RemoteDownload::Report(const std::string& text) const {
  entry_points_.KMXPB_GetCallError(REWINDLE_DOWNLOAD_CHANNEL, kEventDownloadStatus, reinterpret_cast<long>(text.c_str()),
                                   0);
}

// Sends a text only when the whole percent changes: 65536 of 3000000 bytes is 2, and further
// ranges stay silent until 3. last_percent_ starts at -1 so that 0 is reported too.
void RemoteDownload::ReportProgress(uint64_t received) {
  received_ = received;
  const int percent = total_bytes_ == 0 ? 100 : static_cast<int>(received_ * 100 / total_bytes_);
  if (percent == last_percent_) return;
  last_percent_ = percent;
  // The recording time reached, in proportion to the bytes received.
  const int64_t start = kmx::MillisecondsOf(description_.start);
  // The quotient is in thousandths, and thousandths times seconds are milliseconds: half of a 600
  // second recording gives 500 * 600 = 300000, five minutes in.
  const int64_t reached = total_bytes_ == 0 ? description_.seconds * int64_t{1000}
                                            : static_cast<int64_t>(received_ * 1000 / total_bytes_) *
                                                  description_.seconds;
  Report(ProgressText(percent, kmx::TimeOfMilliseconds(start + reached)));
}

// The temporary files go before the failure is reported, so a host that hears of it no longer
// finds them.
void RemoteDownload::Run() {
  const Outcome outcome = Download();
  if (outcome != Outcome::kDone) RemoveTemporaryFiles();
  switch (outcome) {
    case Outcome::kStopped:
      // The download is going away, with the pieces' player: nothing more is reported.
      return;
    case Outcome::kDone:
      break;
    case Outcome::kNoRecord:
      Report(NoRecordText());
      break;
    case Outcome::kWriteFailed:
      Report(DiskFullText());
      break;
    case Outcome::kBroken:
      // The library takes the text as no news; the broken-file event makes
      // it stop the download and tell the host. The showing then ends with
      // the download, not at the end of what arrived.
      Report(ErrorText());
      entry_points_.KMXPB_GetCallError(REWINDLE_DOWNLOAD_CHANNEL, kEventBrokenFile, 0, 0);
      return;
  }
  view_.DownloadOver();
}

RemoteDownload::Outcome RemoteDownload::Download() {
  const std::string address = Field(source_.address);
  // The port check also makes the later casts to 16 bits lossless.
  if (!live_engine::IsPlainHostAddress(address) || source_.port < 1 || source_.port > 65535) return Outcome::kBroken;
  std::vector<char> reply(kDescriptionCapacity);
  const auto fetched = live_engine::FetchInto(
      live_engine::DeviceRoot({address, static_cast<uint16_t>(source_.port), 0, {}, {}}) +
          "/kmx/recording?disk=" + std::to_string(source_.disk) + "&number=" + std::to_string(source_.number),
      (Field(source_.user) + ":" + Field(source_.password)).c_str(), kTimeouts, reply.data(), reply.size());
  // Only a 404 means that the recording does not exist; any other refusal counts as a broken
  // download.
  if (fetched.status == live_engine::FetchStatus::kRefused && fetched.http_status == kHttpNotFound) {
    return Outcome::kNoRecord;
  }
  // A reply that fills the buffer may have been cut short, so it is turned down even if it would
  // just fit.
  if (fetched.status != live_engine::FetchStatus::kReply || fetched.length == reply.size()) return Outcome::kBroken;
  if (!ParseRecordingDescription(std::string_view(reply.data(), fetched.length), &description_)) return Outcome::kBroken;
  total_bytes_ = description_.TotalBytes();

  // First, so that a destination that cannot be written fails before any text.
  if (!WriteGroupFile(static_cast<int32_t>(description_.pieces.size()))) return Outcome::kWriteFailed;
  for (std::size_t piece = 0; piece < description_.pieces.size(); ++piece) {
    const std::string kmx_path = PiecePath(destination_, piece, ".kmx");
    const std::string idx_path = PiecePath(destination_, piece, ".idx");
    // Checked with the suffix added, since the temporary name is the longer one, and for each
    // piece, since its number lengthens the name.
    if (TemporaryPath(kmx_path).size() > kMaxPathLength || TemporaryPath(idx_path).size() > kMaxPathLength) {
      return Outcome::kWriteFailed;
    }
    Report(piece == 0 ? FirstPieceText(kmx_path, description_.seconds, description_.start) : SwitchFileText(kmx_path));
    const Outcome outcome = FetchPiece(piece, kmx_path, idx_path);
    if (outcome != Outcome::kDone) return outcome;
  }
  if (!view_.MoveToNames([this] { return MoveToNames(); })) return Outcome::kWriteFailed;
  // Normally the last range has already brought 100 percent and this sends nothing; when all sizes
  // are 0 no range ran, and the 100 comes from here.
  ReportProgress(total_bytes_);
  const int64_t end = kmx::MillisecondsOf(description_.start) + description_.seconds * int64_t{1000};
  Report(EndText(kmx::TimeOfMilliseconds(end)));
  return Outcome::kDone;
}

RemoteDownload::Outcome RemoteDownload::FetchPiece(std::size_t piece, const std::string& kmx_path,
                                                   const std::string& idx_path) {
  // The recording first, so that it can be shown as it grows: the player
  // follows a recording without an index, and it reads a piece's index only
  // when it opens it.
  const Outcome recording = FetchFile(piece, "kmx", description_.pieces[piece].kmx, kmx_path, true);
  if (recording != Outcome::kDone) return recording;
  return FetchFile(piece, "idx", description_.pieces[piece].idx, idx_path, false);
}

RemoteDownload::Outcome RemoteDownload::FetchFile(std::size_t piece, const char* file, uint64_t size,
                                                  const std::string& path, bool shown) {
  const std::string temporary = TemporaryPath(path);
  OutputFile output(temporary);
  if (!output.IsOpen()) return Outcome::kWriteFailed;
  // Listed only once the file is open, and without the suffix, which renaming and cleanup add
  // themselves.
  written_.push_back(path);
  const std::string address = Field(source_.address);
  const std::string base = live_engine::DeviceRoot({address, static_cast<uint16_t>(source_.port), 0, {}, {}}) +
                           "/kmx/recording?disk=" + std::to_string(source_.disk) +
                           "&number=" + std::to_string(source_.number) + "&piece=" + std::to_string(piece) +
                           "&file=" + file + "&length=" + std::to_string(kDownloadRangeBytes) + "&offset=";
  const std::string credentials = Field(source_.user) + ":" + Field(source_.password);
  std::vector<char> range(kDownloadRangeBytes);
  // A size of 0 skips the loop and leaves an empty file, which counts as fetched.
  for (uint64_t offset = 0; offset < size;) {
    if (!MayGoOn()) return Outcome::kStopped;
    // A file of 150000 bytes comes as 65536, 65536 and 18928. The request names the full range
    // length even for the last one, so the reply must stop at the file's end; any other length is
    // taken as broken.
    const uint64_t wanted = std::min<uint64_t>(size - offset, kDownloadRangeBytes);
    const auto fetched =
        live_engine::FetchInto(base + std::to_string(offset), credentials.c_str(), kTimeouts, range.data(), range.size());
    if (fetched.status != live_engine::FetchStatus::kReply || fetched.length != wanted) return Outcome::kBroken;
    if (!output.Write(range.data(), fetched.length)) return Outcome::kWriteFailed;
    // The bytes went out through write without a buffer of our own, so the player can already read
    // them from the temporary file.
    if (shown) view_.PieceGrew(piece, temporary, path);
    offset += fetched.length;
    // received_ runs on across files and pieces, so the percentage covers the whole download.
    ReportProgress(received_ + fetched.length);
  }
  return output.Close() ? Outcome::kDone : Outcome::kWriteFailed;
}

bool RemoteDownload::WriteGroupFile(int32_t pieces) {
  unsigned char bytes[kGroupFileSize] = {};
  // Lowest byte first, whatever the machine's order: 300 pieces are stored as 44, 1, 0, 0 after
  // the four zeros.
  for (std::size_t i = 0; i < sizeof pieces; ++i) bytes[4 + i] = static_cast<unsigned char>(pieces >> (8 * i));
  const std::string path = PiecePath(destination_, 0, ".grp");
  OutputFile group(TemporaryPath(path));
  if (!group.IsOpen()) return false;
  written_.push_back(path);
  return group.Write(reinterpret_cast<const char*>(bytes), sizeof bytes) && group.Close();
}

bool RemoteDownload::MoveToNames() {
  // The pieces in order, then the group file that counts them (written
  // first). What is not moved stays in written_, to be removed.
  std::rotate(written_.begin(), written_.begin() + 1, written_.end());
  std::size_t moved = 0;
  // Stops at the first failure, so the group file never gets its name when a piece did not. rename
  // replaces an existing file of that name in one step.
  while (moved < written_.size() && std::rename(TemporaryPath(written_[moved]).c_str(), written_[moved].c_str()) == 0) {
    ++moved;
  }
  written_.erase(written_.begin(), written_.begin() + static_cast<std::ptrdiff_t>(moved));
  return written_.empty();
}

void RemoteDownload::RemoveTemporaryFiles() {
  for (const std::string& path : written_) std::remove(TemporaryPath(path).c_str());
  written_.clear();
}

}  // namespace dvr::engine
