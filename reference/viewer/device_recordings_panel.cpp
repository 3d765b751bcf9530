/*
 * Searches a device for recordings and downloads the chosen ones in turn while the window stays
 * usable. Search() and StartNext() hand the slow calls to a worker, whose results come back as
 * queued calls to OnSearched(), OnPercent() and OnFinished() on the panel's own thread. The
 * table's rows and the queue are indexes into recordings_, so busy_ keeps a new search from
 * replacing that list while downloads run. OnFinished() calls StartNext() until the queue is
 * empty; a failure or a cancel drops the rest.
 */
#include "reference/viewer/device_recordings_panel.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMetaObject>
#include <QVBoxLayout>

#include "reference/host/exit_codes.h"
#include "reference/viewer/clock_time.h"

namespace dvr::viewer {

namespace {

constexpr int kChannels = 16;
constexpr int kFullPercent = 100;
// A download with no end after this long is given up.
constexpr std::chrono::minutes kDownloadWait{10};
// The slot the search queries go out on for a device with no connection:
// they address the device by its own address and login.
constexpr int kUnconnectedSlot = 1;
constexpr std::chrono::seconds kAnswerWait{3};
// How long a recording not downloaded yet stands on the timeline.
constexpr int kUnknownLengthSeconds = 60;

// Ties a recording to the device that listed it. Devices are matched by this key and not by
// position, which SetDevices() can change.
QString DeviceKey(const host::DeviceLogin& login) {
  return QString("%1:%2").arg(QString::fromStdString(login.address)).arg(login.port);
}

}  // namespace

// Gives one span for each recording of the channel, in list order; RecordingAt() counts on that
// pairing.
QVector<TimelineSpan> OnDeviceSpans(const QList<DeviceRecording>& recordings, int channel) {
  QVector<TimelineSpan> spans;
  for (const DeviceRecording& recording : recordings) {
    if (recording.channel != channel) continue;
    QDateTime end = recording.end;
    // Without a usable end a recording is drawn 60 s long, cut at the nearest later start on its
    // channel: starts at 10:00:00 and 10:00:20 give the first a span of 20 s. The inner loop keeps
    // the earliest such start, so it does not depend on the list being sorted.
    if (!end.isValid() || end <= recording.start) {
      end = recording.start.addSecs(kUnknownLengthSeconds);
      for (const DeviceRecording& other : recordings) {
        if (other.channel == channel && other.start > recording.start && other.start < end) end = other.start;
      }
    }
    spans.push_back(TimelineSpan{recording.start, end, TimelineSpan::Kind::OnDevice, recording.name});
  }
  return spans;
}

// What a download on the worker came to.
struct DeviceRecordingsPanel::Finished {
  // An empty error in it means success, and only then is device_name filled in.
  FolderDownload download;
  QString device_name;  // for the download log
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
      timeline_(new TimelineWidget),
      progress_(new QProgressBar),
      status_(new QLabel),
      search_button_(new QPushButton(tr("Search"))),
      download_button_(new QPushButton(tr("Download"))),
      cancel_button_(new QPushButton(tr("Cancel"))) {
  qRegisterMetaType<DeviceRecording>();
  setWindowTitle(tr("Recordings on a device"));
  // One thread runs the jobs one after another, so cancel_ has at most one session attached.
  worker_.setMaxThreadCount(1);
  device_choice_->setObjectName("device");
  channel_list_->setObjectName("channels");
  channel_list_->setFlow(QListView::LeftToRight);
  channel_list_->setWrapping(true);
  channel_list_->setMaximumHeight(60);
  for (int channel = 1; channel <= kChannels; ++channel) {
    auto* item = new QListWidgetItem(QString::number(channel), channel_list_);
    item->setData(Qt::UserRole, channel);
    // The item can be ticked but not selected, since CheckedChannels() goes by the tick alone.
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Checked);
  }
  for (QDateTimeEdit* edit : {from_edit_, to_edit_}) {
    edit->setTimeSpec(Qt::UTC);  // device clock times, as DateTimeOf holds them
    edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    edit->setCalendarPopup(true);
  }
  // The date is the local one, merely marked UTC, so the first span is today's calendar day from
  // midnight to midnight as a clock shows it.
  const QDateTime midnight(QDate::currentDate(), QTime(0, 0), Qt::UTC);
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
    // The selection model does not promise table order; sorting makes the queue run down the list,
    // earliest recording first.
    std::sort(rows.begin(), rows.end());
    Download(rows);
  });
  connect(cancel_button_, &QPushButton::clicked, this, &DeviceRecordingsPanel::Cancel);
  timeline_->setObjectName("device-timeline");
  connect(timeline_, &TimelineWidget::clicked, this, [this](int row, const QDateTime& time) {
    // A click beside the spans gives -1 and leaves the selection as it was.
    if (const int index = RecordingAt(row, time); index >= 0) table_->selectRow(index);
  });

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
  layout->addWidget(timeline_);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  resize(720, 640);
  SetBusy(false);
}

