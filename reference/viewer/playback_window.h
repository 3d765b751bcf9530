// The viewer's playback window: a device, a day and up to four of the
// device's recorded channels, the day's timeline with a row per channel and
// a view per channel side by side. A click on the timeline plays from that
// moment to the end of the day's recordings, a drag plays the span dragged
// (the library's time range); the transport buttons drive the library
// (play, pause, a picture forward, fast forward ×2..×16, rewind, the next
// and the previous file). Together, a click starts every channel at its
// time and the buttons drive them all; otherwise only the selected one. The
// selected channel has the sound. The time reached is kept per channel as
// the library's play position, and Play with nothing playing resumes there.
// "Export span…" writes the dragged span to MP4.
//
// Rewindle is one per process: open one playback window at a time.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QProgressBar>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include "reference/host/database_session.h"
#include "reference/host/playback_session.h"
#include "reference/viewer/picture_mailbox.h"
#include "reference/viewer/playback_recordings.h"
#include "reference/viewer/playback_view.h"
#include "reference/viewer/timeline_widget.h"

class QScrollBar;

namespace dvr::viewer {

class PlaybackWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMostChannels = 4;

  // Throws HostError when Rewindle or the playback engine cannot be loaded.
  // session: the program's one playback session, whose sinks the window
  // holds while it is open.
  PlaybackWindow(host::PlaybackSession& session, host::DatabaseSession& database, QWidget* parent = nullptr);
  // Keeps the positions reached and closes every channel.
  ~PlaybackWindow() override;

  // Rereads the record and download logs and the recordings' index files.
  void Reload();
  // What a device holds (its search list), by channel name ("CH<n>"): drawn
  // along the foot of that channel's row in the on-the-device colour, the
  // channel listed even before anything of it is here. Replaces what was
  // set before (one device at a time); an empty map clears it.
  void SetDeviceSpans(const QString& device, const QMap<QString, QVector<TimelineSpan>>& spans);
  // Chooses the device by its address as the record log names it; the day
  // becomes that of its latest recording.
  bool ShowDevice(const QString& device);

  // What a click and a drag on row do; false when nothing recorded plays there.
  bool PlayFrom(int row, const QDateTime& time);
  bool PlaySpan(int row, const QDateTime& start, const QDateTime& end);
  // The transport buttons.
  void Play();
  void Pause();
  void Step();
  void Fast();
  void Rewind();
  void NextFile();
  void PreviousFile();
  // The row whose sound plays and that the buttons drive when not together.
  void SelectRow(int row);
  int selectedRow() const { return selected_row_; }
  void SetTogether(bool together);
  // Writes the dragged span to path as MP4 on a worker thread; false (with
  // the reason shown) when no span is dragged. exportFinished tells the end.
  bool ExportSpan(const QString& path);

  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The library channel playing row, 0 when none.
  int channelOf(int row) const;
  // The time of the row's last picture, invalid before the first.
  QDateTime pictureTime(int row) const;
  host::PlaybackSession& session() { return session_; }
  TimelineWidget* timeline() const { return timeline_; }
  PlaybackView* view(int row) const { return views_[static_cast<std::size_t>(row)]; }
  QComboBox* deviceChoice() const { return devices_; }
  QListWidget* channelChoice() const { return channels_; }
  QProgressBar* exportProgress() const { return export_progress_; }
  QString statusText() const { return status_->text(); }

  // The play position key of a device's channel. Keepbook finds a key by
  // its beginning, so every part is percent-encoded and closed by "|": no
  // key begins another, nor does dvrhost's (a device address alone).
  static std::string PositionKey(const QString& device, const QString& title);

 signals:
  void exportFinished(bool ok, const QString& message);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Row {
    RecordedChannel channel;
    int playing = 0;  // the library channel, 0 when none
  };

  void BuildControls();
  void ShowChannels();
  void RebuildRows();
  void ShowSpans();
  // The rows a command works on: every playing row together, else the selected one.
  std::vector<int> Targets() const;
  std::vector<int> ClickedRows(int row) const;
  bool OpenRow(int row, std::vector<std::string> files, const host::PlayRange& range);
  void CloseRow(int row);
  void KeepPosition(int row);
  std::optional<QDateTime> KeptPosition(int row) const;
  void ApplySound();
  void OnPicture(int channel);
  void OnMessage(quintptr wparam, qintptr lparam);
  void FollowPictures();
  int RowOf(int channel) const;
  void ShowStatus(const QString& text);

  host::DatabaseSession& database_;
  // One mailbox per library channel, filled on the engine's threads until
  // the window takes its sinks back from the session.
  std::array<std::unique_ptr<PictureMailbox>, REWINDLE_DOWNLOAD_CHANNEL + 1> mailboxes_;
  host::PlaybackSession& session_;
  std::vector<RecordedChannel> recordings_;
  QString device_spans_device_;
  QMap<QString, QVector<TimelineSpan>> device_spans_;
  std::vector<Row> rows_;
  int selected_row_ = 0;
  bool together_ = true;

  QComboBox* devices_ = nullptr;
  QDateEdit* day_ = nullptr;
  QListWidget* channels_ = nullptr;
  QCheckBox* together_box_ = nullptr;
  TimelineWidget* timeline_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  std::array<PlaybackView*, kMostChannels> views_{};
  QLabel* speed_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* export_progress_ = nullptr;
  QTimer follow_timer_;
  QThreadPool exports_;
  std::atomic<bool> cancel_export_{false};
  bool exporting_ = false;
};

}  // namespace dvr::viewer
