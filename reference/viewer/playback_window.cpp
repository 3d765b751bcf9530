/*
 * Ties a device, day and channel choice to rows of playback, each row being one recorded channel
 * with its timeline line, its view and the session channel playing it. Choices flow down from
 * Reload through ShowChannels to RebuildRows, which closes what plays and builds the rows anew.
 * Clicks and drags go through OpenRow, and the transport buttons reach the playing rows through
 * Targets. Pictures and messages from the session are queued to the window's thread and matched to
 * a row by channel number, while a timer polls times and speed. Exports run on a worker pool and
 * report back through queued calls.
 */
#include "reference/viewer/playback_window.h"

#include <algorithm>
#include <utility>

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "reference/host/mp4_export.h"

namespace dvr::viewer {

namespace {

// How often the cursors, captions and speed label are refreshed; they are polled, not driven by
// arriving pictures.
constexpr int kFollowIntervalMs = 100;
constexpr int kChannelListHeight = 70;
const char kPositionKeyPrefix[] = "dvrviewer|";

// Percent-encoding leaves only ASCII, so fromLatin1 loses nothing. "CH 1" becomes "CH%201", and a
// "|" inside a name becomes "%7C", which cannot be taken for the separator.
QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString StateText(const host::TransportStatus& status) {
  switch (status.state) {
    case REWINDLE_STATE_PLAYING: return QObject::tr("playing");
    case REWINDLE_STATE_PAUSED: return QObject::tr("paused");
    // The speed step is a power of two: step 1 shows ×2, step 4 shows ×16.
    case REWINDLE_STATE_FAST_FORWARD: return QObject::tr("fast forward ×%1").arg(1 << status.speed_step);
    case REWINDLE_STATE_REWINDING: return QObject::tr("rewind ×%1").arg(1 << status.speed_step);
    case REWINDLE_STATE_AT_BEGIN: return QObject::tr("at the beginning");
    case REWINDLE_STATE_AT_END: return QObject::tr("at the end");
    case REWINDLE_STATE_HALTED: return QObject::tr("halted");
    default: return QObject::tr("stopped");
  }
}

}  // namespace

std::string PlaybackWindow::PositionKey(const QString& device, const QString& title) {
  return (kPositionKeyPrefix + Encoded(device) + "|" + Encoded(title) + "|").toStdString();
}

PlaybackWindow::PlaybackWindow(host::PlaybackSession& session, host::DatabaseSession& database, QWidget* parent)
    : QWidget(parent, Qt::Window), database_(database), session_(session) {
  // Slot 0 stays null because channel 0 means "none" throughout this class; the picture sink below
  // checks the range before it touches a slot.
  for (std::size_t channel = 1; channel < mailboxes_.size(); ++channel) {
    mailboxes_[channel] = std::make_unique<PictureMailbox>([this, channel] {
      // The callback may run on an engine thread, where widgets must not be touched, so it only
      // queues OnPicture for the window's thread.
      QMetaObject::invokeMethod(this, [this, channel] { OnPicture(static_cast<int>(channel)); }, Qt::QueuedConnection);
    });
  }
  host::PlaybackSinks sinks;
  sinks.picture = [this](int channel, const FrameRecord& frame) {
    if (channel > 0 && static_cast<std::size_t>(channel) < mailboxes_.size()) {
      mailboxes_[static_cast<std::size_t>(channel)]->Put(frame);
    }
  };
  sinks.message = [this](uintptr_t wparam, intptr_t lparam) {
    QMetaObject::invokeMethod(this, [this, wparam, lparam] { OnMessage(wparam, lparam); }, Qt::QueuedConnection);
  };
  session_.SetSinks(std::move(sinks));
  // One worker thread, so exports cannot overlap, and the destructor has one pool to wait for.
  exports_.setMaxThreadCount(1);
  setWindowTitle(tr("dvrviewer playback"));
  BuildControls();
  connect(&follow_timer_, &QTimer::timeout, this, &PlaybackWindow::FollowPictures);
  follow_timer_.start(kFollowIntervalMs);
  // Needs the controls from BuildControls, since it fills the device list and, through
  // ShowChannels and RebuildRows, the timeline and views.
  Reload();
  resize(1100, 760);
}

PlaybackWindow::~PlaybackWindow() {
  follow_timer_.stop();
  // The worker uses this window and holds a pointer to cancel_export_, so it is told to stop and
  // waited for before any member goes away.
  cancel_export_.store(true);
  exports_.waitForDone();
  // The rows close while the session and database are still in use, so CloseRow can save each
  // position. The sinks capture this window and are therefore replaced before it is gone.
  for (int row = 0; row < rowCount(); ++row) CloseRow(row);
  session_.SetSinks({});
}

void PlaybackWindow::closeEvent(QCloseEvent* event) {
  // Only saves the positions; the channels themselves are closed in the destructor.
  for (int row = 0; row < rowCount(); ++row) KeepPosition(row);
  QWidget::closeEvent(event);
}

void PlaybackWindow::BuildControls() {
  devices_ = new QComboBox;
  day_ = new QDateEdit;
  day_->setCalendarPopup(true);
  day_->setDisplayFormat("yyyy-MM-dd");
  channels_ = new QListWidget;
  channels_->setFixedHeight(kChannelListHeight);
  together_box_ = new QCheckBox(tr("Together"));
  together_box_->setChecked(together_);
  auto* reload = new QPushButton(tr("Reload"));
  auto* choices = new QHBoxLayout;
  choices->addWidget(new QLabel(tr("Device")));
  choices->addWidget(devices_, 1);
  choices->addWidget(new QLabel(tr("Day")));
  choices->addWidget(day_);
  choices->addWidget(new QLabel(tr("Channels")));
  choices->addWidget(channels_, 1);
  choices->addWidget(together_box_);
  choices->addWidget(reload);

  auto* views = new QGridLayout;
  for (int row = 0; row < kMostChannels; ++row) {
    auto* view = new PlaybackView(row);
    views_[static_cast<std::size_t>(row)] = view;
    views->addWidget(view, row / 2, row % 2);
    connect(view, &PlaybackView::selected, this, &PlaybackWindow::SelectRow);
  }

  timeline_ = new TimelineWidget;
  scroll_ = new QScrollBar(Qt::Horizontal);
  auto* zooms = new QHBoxLayout;
  zooms->addWidget(scroll_, 1);
  // Makes a button, adds it to the layout and runs slot on a click. The object name lets a button
  // be found without relying on its translated text.
  const auto button = [this](QLayout* layout, const QString& text, const QString& name, auto slot) {
    auto* push = new QPushButton(text);
    push->setObjectName(name);
    connect(push, &QPushButton::clicked, this, slot);
    layout->addWidget(push);
    return push;
  };
  button(zooms, tr("Zoom in"), "zoom-in", [this] { timeline_->ZoomIn(); });
  button(zooms, tr("Zoom out"), "zoom-out", [this] { timeline_->ZoomOut(); });
  // The loop ends once the view spans the whole day, so it relies on each ZoomOut widening the
  // view.
  button(zooms, tr("Whole day"), "whole-day", [this] {
    while (timeline_->viewSeconds() < TimelineWidget::kDaySeconds) timeline_->ZoomOut();
  });

  auto* transport = new QHBoxLayout;
  button(transport, tr("Previous file"), "previous-file", [this] { PreviousFile(); });
  button(transport, tr("Rewind"), "rewind", [this] { Rewind(); });
  button(transport, tr("Play"), "play", [this] { Play(); });
  button(transport, tr("Pause"), "pause", [this] { Pause(); });
  button(transport, tr("Step"), "step", [this] { Step(); });
  button(transport, tr("Fast"), "fast", [this] { Fast(); });
  button(transport, tr("Next file"), "next-file", [this] { NextFile(); });
  speed_ = new QLabel;
  transport->addWidget(speed_, 1);
  button(transport, tr("Export span…"), "export", [this] {
    const QString path = QFileDialog::getSaveFileName(this, tr("Export span"), QString(), tr("MP4 (*.mp4)"));
    if (!path.isEmpty()) ExportSpan(path);
  });
  export_progress_ = new QProgressBar;
  export_progress_->setRange(0, 100);
  export_progress_->setValue(0);
  transport->addWidget(export_progress_);
  status_ = new QLabel;

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addLayout(views, 1);
  layout->addWidget(timeline_);
  layout->addLayout(zooms);
  layout->addLayout(transport);
  layout->addWidget(status_);

  connect(reload, &QPushButton::clicked, this, &PlaybackWindow::Reload);
  connect(devices_, &QComboBox::currentIndexChanged, this, &PlaybackWindow::ShowChannels);
  connect(day_, &QDateEdit::dateChanged, this, &PlaybackWindow::RebuildRows);
  connect(together_box_, &QCheckBox::toggled, this, &PlaybackWindow::SetTogether);
  // Runs after a tick has changed. With four channels ticked, a fifth makes the count 5, so that
  // item is unticked again and the rows stay as they were. Signals are blocked meanwhile, or the
  // unticking would enter this handler again.
  connect(channels_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    int checked = 0;
    for (int index = 0; index < channels_->count(); ++index) checked += channels_->item(index)->checkState() == Qt::Checked;
    if (checked > kMostChannels) {
      const QSignalBlocker blocker(channels_);
      item->setCheckState(Qt::Unchecked);
      ShowStatus(tr("at most %1 channels play side by side").arg(kMostChannels));
      return;
    }
    RebuildRows();
  });
  connect(timeline_, &TimelineWidget::clicked, this, [this](int row, const QDateTime& time) { PlayFrom(row, time); });
  connect(timeline_, &TimelineWidget::dragged, this,
          [this](int row, const QDateTime& start, const QDateTime& end) { PlaySpan(row, start, end); });
  // Mirrors the timeline's view in the scroll bar: with 3600 seconds in view the page is 3600, the
  // single step 360 and the maximum kDaySeconds - 3600. The blocker stops these changes from
  // coming back as SetViewStart calls.
  connect(timeline_, &TimelineWidget::viewChanged, this, [this] {
    const QSignalBlocker blocker(scroll_);
    scroll_->setRange(0, TimelineWidget::kDaySeconds - timeline_->viewSeconds());
    scroll_->setPageStep(timeline_->viewSeconds());
    scroll_->setSingleStep(std::max(1, timeline_->viewSeconds() / 10));
    scroll_->setValue(timeline_->viewStart());
  });
  connect(scroll_, &QScrollBar::valueChanged, timeline_, &TimelineWidget::SetViewStart);
}

