// One recording of a device fetched into the viewer's recordings folder,
// whole or not at all: the download goes into a folder of its own inside it
// (".download-XXXXXX", removed afterwards), and its pieces, their indexes
// and the group file take their final names only once it has ended whole,
// so a cancelled or broken download leaves nothing under them. Also what
// the device-recordings panel shares with it: the device-time conversions
// and the check that tells a device that refused a query from one that is
// not there.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "reference/host/download_session.h"
#include "reference/host/login_options.h"
#include "reference/host/message_loop.h"
#include "reference/host/playback_session.h"

namespace dvr::viewer {

// Lets another thread stop the download that runs under it.
class DownloadCancel {
 public:
  // Any thread: the download running stops, and one attached later at once.
  void Cancel();
  // Makes the object usable for the next downloads.
  void Reset();

  // For DownloadIntoFolder: session runs under the object from now on;
  // false (nothing attached) once cancelled.
  bool Attach(host::DownloadSession* session);
  void Detach();

 private:
  std::mutex mutex_;
  host::DownloadSession* running_ = nullptr;
  bool cancelled_ = false;
};

struct FolderDownloadRequest {
  host::MessageLoop* loop = nullptr;
  host::PlaybackSession* playback = nullptr;
  host::DeviceLogin login;
  host::FoundRecording recording;
  QString folder;  // must not hold a blank (the engine reads a path up to one)
  std::function<void(int percent)> on_percent;  // on the loop thread; must not wait for it
};

struct FolderDownload {
  QString error;      // empty: downloaded whole; "cancelled" when cancelled
  QStringList files;  // the pieces (.kmx) under their final names, in play order
  qint64 bytes = 0;   // of the pieces and their indexes
  QDateTime end;      // the time of the last piece's last picture; invalid when it has no index
};

// Downloads request.recording into request.folder as
// <name>_<yyyyMMdd>_<HHmmss>[-n].grp with its pieces (the listed name made
// safe for a file name, -n added while the name is taken); waits for the
// device on the calling thread, at most wait.
FolderDownload DownloadIntoFolder(const FolderDownloadRequest& request, DownloadCancel& cancel,
                                  std::chrono::milliseconds wait);

// Whether something accepts a TCP connection at address:port within wait.
bool Answers(const std::string& address, uint16_t port, std::chrono::milliseconds wait);


}  // namespace dvr::viewer
