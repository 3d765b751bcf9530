// A remote download as a viewer runs it: a recording found in a recorder's
// search list through libStreamdesk.so, fetched by the reference playback
// engine through libRewindle.so's download channel, its status messages
// (2037, 2038) followed on the message loop with a progress bar on stderr.
//
// Messages 2037 for the first piece and each further piece carry copies the
// host owns and frees with free; the others point at the library's own
// record, which the engine's thread rewrites with each status. So while the
// download runs the progress is read with PlaybackGetDownloadInfo (a copy
// taken under the library's lock), and the posted blocks are read, and the
// copies among them freed, only once the download channel is stopped.
//
// A text the library cannot parse (the engine's "Status=error" of a broken
// download) is posted to nobody: it only leaves the library's record with
// result 0, so while a download runs the record is also read now and then.
// A download that has given no status at all within the engine's longest
// request time counts as broken too, since its record may have read 0
// before it started.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reference/host/database_session.h"
#include "reference/host/live_session.h"
#include "reference/host/login_options.h"
#include "reference/host/message_loop.h"
#include "reference/host/playback_session.h"

namespace dvr::host {

// One recording of a recorder's search list.
struct FoundRecording {
  std::string name;  // the list's first word, e.g. "CH1"
  int number = 0;
  int disk = 0;
  int channel = 0;  // from a name "CH<n>"; 0 when the name gives none
  SYSTEMTIME start{};
};

// Which recording FindRecording looks for: with a number, the one of that
// number, else the first listed; with a disk, on that disk only, else on
// every disk in the order the device reports them.
struct RecordingWanted {
  std::optional<int> number;
  std::optional<int> disk;
};

// The recording wanted of the recorder on slot, asked of the device at
// login's address; nullopt when it lists none such. Throws HostError when
// a query fails.
std::optional<FoundRecording> FindRecording(MessageLoop& loop, const StreamdeskApi& api, int slot,
                                            const DeviceLogin& login, const RecordingWanted& wanted = {});

// Every recording the recorder on slot lists on every disk, asked of the
// device at login's address, in the order listed. Throws HostError when a
// query fails.
std::vector<FoundRecording> ListRecordings(MessageLoop& loop, const StreamdeskApi& api, int slot,
                                           const DeviceLogin& login);

// A recording's listed name as a file name's stem: the device's word with
// every character other than a letter, a digit, '-' and '_' made '_', so
// that no name a device lists leads out of the folder; "recording" for an
// empty name.
std::string FileStemOf(const std::string& name);

// The device's title, as the download log names a device; fallback when
// it cannot be read or is empty.
std::string DeviceTitle(MessageLoop& loop, const StreamdeskApi& api, int slot, const std::string& fallback);

// The download's row in the download log, as a viewer writes it: when, from
// which device, the recording's start and the first piece's path. Whether
// the library took it.
bool LogDownload(DatabaseSession& database, const std::string& device_name, const DeviceLogin& login,
                 const FoundRecording& recording, const std::string& first_piece);

struct DownloadOutcome {
  int start_result = 0;           // PlaybackDLStart's result
  bool ended = false;             // download_end seen
  bool no_record = false;         // no_record_data seen
  bool disk_full = false;         // 2038 seen
  bool broken = false;            // the library's record was left unparsed: the device broke off
  bool cancelled = false;         // Cancel was called before it was over
  int messages = 0;               // 2037 received
  std::vector<int> percents;      // each new recorder percent, in order
  std::vector<std::string> pieces;  // the first piece and each switch, in order
};

class DownloadSession {
 public:
  DownloadSession(MessageLoop& loop, PlaybackSession& playback);
  ~DownloadSession();
  DownloadSession(const DownloadSession&) = delete;
  DownloadSession& operator=(const DownloadSession&) = delete;

  // Downloads recording from the device at login into destination (a
  // ".kmx" path without blanks whose folder exists), waiting at most wait
  // for the end, with a progress bar on stderr; the download channel is
  // stopped before it returns.
  DownloadOutcome Run(const DeviceLogin& login, const FoundRecording& recording, const std::string& destination,
                      std::chrono::milliseconds wait);

  // The same in steps, for a host that must not block: Start returns
  // PlaybackDLStart's result at once; on_percent (may be empty) receives
  // each new recorder percent on the loop thread and must not wait for it.
  // Wait returns true once the download is over (ended, no recording, disk
  // full, broken) and false when wait passed or Cancel was called first.
  // Stop stops the download channel and gives the outcome; it must follow
  // every Start, also one that failed. One download per object.
  int Start(const DeviceLogin& login, const FoundRecording& recording, const std::string& destination,
            std::function<void(int percent)> on_percent = {});
  bool Wait(std::chrono::milliseconds wait);
  // Any thread: Wait returns at once, and the outcome says cancelled.
  void Cancel();
  DownloadOutcome Stop();

 private:
  bool Over() const;  // under mutex_
  // Reads the library's record on the loop thread: a record left with
  // result 0 after this download's first status, or still without a status
  // of it after kFirstStatusWait, is a broken download.
  void CheckRecord();
  void OnStatus(intptr_t lparam);
  void ShowProgress(int percent);
  void ReleasePosted(DownloadOutcome& outcome);

  MessageLoop& loop_;
  PlaybackSession& playback_;
  const bool terminal_;
  bool on_terminal_ = false;  // Run shows the bar on stderr
  int shown_percent_ = -1;
  std::function<void(int)> on_percent_;  // loop thread only while a download runs

  std::mutex mutex_;
  std::condition_variable changed_;
  DownloadOutcome outcome_;
  bool cancel_ = false;
  uint8_t prior_result_ = 0;  // the record's result before this download started (loop thread)
  std::chrono::steady_clock::time_point started_at_;  // loop thread
  std::vector<intptr_t> posted_;  // loop thread only
};

// What a download left on disk: the group file D/N.grp and the pieces it
// counts, D/N.kmx, D/N_1.kmx ... each with its ".idx".
struct DownloadedGroup {
  std::string path;                  // the group file
  int pieces = 0;                    // as the group file counts them
  uint64_t bytes = 0;                // of the pieces' .kmx and .idx files there
  std::vector<std::string> missing;  // pieces' files that are not there
};

// The group of the download whose first piece is first_piece; nullopt when
// its group file is missing or short.
std::optional<DownloadedGroup> ReadDownloadedGroup(const std::string& first_piece);

// "[#####.....]  50%"
std::string ProgressBar(int percent);

}  // namespace dvr::host