DeviceRecordingsPanel::~DeviceRecordingsPanel() {
  queue_.clear();
  // Jobs on the worker use this object's members, so the destructor has to wait for them.
  // Cancelling first keeps that wait from lasting as long as a download may. Calls the jobs have
  // queued for this object are dropped by Qt once it is gone.
  Cancel();
  worker_.waitForDone();
}

void DeviceRecordingsPanel::SetDevices(const std::vector<RecordingsDevice>& devices) {
  // Taken before the box and devices_ change, since ChosenDevice() looks the box's index up in
  // devices_.
  const std::optional<RecordingsDevice> chosen = ChosenDevice();
  devices_ = devices;
  device_choice_->clear();
  for (const RecordingsDevice& device : devices_) {
    device_choice_->addItem(device.title + (device.slot != 0 ? tr(" (connected)") : QString()));
    // With no match the box stays on its first entry.
    if (chosen && DeviceKey(chosen->login) == DeviceKey(device.login)) {
      device_choice_->setCurrentIndex(device_choice_->count() - 1);
    }
  }
}

void DeviceRecordingsPanel::SetSpan(const QDateTime& from, const QDateTime& to) {
  // A caller's local 08:00 goes in as 08:00 and is not shifted to UTC.
  from_edit_->setDateTime(AsClockTime(from));
  to_edit_->setDateTime(AsClockTime(to));
}

void DeviceRecordingsPanel::SetChannels(const QList<int>& channels) {
  for (int row = 0; row < channel_list_->count(); ++row) {
    QListWidgetItem* item = channel_list_->item(row);
    // An empty list of channels ticks them all.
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
  // The index is -1 while the box is empty. The device is returned as a copy, which stays valid
  // when SetDevices() replaces the list.
  if (index < 0 || index >= static_cast<int>(devices_.size())) return std::nullopt;
  return devices_[static_cast<std::size_t>(index)];
}

// Reads recordings_ and current_, so callers update those first. Being busy with current_ at -1
// leaves Cancel disabled: it is offered only while a row is downloading.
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
  // The job gets its own copy of the device, because the choice and devices_ may change while it
  // runs.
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
    // Widgets may be touched only on their own thread, so the result travels as copies in a queued
    // call.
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
  // The query carries neither channels nor span, so the device's whole listing is filtered here,
  // by the fields as they stand when the answer arrives.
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
    // Channel 0 stands for an unknown channel, shown as "?" in the table; such a recording passes
    // whatever is ticked.
    if (recording.channel != 0 && !channels.contains(recording.channel)) continue;
    // Only the start counts, and the span is half open: from the 5th 00:00 to the 6th 00:00, a
    // start at exactly the 6th 00:00 is left out, and so is a recording that began on the 4th and
    // runs on into the 5th.
    if (!recording.start.isValid() || recording.start < from || recording.start >= to) continue;
    recordings_.append(recording);
  }
  // Stable, so recordings with the same start keep the order the device listed them in.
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
    // The table owns its items and deletes the ones replaced here, so the method can be called
    // again for the same rows.
    for (int column = 0; column < cells.size(); ++column) table_->setItem(row, column, new QTableWidgetItem(cells[column]));
  }
  ShowOnTimeline();
}