// Ends in RebuildRows, so whatever plays is closed with its position kept, and the ticks and the
// day are chosen anew. The device's name is read first because the list is cleared below.
void PlaybackWindow::Reload() {
  const QString device = devices_->currentText();
  recordings_ = ReadRecordings(database_);
  // Channels known only from the device's spans get an entry with no files, so they are listed and
  // get a row like the others.
  for (auto spans = device_spans_.cbegin(); spans != device_spans_.cend(); ++spans) {
    const bool here = std::any_of(recordings_.begin(), recordings_.end(), [&](const RecordedChannel& channel) {
      return channel.device == device_spans_device_ && channel.title == spans.key();
    });
    if (!here) recordings_.push_back(RecordedChannel{device_spans_device_, spans.key(), {}});
  }
  QStringList names;
  for (const RecordedChannel& channel : recordings_) {
    if (!names.contains(channel.device)) names << channel.device;
  }
  {
    const QSignalBlocker blocker(devices_);
    devices_->clear();
    devices_->addItems(names);
    // indexOf gives -1 when the former device is gone, which max turns into the first entry.
    // Signals are blocked so that ShowChannels runs once, below, and not for every change to the
    // list.
    devices_->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(device))));
  }
  ShowChannels();
}

// Matches the whole address, case included. A change of index runs ShowChannels through the combo
// box's signal; an unknown device leaves the choice as it is.
bool PlaybackWindow::ShowDevice(const QString& device) {
  const int index = devices_->findText(device);
  if (index < 0) return false;
  devices_->setCurrentIndex(index);
  return true;
}

