#include "reference/viewer/device_recordings_panel.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "reference/host/exit_codes.h"
#include "reference/host/recording_files.h"

namespace dvr::viewer {

namespace {

namespace fs = std::filesystem;

constexpr int kChannels = 16;
constexpr int kFullPercent = 100;
// A download with no end after this long is given up.
constexpr std::chrono::minutes kDownloadWait{10};
// The slot the search queries go out on for a device with no connection:
// they address the device by its own address and login.
constexpr int kUnconnectedSlot = 1;
constexpr std::chrono::seconds kAnswerWait{3};
const char kStagingPattern[] = ".download-XXXXXX";

QDateTime DateTimeOf(const SYSTEMTIME& time) {
  return QDateTime(QDate(time.wYear, time.wMonth, time.wDay), QTime(time.wHour, time.wMinute, time.wSecond));
}

SYSTEMTIME SystemTimeOf(const QDateTime& time) {
  SYSTEMTIME system{};
  system.wYear = static_cast<uint16_t>(time.date().year());
  system.wMonth = static_cast<uint16_t>(time.date().month());
  system.wDay = static_cast<uint16_t>(time.date().day());
  system.wHour = static_cast<uint16_t>(time.time().hour());
  system.wMinute = static_cast<uint16_t>(time.time().minute());
  system.wSecond = static_cast<uint16_t>(time.time().second());
  return system;
}

// Whether something accepts a TCP connection at address:port within wait:
// it tells a device that refused a query from one that is not there.
bool Answers(const std::string& address, uint16_t port, std::chrono::milliseconds wait) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool answered = false;
  for (const addrinfo* entry = found; entry != nullptr && !answered; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK, entry->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
      answered = true;
    } else if (errno == EINPROGRESS) {
      pollfd connecting{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      answered = ::poll(&connecting, 1, static_cast<int>(wait.count())) == 1 &&
                 ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return answered;
}

QString DeviceKey(const host::DeviceLogin& login) {
  return QString("%1:%2").arg(QString::fromStdString(login.address)).arg(login.port);
}

// A name of the recording's files that nothing in folder has yet:
// <name>_<yyyyMMdd>_<HHmmss> (the listed name made safe for a file name),
// with -2, -3 ... added when taken.
QString FreeStem(const QDir& folder, const DeviceRecording& recording) {
  const QString base = QString("%1_%2").arg(QString::fromStdString(host::FileStemOf(recording.name.toStdString())),
                                             recording.start.toString("yyyyMMdd_HHmmss"));
  for (int n = 1;; ++n) {
    const QString stem = n == 1 ? base : QString("%1-%2").arg(base).arg(n);
    if (folder.entryList({stem + ".*", stem + "_*"}, QDir::Files).isEmpty()) return stem;
  }
}

}  // namespace

// What a download on the worker came to.
struct DeviceRecordingsPanel::Finished {
  QString error;           // empty: downloaded whole
  QStringList files;       // the pieces under their final names
  qint64 bytes = 0;
  QDateTime end;
  QString device_name;     // for the download log
  host::FoundRecording found;
  host::DeviceLogin login;
};

DeviceRecordingsPanel::DeviceRecordingsPanel(const DeviceRecordingsContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      device_choice_(new QComboBox),
      channel_list_(new QListWidget),
      from_edit_(new QDateTimeEdit),
      to_edit_(new QDateTimeEdit),
      table_(new QTableWidget(0, 5)),
      progress_(new QProgressBar),
      status_(new QLabel),
      search_button_(new QPushButton(tr("Search"))),
      download_button_(new QPushButton(tr("Download"))),
      cancel_button_(new QPushButton(tr("Cancel"))) {
  qRegisterMetaType<DeviceRecording>();
  setWindowTitle(tr("Recordings on a device"));
  worker_.setMaxThreadCount(1);
  device_choice_->setObjectName("device");
  channel_list_->setObjectName("channels");
  channel_list_->setFlow(QListView::LeftToRight);
  channel_list_->setWrapping(true);
  channel_list_->setMaximumHeight(60);
  for (int channel = 1; channel <= kChannels; ++channel) {
    auto* item = new QListWidgetItem(QString::number(channel), channel_list_);
    item->setData(Qt::UserRole, channel);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Checked);
  }
  for (QDateTimeEdit* edit : {from_edit_, to_edit_}) {
    edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    edit->setCalendarPopup(true);
  }
  const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
  SetSpan(midnight, midnight.addDays(1));
  table_->setObjectName("recordings");
  table_->setHorizontalHeaderLabels({tr("Channel"), tr("Start"), tr("End"), tr("Name"), tr("Size")});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  progress_->setObjectName("download-progress");
  progress_->setRange(0, kFullPercent);
  progress_->setValue(0);
  status_->setObjectName("download-status");
  status_->setWordWrap(true);
  search_button_->setObjectName("search");
  download_button_->setObjectName("download");
  cancel_button_->setObjectName("cancel");
  connect(search_button_, &QPushButton::clicked, this, [this] { Search(); });
  connect(download_button_, &QPushButton::clicked, this, [this] {
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    Download(rows);
  });
  connect(cancel_button_, &QPushButton::clicked, this, &DeviceRecordingsPanel::Cancel);

  auto* form = new QFormLayout;
  form->addRow(tr("Device"), device_choice_);
  form->addRow(tr("Channels"), channel_list_);
  form->addRow(tr("From"), from_edit_);
  form->addRow(tr("To"), to_edit_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(search_button_);
  buttons->addStretch();
  buttons->addWidget(download_button_);
  buttons->addWidget(cancel_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(table_);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  resize(720, 520);
  SetBusy(false);
}

DeviceRecordingsPanel::~DeviceRecordingsPanel() {
  queue_.clear();
  Cancel();
  worker_.waitForDone();
}

void DeviceRecordingsPanel::SetDevices(const std::vector<RecordingsDevice>& devices) {
  const std::optional<RecordingsDevice> chosen = ChosenDevice();
  devices_ = devices;
  device_choice_->clear();
  for (const RecordingsDevice& device : devices_) {
    device_choice_->addItem(device.title + (device.slot != 0 ? tr(" (connected)") : QString()));
    if (chosen && DeviceKey(chosen->login) == DeviceKey(device.login)) {
      device_choice_->setCurrentIndex(device_choice_->count() - 1);
    }
  }
}

void DeviceRecordingsPanel::SetSpan(const QDateTime& from, const QDateTime& to) {
  from_edit_->setDateTime(from);
  to_edit_->setDateTime(to);
}

void DeviceRecordingsPanel::SetChannels(const QList<int>& channels) {
  for (int row = 0; row < channel_list_->count(); ++row) {
    QListWidgetItem* item = channel_list_->item(row);
    const bool wanted = channels.isEmpty() || channels.contains(item->data(Qt::UserRole).toInt());
    item->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
  }
}

QList<int> DeviceRecordingsPanel::CheckedChannels() const {
  QList<int> channels;
  for (int row = 0; row < channel_list_->count(); ++row) {
    const QListWidgetItem* item = channel_list_->item(row);
    if (item->checkState() == Qt::Checked) channels.append(item->data(Qt::UserRole).toInt());
  }
  return channels;
}

std::optional<RecordingsDevice> DeviceRecordingsPanel::ChosenDevice() const {
  const int index = device_choice_->currentIndex();
  if (index < 0 || index >= static_cast<int>(devices_.size())) return std::nullopt;
  return devices_[static_cast<std::size_t>(index)];
}

void DeviceRecordingsPanel::SetBusy(bool busy) {
  busy_ = busy;
  search_button_->setEnabled(!busy);
  download_button_->setEnabled(!busy && !recordings_.isEmpty());
  cancel_button_->setEnabled(busy && current_ >= 0);
}

bool DeviceRecordingsPanel::Search() {
  const std::optional<RecordingsDevice> device = ChosenDevice();
  if (busy_ || !device) return false;
  SetBusy(true);
  status_->setText(tr("Asking %1 for its recordings …").arg(device->title));
  worker_.start([this, device = *device] {
    std::vector<host::FoundRecording> found;
    QString error;
    try {
      found = host::ListRecordings(*context_.loop, *context_.streamdesk, device.slot != 0 ? device.slot : kUnconnectedSlot,
                                   device.login);
    } catch (const host::HostError& failure) {
      // The library's result does not say why a query failed: a device that
      // is there refused it.
      error = QString::fromStdString(failure.what()) +
              (Answers(device.login.address, device.login.port, kAnswerWait)
                   ? tr(": the device refused it (a wrong user or password, or no recorder)")
                   : tr(": nothing answers at %1").arg(DeviceKey(device.login)));
    }
    const QString key = DeviceKey(device.login);
    QMetaObject::invokeMethod(this, [this, key, found, error] { OnSearched(key, found, error); }, Qt::QueuedConnection);
  });
  return true;
}

void DeviceRecordingsPanel::OnSearched(const QString& device, const std::vector<host::FoundRecording>& found,
                                       const QString& error) {
  if (!error.isEmpty()) {
    // What the last search listed is of another search: it goes.
    recordings_.clear();
    ShowRecordings();
    SetBusy(false);
    status_->setText(tr("The search failed: %1").arg(error));
    emit searchFailed(error);
    emit recordingsFound(recordings_);
    return;
  }
  const QList<int> channels = CheckedChannels();
  const QDateTime from = from_edit_->dateTime();
  const QDateTime to = to_edit_->dateTime();
  recordings_.clear();
  for (const host::FoundRecording& listed : found) {
    DeviceRecording recording;
    recording.device = device;
    recording.channel = listed.channel;
    recording.start = DateTimeOf(listed.start);
    recording.name = QString::fromStdString(listed.name);
    recording.number = listed.number;
    recording.disk = listed.disk;
    if (recording.channel != 0 && !channels.contains(recording.channel)) continue;
    if (!recording.start.isValid() || recording.start < from || recording.start >= to) continue;
    recordings_.append(recording);
  }
  std::stable_sort(recordings_.begin(), recordings_.end(),
                   [](const DeviceRecording& a, const DeviceRecording& b) { return a.start < b.start; });
  ShowRecordings();
  SetBusy(false);
  status_->setText(tr("%n recording(s) within the span.", nullptr, static_cast<int>(recordings_.size())));
  emit recordingsFound(recordings_);
}

void DeviceRecordingsPanel::ShowRecordings() {
  table_->setRowCount(static_cast<int>(recordings_.size()));
  for (int row = 0; row < recordings_.size(); ++row) {
    const DeviceRecording& recording = recordings_[row];
    const QStringList cells = {recording.channel != 0 ? QString::number(recording.channel) : QString("?"),
                               recording.start.toString("yyyy-MM-dd HH:mm:ss"),
                               recording.end.isValid() ? recording.end.toString("yyyy-MM-dd HH:mm:ss") : QString(),
                               recording.name,
                               recording.bytes >= 0 ? QLocale().formattedDataSize(recording.bytes) : QString()};
    for (int column = 0; column < cells.size(); ++column) table_->setItem(row, column, new QTableWidgetItem(cells[column]));
  }
}

bool DeviceRecordingsPanel::Download(const QList<int>& rows) {
  if (busy_) return false;
  queue_.clear();
  for (const int row : rows) {
    if (row >= 0 && row < recordings_.size() && !queue_.contains(row)) queue_.append(row);
  }
  if (queue_.isEmpty()) return false;
  {
    std::lock_guard lock(running_mutex_);
    cancelled_ = false;
  }
  StartNext();
  return true;
}

void DeviceRecordingsPanel::StartNext() {
  if (queue_.isEmpty()) {
    current_ = -1;
    SetBusy(false);
    emit downloadsOver();
    return;
  }
  current_ = queue_.takeFirst();
  const DeviceRecording recording = recordings_[current_];
  // The device that listed it, whichever is chosen now.
  const auto device = std::find_if(devices_.begin(), devices_.end(),
                                   [&](const RecordingsDevice& d) { return DeviceKey(d.login) == recording.device; });
  if (device == devices_.end()) {
    Finished unknown;
    unknown.error = tr("the device that lists %1 is no longer known").arg(recording.name);
    OnFinished(unknown);
    return;
  }
  progress_->setValue(0);
  status_->setText(tr("Downloading %1 of %2 …").arg(recording.name, recording.start.toString("yyyy-MM-dd HH:mm:ss")));
  SetBusy(true);
  worker_.start([this, device = *device, recording] {
    const Finished finished = RunDownload(device, recording);
    QMetaObject::invokeMethod(this, [this, finished] { OnFinished(finished); }, Qt::QueuedConnection);
  });
}

DeviceRecordingsPanel::Finished DeviceRecordingsPanel::RunDownload(const RecordingsDevice& device,
                                                                   const DeviceRecording& recording) {
  Finished finished;
  finished.login = device.login;
  finished.found.name = recording.name.toStdString();
  finished.found.number = recording.number;
  finished.found.disk = recording.disk;
  finished.found.channel = recording.channel;
  finished.found.start = SystemTimeOf(recording.start);
  const QDir folder(context_.folder);
  // The engine reads a piece's path up to a blank.
  if (context_.folder.contains(' ')) {
    finished.error = tr("the recordings folder %1 has a blank in its path").arg(context_.folder);
    return finished;
  }
  if (!folder.exists() && !QDir().mkpath(context_.folder)) {
    finished.error = tr("cannot make the recordings folder %1").arg(context_.folder);
    return finished;
  }
  QTemporaryDir staging(folder.filePath(kStagingPattern));
  if (!staging.isValid()) {
    finished.error = tr("cannot make a folder in %1: %2").arg(context_.folder, staging.errorString());
    return finished;
  }
  const QString stem = FreeStem(folder, recording);
  const std::string destination = QDir(staging.path()).filePath(stem + ".kmx").toStdString();

  host::DownloadOutcome outcome;
  {
    host::DownloadSession session(*context_.loop, *context_.playback);
    {
      std::lock_guard lock(running_mutex_);
      if (cancelled_) {
        finished.error = tr("cancelled");
        return finished;
      }
      running_ = &session;
    }
    const int started = session.Start(device.login, finished.found, destination, [this](int percent) {
      QMetaObject::invokeMethod(this, [this, percent] { OnPercent(percent); }, Qt::QueuedConnection);
    });
    if (started == 1) session.Wait(kDownloadWait);
    {
      std::lock_guard lock(running_mutex_);
      running_ = nullptr;
    }
    outcome = session.Stop();
  }
  if (outcome.start_result != 1) {
    finished.error = tr("the playback library did not start the download (%1)").arg(outcome.start_result);
  } else if (outcome.cancelled) {
    finished.error = tr("cancelled");
  } else if (outcome.no_record) {
    finished.error = tr("the recorder does not have this recording any more");
  } else if (outcome.disk_full) {
    finished.error = tr("the recordings folder cannot be written (disk full)");
  } else if (outcome.broken) {
    finished.error = tr("the device broke off the download, or refused it");
  } else if (!outcome.ended) {
    finished.error = tr("the download did not end within %1 minutes").arg(kDownloadWait.count());
  }
  if (!finished.error.isEmpty()) return finished;

  const std::optional<host::DownloadedGroup> group = host::ReadDownloadedGroup(destination);
  if (!group || group->pieces == 0 || !group->missing.empty()) {
    finished.error = tr("the downloaded pieces are not all there");
    return finished;
  }
  // Every file under its final name, the group file last: a group file in
  // the folder always counts pieces that are there.
  const std::vector<std::string> pieces = *host::GroupPieces(group->path);
  std::vector<std::pair<fs::path, fs::path>> moves;
  for (const std::string& piece : pieces) {
    for (const char* extension : {".kmx", ".idx"}) {
      const fs::path from = fs::path(piece).replace_extension(extension);
      moves.emplace_back(from, fs::path(context_.folder.toStdString()) / from.filename());
    }
  }
  moves.emplace_back(group->path, fs::path(context_.folder.toStdString()) / fs::path(group->path).filename());
  for (const auto& [from, to] : moves) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
      for (const auto& [moved, target] : moves) {
        if (moved == from) break;
        fs::remove(target, error);
      }
      finished.error = tr("cannot move the download into %1: %2").arg(context_.folder, QString::fromStdString(error.message()));
      return finished;
    }
  }
  for (const std::string& piece : pieces) {
    finished.files.append(folder.filePath(QString::fromStdString(fs::path(piece).filename().string())));
  }
  finished.bytes = static_cast<qint64>(group->bytes);
  if (const std::optional<host::RecordingSpan> span = host::ReadRecordingSpan(finished.files.back().toStdString())) {
    finished.end = DateTimeOf(span->last);
  }
  finished.device_name = QString::fromStdString(
      device.slot != 0 ? host::DeviceTitle(*context_.loop, *context_.streamdesk, device.slot, device.login.address)
                       : device.login.address);
  return finished;
}

void DeviceRecordingsPanel::OnPercent(int percent) {
  if (current_ >= 0) progress_->setValue(std::clamp(percent, 0, kFullPercent));
}

void DeviceRecordingsPanel::OnFinished(const Finished& finished) {
  const int row = current_;
  if (!finished.error.isEmpty()) {
    queue_.clear();
    current_ = -1;
    progress_->setValue(0);
    status_->setText(tr("Download failed: %1. Nothing of it was kept.").arg(finished.error));
    SetBusy(false);
    emit downloadFailed(finished.error);
    emit downloadsOver();
    return;
  }
  progress_->setValue(kFullPercent);
  DeviceRecording& recording = recordings_[row];
  recording.files = finished.files;
  recording.bytes = finished.bytes;
  recording.end = finished.end;
  bool logged = false;
  try {
    logged = host::LogDownload(*context_.database, finished.device_name.toStdString(), finished.login, finished.found,
                               finished.files.front().toStdString());
  } catch (const host::HostError&) {
    // A path or name too long for its column: the files are kept all the same.
  }
  ShowRecordings();
  status_->setText(tr("Downloaded %1: %2 in %3 piece(s), %4%5")
                       .arg(recording.name, QLocale().formattedDataSize(finished.bytes))
                       .arg(finished.files.size())
                       .arg(QFileInfo(finished.files.front()).fileName())
                       .arg(logged ? QString() : tr(" (not written into the download log)")));
  emit filesDownloaded(finished.files);
  emit recordingsFound(recordings_);
  StartNext();
}

void DeviceRecordingsPanel::Cancel() {
  std::lock_guard lock(running_mutex_);
  cancelled_ = true;
  if (running_ != nullptr) running_->Cancel();
}

}  // namespace dvr::viewer