void DeviceRecordingsPanel::ShowOnTimeline() {
  timeline_channels_.clear();
  for (const DeviceRecording& recording : recordings_) {
    if (!timeline_channels_.contains(recording.channel)) timeline_channels_.append(recording.channel);
  }
  std::sort(timeline_channels_.begin(), timeline_channels_.end());
  QStringList rows;
  for (const int channel : timeline_channels_) rows << (channel != 0 ? tr("CH%1").arg(channel) : tr("other"));
  const auto earliest = std::min_element(recordings_.begin(), recordings_.end(),
                                         [](const DeviceRecording& one, const DeviceRecording& other) {
                                           return one.start < other.start;
                                         });
  // The timeline shows a single day: that of the earliest recording, or the From date when the
  // list is empty and min_element() returns end().
  const QDate day =
      earliest != recordings_.end() ? earliest->start.date() : AsClockTime(from_edit_->dateTime()).date();
  timeline_->SetDay(day, rows);
  // In view: the span searched, as closely as halving the day comes to it.
  const QDateTime from = AsClockTime(from_edit_->dateTime());
  const QDateTime to = AsClockTime(to_edit_->dateTime());
  // The lower bound also covers a To that lies before From, which would give a negative length.
  const qint64 searched = std::max<qint64>(from.secsTo(to), TimelineWidget::kShortestView);
  // Suppose the view is 86400 s, ZoomIn() halves it and the shortest view is under three hours: a
  // search of 10800 s then goes to 43200, 21600 and 10800 and stops, as 5400 would no longer hold
  // it.
  while (timeline_->viewSeconds() / 2 >= searched && timeline_->viewSeconds() > TimelineWidget::kShortestView) {
    timeline_->ZoomIn();
  }
  // If From lies on another day than the one shown, its time of day means nothing here and the
  // view starts at midnight.
  timeline_->SetViewStart(from.date() == day ? QTime(0, 0).secsTo(from.time()) : 0);
  for (int row = 0; row < timeline_channels_.size(); ++row) {
    timeline_->SetSpans(row, OnDeviceSpans(recordings_, timeline_channels_[row]));
  }
}

int DeviceRecordingsPanel::RecordingAt(int timeline_row, const QDateTime& time) const {
  if (timeline_row < 0 || timeline_row >= timeline_channels_.size()) return -1;
  const int channel = timeline_channels_[timeline_row];
  const QVector<TimelineSpan> spans = OnDeviceSpans(recordings_, channel);
  int listed = 0;  // the spans follow the list's order within the channel
  for (int index = 0; index < recordings_.size(); ++index) {
    if (recordings_[index].channel != channel) continue;
    const TimelineSpan& span = spans[listed++];
    // The end is excluded, so the moment where one span ends and the next begins belongs to the
    // later one. Where spans overlap, the first in the list wins.
    if (span.start <= time && time < span.end) return index;
  }
  return -1;
}