void PlaybackWindow::ShowChannels() {
  const QString device = devices_->currentText();
  QDate latest;
  {
    const QSignalBlocker blocker(channels_);
    channels_->clear();
    for (const RecordedChannel& channel : recordings_) {
      if (channel.device != device) continue;
      auto* item = new QListWidgetItem(channel.title, channels_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // The item joined the list when it was constructed, so count() includes it: the first four
      // are ticked, and the fifth sees 5 and is not.
      item->setCheckState(channels_->count() <= kMostChannels ? Qt::Checked : Qt::Unchecked);
      // Files are in order of start time, so the last one has the latest day. An invalid QDate
      // sorts before every valid one, so latest may start out empty.
      if (!channel.files.empty()) latest = std::max(latest, channel.files.back().start.date());
      if (channel.device == device_spans_device_) {
        for (const TimelineSpan& span : device_spans_.value(channel.title)) latest = std::max(latest, span.start.date());
      }
    }
  }
  // Setting the day would itself run RebuildRows; blocked, it runs once, below. With no recording
  // and no device span the day stays as it was.
  const QSignalBlocker blocker(day_);
  if (latest.isValid()) day_->setDate(latest);
  RebuildRows();
}

void PlaybackWindow::RebuildRows() {
  // Must come before rows_ is cleared: CloseRow takes the channel number and the position key from
  // the row.
  for (int row = 0; row < rowCount(); ++row) CloseRow(row);
  rows_.clear();
  const QString device = devices_->currentText();
  QStringList titles;
  for (int index = 0; index < channels_->count(); ++index) {
    const QListWidgetItem* item = channels_->item(index);
    if (item->checkState() != Qt::Checked) continue;
    for (const RecordedChannel& channel : recordings_) {
      // A row holds its own copy of the channel, so replacing recordings_ later does not disturb a
      // row that is playing.
      if (channel.device == device && channel.title == item->text()) rows_.push_back(Row{channel, 0});
    }
    titles << item->text();
  }
  // The titles are gathered in the order of rows_, so one row number serves rows_, the timeline
  // and views_ alike.
  timeline_->SetDay(day_->date(), titles);
  ShowSpans();
  for (int row = 0; row < kMostChannels; ++row) {
    PlaybackView* view = views_[static_cast<std::size_t>(row)];
    view->Clear();
    // With no rows the first view stays visible, empty and untitled.
    view->setVisible(row < std::max(1, rowCount()));
    view->SetTitle(row < rowCount() ? rows_[static_cast<std::size_t>(row)].channel.title : QString());
  }
  SelectRow(0);
}

void PlaybackWindow::ShowSpans() {
  for (int row = 0; row < rowCount(); ++row) {
    const RecordedChannel& channel = rows_[static_cast<std::size_t>(row)].channel;
    QVector<TimelineSpan> spans = SpansOfDay(channel, day_->date());
    if (channel.device == device_spans_device_) spans += device_spans_.value(channel.title);
    timeline_->SetSpans(row, spans);
  }
}

// Goes through Reload, so setting spans also closes the rows that play.
void PlaybackWindow::SetDeviceSpans(const QString& device, const QMap<QString, QVector<TimelineSpan>>& spans) {
  device_spans_device_ = device;
  device_spans_ = spans;
  Reload();
}

// Only rows with an open channel are given, so callers can pass channelOf(row) to the session
// unchecked. An empty result means there is nothing to drive, which Play uses to decide on
// resuming.
std::vector<int> PlaybackWindow::Targets() const {
  std::vector<int> targets;
  for (int row = 0; row < rowCount(); ++row) {
    if (channelOf(row) != 0 && (together_ || row == selected_row_)) targets.push_back(row);
  }
  return targets;
}

// Unlike Targets this includes idle rows, since a click or drag is what opens them.
std::vector<int> PlaybackWindow::ClickedRows(int row) const {
  std::vector<int> rows;
  for (int other = 0; other < rowCount(); ++other) {
    if (together_ || other == row) rows.push_back(other);
  }
  return rows;
}

int PlaybackWindow::channelOf(int row) const {
  return row < 0 || row >= rowCount() ? 0 : rows_[static_cast<std::size_t>(row)].playing;
}

// Channel 0 is refused because idle rows also hold 0. A queued picture or message whose channel
// has been closed finds no row, gets -1 and is dropped by the caller.
int PlaybackWindow::RowOf(int channel) const {
  for (int row = 0; row < rowCount(); ++row) {
    if (channel != 0 && channelOf(row) == channel) return row;
  }
  return -1;
}

QDateTime PlaybackWindow::pictureTime(int row) const {
  const int channel = channelOf(row);
  const std::optional<SYSTEMTIME> time = channel != 0 ? session_.LastPictureTime(channel) : std::nullopt;
  return time ? DateTimeOf(*time) : QDateTime();
}

bool PlaybackWindow::PlayFrom(int row, const QDateTime& time) {
  if (row < 0 || row >= rowCount()) return false;
  // Selecting comes before opening, because OpenRow asks for sound by comparing the row with
  // selected_row_.
  SelectRow(row);
  bool any = false;
  for (const int target : ClickedRows(row)) {
    // The |= opens every target row even after one has succeeded; a short-circuiting || would stop
    // at the first. The start time goes with an empty end and false, so the list from FilesFrom is
    // what ends playback.
    any |= OpenRow(target, FilesFrom(rows_[static_cast<std::size_t>(target)].channel, time),
                   host::PlayRange{SystemTimeOf(time), {}, false});
  }
  if (!any) {
    const QVector<TimelineSpan> spans = timeline_->spans(row);
    // FilesFrom leaves damaged files out, so a click inside one can find nothing to play; the
    // clicked row's spans tell that case from an empty stretch. A span's end is exclusive: one
    // ending at 10:00:00 does not hold that second.
    const bool damaged = std::any_of(spans.begin(), spans.end(), [&](const TimelineSpan& span) {
      return span.kind == TimelineSpan::Kind::Damaged && span.start <= time && time < span.end;
    });
    ShowStatus(damaged ? tr("the recording at %1 is damaged: repair it first").arg(time.toString("HH:mm:ss"))
                       : tr("nothing recorded from %1 on").arg(time.toString("HH:mm:ss")));
  }
  // Opening gave the rows new channels, so the sound has to be assigned again.
  ApplySound();
  return any;
}

bool PlaybackWindow::PlaySpan(int row, const QDateTime& start, const QDateTime& end) {
  if (row < 0 || row >= rowCount()) return false;
  SelectRow(row);
  bool any = false;
  for (const int target : ClickedRows(row)) {
    // Same pattern as PlayFrom, but both ends are set and the flag is true, so the session gets a
    // bounded range.
    any |= OpenRow(target, FilesOverlapping(rows_[static_cast<std::size_t>(target)].channel, start, end),
                   host::PlayRange{SystemTimeOf(start), SystemTimeOf(end), true});
  }
  if (!any) ShowStatus(tr("nothing recorded from %1 to %2").arg(start.toString("HH:mm:ss"), end.toString("HH:mm:ss")));
  ApplySound();
  return any;
}

bool PlaybackWindow::OpenRow(int row, std::vector<std::string> files, const host::PlayRange& range) {
  // Closing comes before the check for files, so a row with nothing at the chosen time stops and
  // goes blank and does not keep playing its old place.
  CloseRow(row);
  views_[static_cast<std::size_t>(row)]->Clear();
  if (files.empty()) return false;
  // A list holds the library's capacity: a day of more files plays its first ones.
  if (files.size() > REWINDLE_LIST_CAPACITY) files.resize(REWINDLE_LIST_CAPACITY);
  const int channel = session_.Open(files, range, row == selected_row_);
  // Open gives 0 on failure, which is also the mark of an idle row, so the result can be stored
  // before it is checked.
  rows_[static_cast<std::size_t>(row)].playing = channel;
  if (channel == 0) {
    const std::string failed = session_.FailedFile();
    ShowStatus(failed.empty() ? tr("the recordings do not open") : tr("%1 does not open").arg(QString::fromStdString(failed)));
    return false;
  }
  ShowStatus(tr("playing %1").arg(rows_[static_cast<std::size_t>(row)].channel.title));
  return true;
}

void PlaybackWindow::CloseRow(int row) {
  const int channel = channelOf(row);
  if (channel == 0) return;
  // The position is asked of the open channel, so it is saved before Close. The mailbox is emptied
  // last, after the channel has stopped, so that a reused channel number does not begin with an
  // old picture.
  KeepPosition(row);
  session_.Close(channel);
  rows_[static_cast<std::size_t>(row)].playing = 0;
  mailboxes_[static_cast<std::size_t>(channel)]->Take();  // what the closed channel left is not shown
}

void PlaybackWindow::KeepPosition(int row) {
  const int channel = channelOf(row);
  if (channel == 0) return;
  const std::optional<SYSTEMTIME> reached = session_.LastPictureTime(channel);
  // Before the first picture there is no time to save, and a position kept earlier is left
  // untouched.
  if (!reached) return;
  const RecordedChannel& recorded = rows_[static_cast<std::size_t>(row)].channel;
  database_.api().DBSetPlayPos(PositionKey(recorded.device, recorded.title).c_str(), *reached);
}

// Gives nothing unless the database answers 1. The row is not checked, so the caller must pass one
// that exists.
std::optional<QDateTime> PlaybackWindow::KeptPosition(int row) const {
  const RecordedChannel& recorded = rows_[static_cast<std::size_t>(row)].channel;
  SYSTEMTIME position{};
  if (database_.api().DBGetPlayPos(PositionKey(recorded.device, recorded.title).c_str(), &position) != 1) {
    return std::nullopt;
  }
  return DateTimeOf(position);
}

void PlaybackWindow::ApplySound() {
  // The library makes each channel it opens with sound the sound's channel:
  // every other one is switched off before the selected one is switched on.
  const int selected = channelOf(selected_row_);
  for (int row = 0; row < rowCount(); ++row) {
    if (channelOf(row) != 0 && channelOf(row) != selected) session_.SetSound(channelOf(row), false);
  }
  if (selected != 0) session_.SetSound(selected, true);
}

void PlaybackWindow::SelectRow(int row) {
  // Row 0 is accepted even with no rows, so RebuildRows can always reset the selection.
  if (row < 0 || row >= std::max(1, rowCount())) return;
  selected_row_ = row;
  for (int index = 0; index < kMostChannels; ++index) views_[static_cast<std::size_t>(index)]->SetSelected(index == row);
  ApplySound();
}

void PlaybackWindow::SetTogether(bool together) {
  together_ = together;
  // setChecked sends toggled, which calls this method again; together_ is already set and the box
  // then agrees, so the second call ends there. Rows already playing are not opened or closed.
  if (together_box_->isChecked() != together) together_box_->setChecked(together);
}

void PlaybackWindow::Play() {
  const std::vector<int> targets = Targets();
  if (!targets.empty()) {
    for (const int row : targets) session_.Play(channelOf(row));
    return;
  }
  // Nothing plays: resume where the selected channel was left (together:
  // every channel at that time), else at the day's first recording.
  if (rowCount() == 0) return;
  const RecordedChannel& recorded = rows_[static_cast<std::size_t>(selected_row_)].channel;
  std::optional<QDateTime> from = KeptPosition(selected_row_);
  // A kept position serves only if it lies on the shown day and an undamaged file plays from there
  // on; otherwise the day's first span is used.
  if (!from || from->date() != day_->date() || FilesFrom(recorded, *from).empty()) {
    const QVector<TimelineSpan> spans = SpansOfDay(recorded, day_->date());
    if (spans.isEmpty()) {
      ShowStatus(tr("nothing recorded that day"));
      return;
    }
    // A recording may begin the evening before: one from 23:50 to 00:20 starts here at 00:00, so
    // playback stays on the chosen day. Qt compares instants, so midnight must be in the same time
    // zone as the spans.
    from = std::max(spans.front().start, QDateTime(day_->date(), QTime(0, 0), Qt::UTC));
  }
  // Opens the other rows at this time too when together_ is set, just as a click on the timeline
  // would.
  PlayFrom(selected_row_, *from);
}

void PlaybackWindow::Pause() {
  for (const int row : Targets()) {
    session_.Pause(channelOf(row));
    // Saved at once, so the place paused at does not depend on the row being closed later.
    KeepPosition(row);
  }
}

void PlaybackWindow::Step() {
  for (const int row : Targets()) session_.Step(channelOf(row));
}

void PlaybackWindow::Fast() {
  for (const int row : Targets()) session_.Fast(channelOf(row));
}

void PlaybackWindow::Rewind() {
  for (const int row : Targets()) session_.Rewind(channelOf(row));
}

void PlaybackWindow::NextFile() {
  for (const int row : Targets()) {
    // Any answer but 1 means the channel did not move on. Each target is asked separately, so one
    // row may report this while others change file.
    if (session_.NextFile(channelOf(row)) != 1) ShowStatus(tr("no later file"));
  }
}

void PlaybackWindow::PreviousFile() {
  for (const int row : Targets()) {
    if (session_.PreviousFile(channelOf(row)) != 1) ShowStatus(tr("no earlier file"));
  }
}

void PlaybackWindow::OnPicture(int channel) {
  // Taken before the row is looked up, so a picture for a channel already closed is removed from
  // the mailbox as well as ignored.
  const host::Picture* picture = mailboxes_[static_cast<std::size_t>(channel)]->Take();
  const int row = RowOf(channel);
  if (picture == nullptr || row < 0) return;
  views_[static_cast<std::size_t>(row)]->ShowPicture(*picture);
}

void PlaybackWindow::OnMessage(quintptr wparam, qintptr lparam) {
  // lparam carries the channel and wparam the event. Messages are queued, so one may arrive after
  // its row has closed; it is then ignored.
  const int row = RowOf(static_cast<int>(lparam));
  if (row < 0) return;
  const QString title = rows_[static_cast<std::size_t>(row)].channel.title;
  if (wparam == REWINDLE_PLAYBACK_AT_END) {
    KeepPosition(row);
    ShowStatus(tr("%1: the end of the recordings").arg(title));
  } else if (wparam == REWINDLE_PLAYBACK_AT_BEGIN) {
    ShowStatus(tr("%1: the beginning of the recordings").arg(title));
  } else if (wparam == REWINDLE_PLAYBACK_RELEASED) {
    // A broken file: the library has marked it and released the channel.
    KeepPosition(row);
    rows_[static_cast<std::size_t>(row)].playing = 0;
    ShowStatus(tr("%1: a damaged file stopped playing").arg(title));
    const QString device = devices_->currentText();
    // Rereads the log so the new damage mark shows on the timeline. Only the channel data in the
    // rows is replaced; Reload would close the other rows, which may still be playing.
    recordings_ = ReadRecordings(database_);
    for (Row& shown : rows_) {
      for (const RecordedChannel& channel : recordings_) {
        if (channel.device == device && channel.title == shown.channel.title) shown.channel = channel;
      }
    }
    ShowSpans();
  }
}

void PlaybackWindow::FollowPictures() {
  for (int row = 0; row < rowCount(); ++row) {
    // An idle row, or one with no picture yet, yields an invalid time, which is passed on to the
    // timeline and view as it is.
    const QDateTime time = pictureTime(row);
    timeline_->SetCursor(row, time);
    views_[static_cast<std::size_t>(row)]->SetTime(time);
    // A cursor that leaves the zoomed view takes the view along.
    if (row == selected_row_ && time.isValid() && time.date() == timeline_->day()) {
      const int second = static_cast<int>(QDateTime(time.date(), QTime(0, 0), Qt::UTC).secsTo(time));
      if (second < timeline_->viewStart() || second >= timeline_->viewStart() + timeline_->viewSeconds()) {
        // Leaves the cursor a tenth of the way into the new view. With 3600 seconds in view from
        // 0, a cursor at second 3600 moves the start to 3240, so it sits 360 seconds in.
        timeline_->SetViewStart(second - timeline_->viewSeconds() / 10);
      }
    }
  }
  const int channel = channelOf(selected_row_);
  speed_->setText(channel != 0 ? StateText(session_.Status(channel)) : QString());
}

bool PlaybackWindow::ExportSpan(const QString& path) {
  const std::optional<TimelineSelection> selection = timeline_->selection();
  // The selection belongs to the timeline, so its row is checked against the present rows before
  // it is used as an index.
  if (!selection || selection->row < 0 || selection->row >= rowCount()) {
    ShowStatus(tr("drag along a channel's row to choose the span first"));
    return false;
  }
  // exporting_ is read and written only on the window's thread, since the worker's ending is
  // queued back to it; a plain bool is enough.
  if (exporting_) {
    ShowStatus(tr("an export is running"));
    return false;
  }
  host::Mp4ExportRequest request;
  // The request carries its own list of paths and times, so the worker does not read rows_, which
  // may be rebuilt while the export runs.
  request.recordings = FilesOverlapping(rows_[static_cast<std::size_t>(selection->row)].channel, selection->start,
                                        selection->end);
  request.from = SystemTimeOf(selection->start);
  request.to = SystemTimeOf(selection->end);
  request.output = path.toStdString();
  request.cancel = &cancel_export_;
  // Called from within the export on the worker thread, so the progress bar is updated by a queued
  // call.
  request.progress = [this](int percent) {
    QMetaObject::invokeMethod(this, [this, percent] { export_progress_->setValue(percent); }, Qt::QueuedConnection);
  };
  if (request.recordings.empty()) {
    ShowStatus(tr("nothing recorded in the span"));
    return false;
  }
  exporting_ = true;
  export_progress_->setValue(0);
  ShowStatus(tr("exporting to %1").arg(path));
  exports_.start([this, request = std::move(request), path] {
    const host::Mp4ExportResult result = host::ExportMp4(request);
    const bool ok = result.ok();
    const QString message = ok ? tr("exported %1 pictures to %2").arg(result.pictures).arg(path)
                               : QString::fromStdString(result.message);
    QMetaObject::invokeMethod(
        this,
        [this, ok, message] {
          // Cleared before exportFinished is emitted, so a slot connected to it may start the next
          // export. After a failure the bar stays at the last percentage reported.
          exporting_ = false;
          if (ok) export_progress_->setValue(100);
          ShowStatus(message);
          emit exportFinished(ok, message);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void PlaybackWindow::ShowStatus(const QString& text) { status_->setText(text); }

}  // namespace dvr::viewer
