// One download of a recording from a device into a group file, on a thread
// of its own: the device's description of the recording, then each piece's
// ".kmx" and ".idx" files in ranges, into D/N.kmx, D/N_1.kmx ... with their
// indexes, and D/N.grp counting the pieces that are whole. Progress goes to
// KMXPB_GetCallError(17, 5, text) as download status texts in this order:
// download_first (the first piece's path), normal with a rising percent,
// download_switch_file at each further piece, normal, ..., download_end.
// A missing recording ends with no_record_data, a file that cannot be
// written with hdd_no_size, a device that breaks off or answers nonsense
// with error and then the broken-file event (17, 4). Every file is written
// under its name with kTemporarySuffix added and moved to its name once the
// whole download is in, the group file last; so each file under its own
// name is whole at every moment, and an earlier download at the same
// destination is replaced only by a complete one. A download that is
// stopped or fails removes the files it wrote. While the pieces arrive, a
// DownloadPlayer shows them on the download channel.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "playback_engine.h"
#include "reference/playback_engine/download_player.h"
#include "reference/playback_engine/download_source.h"
#include "reference/playback_engine/recording_description.h"

namespace dvr::engine {

// Bytes asked for in one range request.
inline constexpr std::size_t kDownloadRangeBytes = 64 * 1024;
// The longest description of a recording the engine reads.
inline constexpr std::size_t kDescriptionCapacity = 1 << 20;
// The group file: 4 bytes of our own (0), then the number of pieces, signed 32-bit.
inline constexpr std::size_t kGroupFileSize = 8;
// Added to the name of each file while it is written.
inline constexpr const char* kTemporarySuffix = ".part";

class RemoteDownload {
 public:
  // destination: the request's path of the first piece (its extension
  // replaced by ".kmx", ".idx" and ".grp" for the files written);
  // display_flags: how the pieces are shown until the host says otherwise.
  RemoteDownload(const PlaybackEntryPoints& entry_points, const DownloadSource& source, std::string destination,
                 int32_t display_flags);
  // Stops the transfer at the next range and joins the thread, then the
  // players of the pieces.
  ~RemoteDownload();
  RemoteDownload(const RemoteDownload&) = delete;
  RemoteDownload& operator=(const RemoteDownload&) = delete;

  // The transport of the pieces shown; a pause also holds the transfer
  // between two ranges, play and resume let it go on.
  void Control(const TransportCommand& command);
  // Pauses the pieces shown, as Hold does a file channel.
  void Hold();
  void Display(int32_t flags);
  void RequestStop();
  // True on the download's thread or on the thread of a piece's player.
  bool OnOwnThread() { return std::this_thread::get_id() == thread_.get_id() || view_.OnPlayerThread(); }

 private:
  enum class Outcome { kDone, kStopped, kNoRecord, kWriteFailed, kBroken };

  void Run();
  Outcome Download();
  Outcome FetchPiece(std::size_t piece, const std::string& kmx_path, const std::string& idx_path);
  // Writes the file named path under its temporary name and adds it to
  // written_; shown: each range is handed on to the pieces' player as it
  // arrives.
  Outcome FetchFile(std::size_t piece, const char* file, uint64_t size, const std::string& path, bool shown);
  void Report(const std::string& text) const;
  void ReportProgress(uint64_t received);
  // Writes the group file under its temporary name and adds it to written_.
  bool WriteGroupFile(int32_t pieces);
  // Renames every file of written_ to its name: the pieces in order, the
  // group file last. false when one could not be renamed.
  bool MoveToNames();
  void RemoveTemporaryFiles();
  // Waits while paused; false once stopping.
  bool MayGoOn();

  const PlaybackEntryPoints entry_points_;
  const DownloadSource source_;
  const std::string destination_;
  RecordingDescription description_;
  uint64_t total_bytes_ = 0;
  uint64_t received_ = 0;
  int last_percent_ = -1;
  // The names of the files written under their temporary names, in the
  // order written: the group file first, then each piece's ".kmx" and ".idx".
  std::vector<std::string> written_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  std::atomic<bool> stopping_{false};
  DownloadPlayer view_;
  std::thread thread_;  // last: starts once everything above is set
};

// The path of piece n of the group whose first piece is first_piece: the
// same folder and name, "_<n>" added for n > 0, with the extension given.
std::string PiecePath(const std::string& first_piece, std::size_t piece, const char* extension);

}  // namespace dvr::engine
