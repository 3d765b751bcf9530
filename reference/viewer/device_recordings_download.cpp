/*
 * Fetches one recording into a staging folder inside the target folder and renames its files into
 * place once the download has ended with its pieces all there. DownloadIntoFolder() works on the
 * calling thread: it picks a free stem, runs the session, turns the outcome into an error text,
 * checks the group and moves the files. A step that fails returns early with the error set.
 * DownloadCancel is where the cancelling thread meets the running session; its mutex guards both
 * the session pointer and the flag.
 */
#include "reference/viewer/device_recordings_download.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include "reference/host/recording_files.h"
#include "reference/viewer/clock_time.h"

namespace dvr::viewer {

namespace {

namespace fs = std::filesystem;

// QTemporaryDir replaces the six X with characters of its own. The folder lies inside the target
// so that the renames stay on one file system.
const char kStagingPattern[] = ".download-XXXXXX";

// A name of the recording's files that nothing in folder has yet:
// <name>_<yyyyMMdd>_<HHmmss> (the listed name made safe for a file name),
// with -2, -3 ... added when taken.
QString FreeStem(const QDir& folder, const host::FoundRecording& recording) {
  const QString base = QString("%1_%2").arg(QString::fromStdString(host::FileStemOf(recording.name)),
                                             DateTimeOf(recording.start).toString("yyyyMMdd_HHmmss"));
  for (int n = 1;; ++n) {
    const QString stem = n == 1 ? base : QString("%1-%2").arg(base).arg(n);
    // A name that goes on with a dot or an underscore counts as taken, so one leftover piece or
    // index is enough to move on to the next number.
    if (folder.entryList({stem + ".*", stem + "_*"}, QDir::Files).isEmpty()) return stem;
  }
}

// Why a download that was started did not end whole; empty when it did.
QString Failure(const host::DownloadOutcome& outcome, std::chrono::milliseconds wait) {
  // The order of the checks picks the message: a failed start comes first, and the timeout text
  // comes last so that a more exact reason wins. A wait of ten minutes reads as 600 s there.
  if (outcome.start_result != 1) {
    return QObject::tr("the playback library did not start the download (%1)").arg(outcome.start_result);
  }
  if (outcome.cancelled) return QObject::tr("cancelled");
  if (outcome.no_record) return QObject::tr("the recorder does not have this recording any more");
  if (outcome.disk_full) return QObject::tr("the recordings folder cannot be written (disk full)");
  if (outcome.broken) return QObject::tr("the device broke off the download, or refused it");
  if (!outcome.ended) return QObject::tr("the download did not end within %1 s").arg(wait.count() / 1000);
  return {};
}

// Moves the group's files from the download's own folder into folder, the
// group file last (a group file there always counts pieces that are there);
// empty, or why not, with whatever was moved removed again.
QString MoveIntoFolder(const std::vector<std::string>& pieces, const std::string& group_file, const QString& folder) {
  const fs::path target(folder.toStdString());
  std::vector<std::pair<fs::path, fs::path>> moves;
  for (const std::string& piece : pieces) {
    for (const char* extension : {".kmx", ".idx"}) {
      const fs::path from = fs::path(piece).replace_extension(extension);
      moves.emplace_back(from, target / from.filename());
    }
  }
  moves.emplace_back(group_file, target / fs::path(group_file).filename());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    std::error_code failed;
    fs::rename(moves[i].first, moves[i].second, failed);
    if (!failed) continue;
    // Entries before i are the ones already renamed: a failure at i = 2 deletes 0 and 1. What was
    // not moved yet goes with the staging folder.
    for (std::size_t moved = 0; moved < i; ++moved) {
      std::error_code ignored;
      fs::remove(moves[moved].second, ignored);
    }
    return QObject::tr("cannot move the download into %1: %2").arg(folder, QString::fromStdString(failed.message()));
  }
  return {};
}

}  // namespace

void DownloadCancel::Cancel() {
  // The lock is held through the session's Cancel(), so Detach() cannot finish, and the session
  // cannot be destroyed, in the middle of it.
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (running_ != nullptr) running_->Cancel();
}