bool DeviceRecordingsPanel::Download(const QList<int>& rows) {
  if (busy_) return false;
  queue_.clear();
  for (const int row : rows) {
    // Rows out of range and repeated rows are dropped; the rest keep the order given.
    if (row >= 0 && row < recordings_.size() && !queue_.contains(row)) queue_.append(row);
  }
  if (queue_.isEmpty()) return false;
  // An earlier cancel leaves its flag set, and Attach() would then refuse each new download. The
  // reset comes once for the batch and not for each row, so a cancel that falls between two rows
  // still stops the rest.
  cancel_.Reset();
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
  // Goes through OnFinished() as a failed download does, so the queue, the buttons and the signals
  // are settled in one place.
  if (device == devices_.end()) {
    Finished unknown;
    unknown.download.error = tr("the device that lists %1 is no longer known").arg(recording.name);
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

// Runs on the worker thread, so it works from its arguments, context_ and cancel_ and leaves the
// widgets alone. It turns the listed row back into the FoundRecording that the download and its
// log entry need.
DeviceRecordingsPanel::Finished DeviceRecordingsPanel::RunDownload(const RecordingsDevice& device,
                                                                   const DeviceRecording& recording) {
  Finished finished;
  finished.login = device.login;
  finished.found.name = recording.name.toStdString();
  finished.found.number = recording.number;
  finished.found.disk = recording.disk;
  finished.found.channel = recording.channel;
  finished.found.start = SystemTimeOf(recording.start);
  FolderDownloadRequest request;
  request.loop = context_.loop;
  request.playback = context_.playback;
  request.login = device.login;
  request.recording = finished.found;
  request.folder = context_.folder;
  // Queueing returns at once, so the loop thread that reports the percent is not held up, and the
  // bar moves on the panel's own thread.
  request.on_percent = [this](int percent) {
    QMetaObject::invokeMethod(this, [this, percent] { OnPercent(percent); }, Qt::QueuedConnection);
  };
  finished.download = DownloadIntoFolder(request, cancel_, kDownloadWait);
  // Only the download log uses the name, so it is looked up after success alone. A device with no
  // connected slot goes by its address.
  if (finished.download.error.isEmpty()) {
    finished.device_name = QString::fromStdString(
        device.slot != 0 ? host::DeviceTitle(*context_.loop, *context_.streamdesk, device.slot, device.login.address)
                         : device.login.address);
  }
  return finished;
}

void DeviceRecordingsPanel::OnPercent(int percent) {
  // A percent still queued when the batch is over finds current_ at -1 and leaves the bar alone.
  if (current_ >= 0) progress_->setValue(std::clamp(percent, 0, kFullPercent));
}

void DeviceRecordingsPanel::OnFinished(const Finished& finished) {
  const int row = current_;
  if (!finished.download.error.isEmpty()) {
    // One failure ends the whole batch, and a cancel arrives here as an error too. The state is
    // settled before the signals go out, so their receivers find the panel idle.
    queue_.clear();
    current_ = -1;
    progress_->setValue(0);
    status_->setText(tr("Download failed: %1. Nothing of it was kept.").arg(finished.download.error));
    SetBusy(false);
    emit downloadFailed(finished.download.error);
    emit downloadsOver();
    return;
  }
  progress_->setValue(kFullPercent);
  // The row is still valid, because busy_ has kept a search from replacing recordings_ since the
  // download began.
  DeviceRecording& recording = recordings_[row];
  recording.files = finished.download.files;
  recording.bytes = finished.download.bytes;
  recording.end = finished.download.end;
  bool logged = false;
  try {
    logged = host::LogDownload(*context_.database, finished.device_name.toStdString(), finished.login, finished.found,
                               finished.download.files.front().toStdString());
  } catch (const host::HostError&) {
    // A path or name too long for its column: the files are kept all the same.
  }
  // Shown again because the end and size are known now; the timeline draws the recording's real
  // length in place of the assumed one.
  ShowRecordings();
  status_->setText(tr("Downloaded %1: %2 in %3 piece(s), %4%5")
                       .arg(recording.name, QLocale().formattedDataSize(finished.download.bytes))
                       .arg(finished.download.files.size())
                       .arg(QFileInfo(finished.download.files.front()).fileName())
                       .arg(logged ? QString() : tr(" (not written into the download log)")));
  emit filesDownloaded(finished.download.files);
  emit recordingsFound(recordings_);
  // Comes last, since it may emit downloadsOver at once, and this row's own signals have to go out
  // before that.
  StartNext();
}

// Only asks for the stop: the running download comes back through OnFinished() with an error,
// which clears the queue. With nothing running the flag stays set until Download() resets it.
void DeviceRecordingsPanel::Cancel() { cancel_.Cancel(); }

}  // namespace dvr::viewer
