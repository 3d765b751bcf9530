// What a recorder holds, and its download: a device of the address book
// (connected or not), channels and a span of time; the recordings its search
// lists give (the library's disk and search-list queries), listed; the
// selected ones fetched one after another on the playback library's download
// channel (17) into the viewer's recordings folder, with a progress bar fed
// by the library's download statuses while they arrive, and a cancel. The
// recordings also stand on a timeline of the first one's day, a row per
// channel, in the colour of what is on the device; a click on one selects it.
// The search list gives a recording's start only: until it is downloaded it
// stands as a mark of a minute (or up to the next recording of its channel,
// when that starts sooner), and then from its start to its last picture.
//
// Every device wait runs on a worker thread of the panel, so the window
// keeps serving events. A download leaves its files only once it has ended
// whole (device_recordings_download.h).
#pragma once

#include <optional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QThreadPool>
#include <QVector>

#include "reference/host/database_session.h"
#include "reference/host/download_session.h"
#include "reference/host/login_options.h"
#include "reference/host/message_loop.h"
#include "reference/host/playback_session.h"
#include "reference/viewer/device_recordings_download.h"
#include "reference/viewer/timeline_widget.h"

namespace dvr::viewer {

// One recording a device lists, in the device's own time.
struct DeviceRecording {
  QString device;      // "address:port" of the device that holds it
  int channel = 0;     // 1.., from the listed name "CH<n>"; 0 when the name gives none
  QDateTime start;
  // The search list gives the start only: the end is invalid until the
  // recording has been downloaded, and then the time of its last picture.
  QDateTime end;
  QString name;        // the search list's name, e.g. "CH1"
  int number = 0;      // the search list's number, on disk
  int disk = 0;
  qint64 bytes = -1;   // of the downloaded files; -1 before the download
  QStringList files;   // the downloaded pieces (.kmx), in play order; empty before
};

// Where the recordings of channel stand on a timeline, in the on-the-device
// colour: from each start to its end once downloaded, else a mark of a
// minute, cut at the next recording of the channel when that starts sooner.
QVector<TimelineSpan> OnDeviceSpans(const QList<DeviceRecording>& recordings, int channel);

// A device the panel can ask.
struct RecordingsDevice {
  QString title;
  host::DeviceLogin login;
  int slot = 0;  // its live connection's slot; 0 when it is not connected
};

// What the panel works with; each outlives the panel.
struct DeviceRecordingsContext {
  host::MessageLoop* loop = nullptr;
  const host::StreamdeskApi* streamdesk = nullptr;
  host::PlaybackSession* playback = nullptr;
  host::DatabaseSession* database = nullptr;  // the download log; used on the window's thread
  QString folder;                             // the viewer's recordings folder
};

class DeviceRecordingsPanel : public QDialog {
  Q_OBJECT

 public:
  explicit DeviceRecordingsPanel(const DeviceRecordingsContext& context, QWidget* parent = nullptr);
  // Cancels a running download and waits for the worker.
  ~DeviceRecordingsPanel() override;

  void SetDevices(const std::vector<RecordingsDevice>& devices);
  // The span searched: recordings that start within [from, to).
  void SetSpan(const QDateTime& from, const QDateTime& to);
  // The channels searched (1..16); empty: every channel.
  void SetChannels(const QList<int>& channels);

  // Asks the chosen device for its recordings; answered by recordingsFound
  // or searchFailed. False while a search or a download runs.
  bool Search();
  // Downloads the listed recordings of those rows, in order; answered by
  // filesDownloaded for each, then downloadsOver. False while busy or for
  // no valid row.
  bool Download(const QList<int>& rows);
  // Stops the running download; its files are removed.
  void Cancel();
  bool busy() const { return busy_; }

  // The recordings of the last search, as listed.
  const QList<DeviceRecording>& recordings() const { return recordings_; }

  QComboBox* deviceChoice() const { return device_choice_; }
  QListWidget* channelList() const { return channel_list_; }
  QDateTimeEdit* fromEdit() const { return from_edit_; }
  QDateTimeEdit* toEdit() const { return to_edit_; }
  QTableWidget* table() const { return table_; }
  TimelineWidget* timeline() const { return timeline_; }
  // The listed recording a timeline row (a channel) shows at time; -1 for none.
  int RecordingAt(int timeline_row, const QDateTime& time) const;
  QProgressBar* progress() const { return progress_; }
  QLabel* statusLabel() const { return status_; }
  QPushButton* searchButton() const { return search_button_; }
  QPushButton* downloadButton() const { return download_button_; }
  QPushButton* cancelButton() const { return cancel_button_; }

 signals:
  // The chosen device's recordings within the span and channels, by start;
  // also after a download filled in a recording's end and size, and empty
  // after a search that failed.
  void recordingsFound(const QList<dvr::viewer::DeviceRecording>& recordings);
  void searchFailed(const QString& reason);
  // A recording has been downloaded whole: its pieces (.kmx) in play order.
  void filesDownloaded(const QStringList& paths);
  // A download failed or was cancelled; nothing of it is left.
  void downloadFailed(const QString& reason);
  // The downloads asked for are over (done, failed or cancelled).
  void downloadsOver();

 private:
  struct Finished;
  std::optional<RecordingsDevice> ChosenDevice() const;
  QList<int> CheckedChannels() const;
  void ShowRecordings();
  void ShowOnTimeline();
  void SetBusy(bool busy);
  void OnSearched(const QString& device, const std::vector<host::FoundRecording>& found, const QString& error);
  void OnPercent(int percent);
  void OnFinished(const Finished& finished);
  void StartNext();
  // On the worker: one download, whole or not at all.
  Finished RunDownload(const RecordingsDevice& device, const DeviceRecording& recording);

  const DeviceRecordingsContext context_;
  std::vector<RecordingsDevice> devices_;
  QList<DeviceRecording> recordings_;
  QList<int> timeline_channels_;  // the channel of each timeline row
  QList<int> queue_;  // rows still to download
  int current_ = -1;  // the row downloading
  bool busy_ = false;

  DownloadCancel cancel_;  // the download running on the worker

  QComboBox* device_choice_;
  QListWidget* channel_list_;
  QDateTimeEdit* from_edit_;
  QDateTimeEdit* to_edit_;
  QTableWidget* table_;
  TimelineWidget* timeline_;
  QProgressBar* progress_;
  QLabel* status_;
  QPushButton* search_button_;
  QPushButton* download_button_;
  QPushButton* cancel_button_;
  QThreadPool worker_;  // last: waited for before the members above go
};

}  // namespace dvr::viewer

Q_DECLARE_METATYPE(dvr::viewer::DeviceRecording)