void DownloadCancel::Reset() {
  std::lock_guard lock(mutex_);
  cancelled_ = false;
}

bool DownloadCancel::Attach(host::DownloadSession* session) {
  std::lock_guard lock(mutex_);
  // Tested under the same lock that sets the pointer: a cancel comes either before, and nothing is
  // attached, or after, and reaches the session.
  if (cancelled_) return false;
  running_ = session;
  return true;
}

void DownloadCancel::Detach() {
  std::lock_guard lock(mutex_);
  running_ = nullptr;
}

bool Answers(const std::string& address, uint16_t port, std::chrono::milliseconds wait) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool answered = false;
  for (const addrinfo* entry = found; entry != nullptr && !answered; entry = entry->ai_next) {
    // Non-blocking, so connect() returns at once and poll() sets the limit; the wait applies to
    // each address tried.
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK, entry->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
      answered = true;
    } else if (errno == EINPROGRESS) {
      pollfd connecting{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      // A refused connection also wakes poll(), so only SO_ERROR being 0 tells that the connection
      // was made.
      answered = ::poll(&connecting, 1, static_cast<int>(wait.count())) == 1 &&
                 ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return answered;
}

FolderDownload DownloadIntoFolder(const FolderDownloadRequest& request, DownloadCancel& cancel,
                                  std::chrono::milliseconds wait) {
  FolderDownload result;
  const QDir folder(request.folder);
  if (request.folder.contains(' ')) {
    result.error = QObject::tr("the recordings folder %1 has a blank in its path").arg(request.folder);
    return result;
  }
  if (!folder.exists() && !QDir().mkpath(request.folder)) {
    result.error = QObject::tr("cannot make the recordings folder %1").arg(request.folder);
    return result;
  }
  // Its destructor deletes the folder and whatever is still in it, on each return below.
  QTemporaryDir staging(folder.filePath(kStagingPattern));
  if (!staging.isValid()) {
    result.error = QObject::tr("cannot make a folder in %1: %2").arg(request.folder, staging.errorString());
    return result;
  }
  const QString stem = FreeStem(folder, request.recording);
  const std::string destination = QDir(staging.path()).filePath(stem + ".kmx").toStdString();

  host::DownloadOutcome outcome;
  {
    host::DownloadSession session(*request.loop, *request.playback);
    // Attach() and Detach() bracket the session's use. Detach() has to come before the session
    // leaves this block, or a late Cancel() would follow a dangling pointer.
    if (!cancel.Attach(&session)) {
      result.error = QObject::tr("cancelled");
      return result;
    }
    // Stop() runs whether or not Start() succeeded, because its outcome also carries the start
    // result that Failure() looks at.
    if (session.Start(request.login, request.recording, destination, request.on_percent) == 1) session.Wait(wait);
    cancel.Detach();
    outcome = session.Stop();
  }
  result.error = Failure(outcome, wait);
  if (!result.error.isEmpty()) return result;

  const std::optional<host::DownloadedGroup> group = host::ReadDownloadedGroup(destination);
  const std::optional<std::vector<std::string>> pieces = group ? host::GroupPieces(group->path) : std::nullopt;
  // An ended download is not proof enough: the group must be readable, name at least one piece and
  // miss none. This also makes files.back() below, and files.front() in the panel, valid.
  if (!group || !pieces || pieces->empty() || !group->missing.empty()) {
    result.error = QObject::tr("the downloaded pieces are not all there");
    return result;
  }
  result.error = MoveIntoFolder(*pieces, group->path, request.folder);
  if (!result.error.isEmpty()) return result;
  for (const std::string& piece : *pieces) {
    // The pieces still carry their staging paths, which are gone after the move, so only the file
    // name is kept.
    result.files.append(folder.filePath(QString::fromStdString(fs::path(piece).filename().string())));
  }
  result.bytes = static_cast<qint64>(group->bytes);
  // A span that cannot be read leaves end invalid; the download still counts as whole.
  if (const std::optional<host::RecordingSpan> span = host::ReadRecordingSpan(result.files.back().toStdString())) {
    result.end = DateTimeOf(span->last);
  }
  return result;
}

}  // namespace dvr::viewer
