// dvrhost play: recordings, and the pieces of downloaded groups (.grp),
// played through Rewindle in list order to their end, however long they
// are, with the time played of the total on a terminal; a damaged file or
// one that is no recording ends the play at once with its name. The time
// reached is kept as the device's play position in the database, as a
// viewer keeps it.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>

#include "reference/dvrhost/commands.h"
#include "reference/host/database_session.h"
#include "reference/host/playback_session.h"
#include "reference/host/recording_files.h"
#include "reference/host/snapshot_png.h"
#include "reference/host/time_text.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kPictureWait{5000};
constexpr milliseconds kProgressInterval{500};
// A channel that neither shows a picture nor reports anything for this long
// has stopped without saying so.
constexpr milliseconds kStallLimit{30000};

// The files to play: each recording as it is, each group file as its pieces.
std::vector<std::string> PlayList(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    if (fs::path(argument).extension() != ".grp") {
      files.push_back(argument);
      continue;
    }
    const std::optional<std::vector<std::string>> pieces = GroupPieces(argument);
    if (!pieces || pieces->empty()) throw HostError(ExitCode::kFailure, argument + " is no group file of a download");
    for (const std::string& piece : *pieces) {
      std::error_code error;
      if (!fs::is_regular_file(piece, error)) throw HostError(ExitCode::kFailure, argument + " lacks its piece " + piece);
      files.push_back(piece);
    }
  }
  if (files.size() > REWINDLE_LIST_CAPACITY) {
    throw HostError(ExitCode::kBadArguments, "at most " + std::to_string(REWINDLE_LIST_CAPACITY) + " files play in one list");
  }
  return files;
}

// The seconds a recording covers: its index has an entry a second, the last
// one for the second that ends the recording.
int64_t SpanSeconds(const RecordingSpan& span) { return SecondsBetween(span.first, span.last) + 1; }

// Time played of the total, from the files' index spans.
class PlayProgress {
 public:
  explicit PlayProgress(const std::vector<std::string>& files) : files_(files) {
    for (const std::string& file : files) spans_.push_back(ReadRecordingSpan(file));
    for (const auto& span : spans_) total_ += span ? SpanSeconds(*span) : 0;
  }

  int64_t total() const { return total_; }

  int64_t Played(const std::string& current_file, const std::optional<SYSTEMTIME>& picture_time) const {
    int64_t played = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (!spans_[i]) continue;
      if (files_[i] != current_file) {
        played += SpanSeconds(*spans_[i]);
        continue;
      }
      if (picture_time) played += std::max<int64_t>(0, SecondsBetween(spans_[i]->first, *picture_time) + 1);
      break;
    }
    return std::min(played, total_);
  }

  std::string Line(const std::string& current_file, const std::optional<SYSTEMTIME>& picture_time) const {
    return "play " + DurationText(Played(current_file, picture_time)) + " of " + DurationText(total_);
  }

 private:
  const std::vector<std::string>& files_;
  std::vector<std::optional<RecordingSpan>> spans_;
  int64_t total_ = 0;
};

// The device a file was recorded from or downloaded from, by the record log
// and the download log; empty when neither lists it.
std::string DeviceOfFile(const DatabaseSession& database, const std::string& file) {
  for (const auto& [table, column] : {std::pair{"recordlog", "FileURL"}, std::pair{"downloadlog", "FileUrl"}}) {
    for (const nlohmann::json& row : database.ReadTable(*FindTable(table))) {
      if (row.value(column, std::string()) == file) return row.value("IP", std::string());
    }
  }
  return {};
}

}  // namespace

ExitCode RunPlay(const CommandContext& context, const PlayOptions& options) {
  const std::vector<std::string> files = PlayList(options.files);
  MessageLoop loop;
  std::unique_ptr<DatabaseSession> database;
  try {
    database = std::make_unique<DatabaseSession>(context.Libraries(), context.UserDatabase());
  } catch (const HostError& error) {
    std::cerr << "dvrhost: damaged files are not marked, no play position is kept: " << error.what() << '\n';
  }
  PlaybackSession playback(loop, context.Libraries(), database ? database->module() : nullptr);
  const PlayProgress progress(files);
  const int channel = playback.Open(files, std::nullopt);
  if (channel == 0) {
    const std::string failed = playback.FailedFile();
    throw HostError(ExitCode::kFailure, failed.empty() ? "the recordings do not open" : failed + " does not open");
  }
  for (int step = 0; step < options.fast; ++step) playback.Fast(channel);
  nlohmann::json out = nlohmann::json::object();
  if (!options.snapshot.empty()) {
    if (const std::optional<Picture> picture = playback.NextPicture(kPictureWait)) {
      WriteSnapshot(*picture, options.snapshot);
      out["snapshot"] = options.snapshot;
    }
  }

  // Until the end, a stop, or a stall; the end event and the release that
  // follows a broken file both come as messages.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  auto last_news = std::chrono::steady_clock::now();
  bool stalled = false;
  std::string shown;
  for (;;) {
    const uint64_t seen = playback.changes();
    if (playback.EventSeen(REWINDLE_PLAYBACK_AT_END, channel) || playback.EventSeen(REWINDLE_PLAYBACK_RELEASED, channel)) {
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (playback.WaitForChange(seen, kProgressInterval)) {
      last_news = now;
    } else if (now - last_news > kStallLimit) {
      stalled = true;
      break;
    }
    if (!terminal) continue;
    const std::string line = progress.Line(playback.CurrentFile(), playback.LastPictureTime());
    if (line != shown) std::cerr << '\r' << line << std::flush;
    shown = line;
  }
  const bool ended = playback.EventSeen(REWINDLE_PLAYBACK_AT_END, channel);
  const bool broken = playback.BrokenFileSeen(channel);
  const std::string current = playback.CurrentFile();
  const std::string failed = playback.FailedFile();
  const std::optional<SYSTEMTIME> first = playback.FirstPictureTime();
  const std::optional<SYSTEMTIME> last = playback.LastPictureTime();
  if (terminal) std::cerr << '\r' << progress.Line(current, last) << '\n';
  playback.Close(channel);

  if (database && last) {
    const std::string device = DeviceOfFile(*database, files.front());
    if (!device.empty()) {
      database->api().DBSetPlayPos(device.c_str(), *last);
      out["play_position"] = {{"device", device}, {"time", TimeText(*last)}};
    }
  }
  if (broken) {
    const std::string file = !current.empty() ? current : files.front();
    throw HostError(ExitCode::kFailure, file + " is damaged or is no recording");
  }
  if (!failed.empty()) throw HostError(ExitCode::kFailure, failed + " does not open");
  if (stalled) throw HostError(ExitCode::kFailure, "playing stalled: nothing for " + std::to_string(kStallLimit.count() / 1000) + " s");
  if (!ended) throw HostError(ExitCode::kFailure, "playing stopped before the end");
  out["files"] = files.size();
  out["pictures"] = playback.pictures();
  out["reached_end"] = true;
  out["seconds"] = progress.total();
  if (first) out["first_picture_time"] = TimeText(*first);
  if (last) out["last_picture_time"] = TimeText(*last);
  std::cout << (context.json ? out.dump(2) : out.dump()) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
