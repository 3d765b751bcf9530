// The viewer's panels of what a recorder holds and of damaged recordings,
// driven as a person drives them, offscreen, against a simulated recorder in
// this process that recorded a few seconds of each channel at start-up: the
// search by channel and span, a download with its progress bar that then
// plays, a cancelled and a broken download that leave nothing under their
// names, a refused login, and a damaged recording marked by the playback
// library and repaired with its progress. A slow relay in front of the
// recorder keeps a download running long enough to be cancelled or cut.
// The panels' pictures are saved beside the test.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "keepbook.h"
#include "reference/devsim/simulator.h"
#include "reference/host/database_tables.h"
#include "reference/viewer/playback_recordings.h"
#include "reference/viewer/playback_window.h"
#include "reference/viewer/viewer_window.h"
#include "tests/reference/host/slow_relay.h"
#include "tests/reference/viewer/viewer_test_support.h"

namespace dvr::viewer {

namespace {

constexpr int kRecordedSeconds = 6;
constexpr int kPieceSeconds = 2;
constexpr int kWaitMs = 20000;
// The relay hands the recorder's bytes on at this rate, so that a download
// of the recording takes some seconds.
constexpr int kRelayBytesPerSecond = 150 * 1024;
// The index file: 36-byte entries, each with its picture's position in the
// recording at offset 4 (little-endian).
constexpr qint64 kIndexEntrySize = 36;
constexpr qint64 kIndexPositionOffset = 4;

// Everything in the folder, sub-folders included, by relative path.
QStringList FolderContents(const QString& path) {
  QStringList names;
  const QDir folder(path);
  for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    names.append(entry.fileName());
    if (entry.isDir()) {
      for (const QString& inner : FolderContents(entry.filePath())) names.append(entry.fileName() + "/" + inner);
    }
  }
  names.sort();
  return names;
}

// Values a progress bar took between 1 and 99.
int IntermediateValues(const QSignalSpy& spy) {
  int values = 0;
  for (const QList<QVariant>& call : spy) values += call.at(0).toInt() > 0 && call.at(0).toInt() < 100 ? 1 : 0;
  return values;
}

}  // namespace

class DeviceRecordingsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void theSearchListsTheRecordingsOfTheChannelsWithinTheSpan();
  void aDownloadReachesFullWithItsProgressShownAndThenPlays();
  void selectedRecordingsDownloadOneAfterTheOtherAndATakenNameGetsASuffix();
  void aDownloadStoppedHalfWayLeavesNothingUnderItsName_data();
  void aDownloadStoppedHalfWayLeavesNothingUnderItsName();
  void aRefusedLoginIsShown();
  void aDamagedRecordingShowsAsDamagedAndIsRepairedWithItsProgressThenPlays();
  void aFileWithNothingToSaveStaysMarkedAndSaysSo();

 private:
  // The panel with the address book's devices, device chosen, searched
  // over the recordings' day and the channels given.
  DeviceRecordingsPanel* SearchedPanel(const QString& device, const QList<int>& channels);
  QString RecordingsFolder() const { return folder_.filePath("recordings"); }
  // A record-log row for the recording at path, as the companion writes one.
  bool AddRecordLogRow(const QString& path) {
    KeepbookRecordLog row{};
    row.start_time = SYSTEMTIME{2027, 1, 0, 4, 10, 0, 0, 0};
    std::strncpy(row.address, "127.0.0.1", sizeof row.address - 1);
    std::strncpy(row.file_path, path.toUtf8().constData(), sizeof row.file_path - 1);
    return window_->database().api().DBAddRecord(KEEPBOOK_RECORD_LOG_1, &row) == 1;
  }
  // The recorder as the panel lists it, directly or through the relay.
  QString DeviceText(uint16_t port) const {
    return QString("%1:%2").arg(QString::fromStdString(recorder_->address())).arg(port);
  }

  QTemporaryDir folder_;
  ViewerOptions options_;
  std::unique_ptr<devsim::Simulator> simulator_;
  devsim::SimulatedDevice* recorder_ = nullptr;
  std::unique_ptr<test::SlowRelay> relay_;
  std::unique_ptr<ViewerWindow> window_;
  QDateTime recorded_from_;
  QStringList downloaded_;
};

void DeviceRecordingsTest::initTestCase() {
  QVERIFY(folder_.isValid());
  QVERIFY(!folder_.path().contains(' '));
  options_ = TestViewerOptions(folder_);
  QCOMPARE(QString::fromStdString(options_.recording_folder), RecordingsFolder());
  QVERIFY(QDir(RecordingsFolder()).exists());
  const QDateTime started = QDateTime::currentDateTime();
  simulator_ = std::make_unique<devsim::Simulator>();
  recorder_ = &simulator_->AddRecorder({.width = 352,
                                        .height = 288,
                                        .frame_rate = 10,
                                        .recorded_seconds = kRecordedSeconds,
                                        .recording_piece_seconds = kPieceSeconds});
  recorded_from_ = started.addSecs(-kRecordedSeconds);
  relay_ = std::make_unique<test::SlowRelay>(recorder_->port(), kRelayBytesPerSecond);
  window_ = std::make_unique<ViewerWindow>(options_);
  window_->resize(1000, 700);
  window_->show();
  for (const uint16_t port : {recorder_->port(), relay_->port()}) {
    host::DeviceLogin login;
    login.address = recorder_->address();
    login.port = port;
    window_->book().Add(login);
  }
  window_->ReloadDevices();
}

void DeviceRecordingsTest::cleanupTestCase() {
  window_.reset();
  relay_.reset();
  simulator_.reset();
}

DeviceRecordingsPanel* DeviceRecordingsTest::SearchedPanel(const QString& device, const QList<int>& channels) {
  DeviceRecordingsPanel* panel = window_->OpenDeviceRecordings();
  if (panel == nullptr) return nullptr;
  const int index = panel->deviceChoice()->findText(device, Qt::MatchStartsWith);
  if (index < 0) return nullptr;
  panel->deviceChoice()->setCurrentIndex(index);
  panel->SetChannels(channels);
  panel->SetSpan(recorded_from_.addSecs(-3600), recorded_from_.addSecs(3600));
  QSignalSpy found(panel, &DeviceRecordingsPanel::recordingsFound);
  QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
  if (!found.wait(kWaitMs)) return nullptr;
  return panel;
}

void DeviceRecordingsTest::theSearchListsTheRecordingsOfTheChannelsWithinTheSpan() {
  const QString direct = DeviceText(recorder_->port());
  DeviceRecordingsPanel* panel = SearchedPanel(direct, {2, 4});
  QVERIFY(panel != nullptr);
  QCOMPARE(panel->recordings().size(), 2);
  QCOMPARE(panel->table()->rowCount(), 2);
  QList<int> channels;
  for (const DeviceRecording& recording : panel->recordings()) {
    channels.append(recording.channel);
    QCOMPARE(recording.name, QString("CH%1").arg(recording.channel));
    QCOMPARE(recording.device, direct);
    // Recorded at start-up, ending at the device's time then.
    QVERIFY2(std::abs(recording.start.secsTo(recorded_from_)) <= 3, qPrintable(recording.start.toString(Qt::ISODate)));
    QVERIFY(!recording.end.isValid());
    QCOMPARE(recording.bytes, qint64{-1});
  }
  QCOMPARE(channels, (QList<int>{2, 4}));

  // They stand on the timeline of their day, a row per channel, as marks of
  // what is on the device (no end yet: a minute each); a click on one, in a
  // one-minute view, selects it.
  TimelineWidget* timeline = panel->timeline();
  QCOMPARE(timeline->rowCount(), 2);
  QCOMPARE(timeline->day(), panel->recordings().front().start.date());
  for (int row = 0; row < 2; ++row) {
    const DeviceRecording& recording = panel->recordings()[row];
    const QVector<TimelineSpan> spans = timeline->spans(row);
    QCOMPARE(spans.size(), 1);
    QVERIFY(spans[0].kind == TimelineSpan::Kind::OnDevice);
    QCOMPARE(spans[0].start, recording.start);
    QCOMPARE(spans[0].start.secsTo(spans[0].end), 60);
    while (timeline->viewSeconds() > TimelineWidget::kShortestView) timeline->ZoomIn();
    timeline->SetViewStart(QTime(0, 0).secsTo(recording.start.time()) - 10);
    panel->table()->clearSelection();
    QTest::mouseClick(timeline, Qt::LeftButton, {},
                      QPoint(timeline->XOf(recording.start.addSecs(30)), timeline->RowMiddle(row)));
    QCOMPARE(panel->table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(panel->table()->selectionModel()->selectedRows().front().row(), row);
  }
  SavePicture(panel, "device_recordings_search");

  // And on the playback window's timeline, along the rows of their channels
  // (listed for the device before anything of them is here).
  PlaybackWindow* playback = window_->OpenPlayback();
  QVERIFY(playback != nullptr);
  QVERIFY(playback->ShowDevice(QString::fromStdString(recorder_->address())));
  QCOMPARE(playback->timeline()->day(), panel->recordings().front().start.date());
  for (const DeviceRecording& recording : panel->recordings()) {
    int shown = 0;
    for (int row = 0; row < playback->timeline()->rowCount(); ++row) {
      for (const TimelineSpan& span : playback->timeline()->spans(row)) {
        shown += span.kind == TimelineSpan::Kind::OnDevice && span.start == recording.start && span.file == recording.name;
      }
    }
    QVERIFY2(shown == 1, qPrintable(recording.name));
  }
  while (playback->timeline()->viewSeconds() > 2 * 3600) playback->timeline()->ZoomIn();
  playback->timeline()->SetViewStart(QTime(0, 0).secsTo(panel->recordings().front().start.time()) - 1800);
  SavePicture(playback, "device_recordings_on_the_playback_timeline");
  playback->close();

  // A span that ends before the recordings began lists none of them.
  panel->SetChannels({});
  panel->SetSpan(recorded_from_.addSecs(-7200), recorded_from_.addSecs(-3600));
  QSignalSpy found(panel, &DeviceRecordingsPanel::recordingsFound);
  QVERIFY(panel->Search());
  QVERIFY(!panel->Search());  // one query at a time
  QVERIFY(found.wait(kWaitMs));
  QCOMPARE(panel->recordings().size(), 0);
  QVERIFY(!panel->downloadButton()->isEnabled());
}

void DeviceRecordingsTest::aDownloadReachesFullWithItsProgressShownAndThenPlays() {
  // This time through the recorder's live connection.
  const int id = window_->DeviceId(recorder_->address(), recorder_->port());
  window_->Connect(id);
  QTRY_COMPARE_WITH_TIMEOUT(window_->State(id), DeviceState::kLive, kWaitMs);
  const QString direct = DeviceText(recorder_->port());
  DeviceRecordingsPanel* panel = SearchedPanel(direct, {1});
  QVERIFY(panel != nullptr);
  QVERIFY(panel->deviceChoice()->currentText().endsWith("(connected)"));
  QCOMPARE(panel->recordings().size(), 1);
  QSignalSpy values(panel->progress(), &QProgressBar::valueChanged);
  QSignalSpy downloaded(panel, &DeviceRecordingsPanel::filesDownloaded);
  QSignalSpy over(panel, &DeviceRecordingsPanel::downloadsOver);
  panel->table()->selectRow(0);
  QTest::mouseClick(panel->downloadButton(), Qt::LeftButton);
  QVERIFY(panel->busy());
  QVERIFY(panel->cancelButton()->isEnabled());
  QVERIFY(over.wait(kWaitMs));
  QCOMPARE(downloaded.size(), 1);
  QVERIFY2(IntermediateValues(values) >= 2, qPrintable(QString("%1 values between 1 and 99").arg(IntermediateValues(values))));
  QCOMPARE(panel->progress()->value(), 100);
  QVERIFY(panel->statusLabel()->text().startsWith("Downloaded CH1"));
  SavePicture(panel, "device_recordings_downloaded");

  // The pieces, under their final names in the recordings folder, and
  // nothing else left there.
  const QStringList files = downloaded.at(0).at(0).toStringList();
  QCOMPARE(files.size(), kRecordedSeconds / kPieceSeconds);
  QStringList expected;
  const QString stem = QFileInfo(files.front()).completeBaseName();
  QCOMPARE(stem, "CH1_" + panel->recordings().front().start.toString("yyyyMMdd_HHmmss"));
  expected.append(stem + ".grp");
  for (const QString& file : files) {
    QCOMPARE(QFileInfo(file).absolutePath(), QDir(RecordingsFolder()).absolutePath());
    expected.append(QFileInfo(file).fileName());
    expected.append(QFileInfo(file).completeBaseName() + ".idx");
  }
  expected.sort();
  QCOMPARE(FolderContents(RecordingsFolder()), expected);
  const DeviceRecording& recording = panel->recordings().front();
  QCOMPARE(recording.files, files);
  QVERIFY(recording.bytes > 0);
  QVERIFY(recording.end.isValid());
  QVERIFY2(std::abs(recording.start.secsTo(recording.end) - kRecordedSeconds) <= 1, qPrintable(recording.end.toString(Qt::ISODate)));
  // Downloaded, it stands on the timeline from its start to its last picture.
  QCOMPARE(panel->timeline()->spans(0).size(), 1);
  QCOMPARE(panel->timeline()->spans(0).front().start, recording.start);
  QCOMPARE(panel->timeline()->spans(0).front().end, recording.end);

  // The download log has its row, naming the first piece.
  const nlohmann::json rows = window_->database().ReadTable(*host::FindTable("downloadlog"));
  QCOMPARE(rows.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(rows[0]["FileUrl"].get<std::string>()), files.front());
  QCOMPARE(rows[0]["HostName"].get<std::string>(), recorder_->Value("General.DeviceTitle").value_or("?"));
  QCOMPARE(rows[0]["StartTime"].get<std::string>(), recording.start.toString("yyyy-MM-dd HH:mm:ss").toStdString());
  window_->Disconnect(id);

  // And it plays: pictures arrive through the playback library.
  host::PlaybackSession& playback = window_->playback();
  std::vector<std::string> pieces;
  for (const QString& file : files) pieces.push_back(file.toStdString());
  const int channel = playback.Open(pieces, std::nullopt);
  QVERIFY(channel != 0);
  QVERIFY(playback.WaitForPictures(5, std::chrono::milliseconds(kWaitMs)));
  playback.Close(channel);
  for (const QString& file : files) downloaded_.append(file);

  // The pieces join the local recordings the playback window shows, each
  // with the span of its index, one after the other.
  std::vector<RecordedFile> listed;
  for (const RecordedChannel& local : ReadRecordings(window_->database())) {
    if (local.device != recorder_->address().c_str()) continue;
    for (const RecordedFile& file : local.files) listed.push_back(file);
  }
  QCOMPARE(listed.size(), pieces.size());
  for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
    QCOMPARE(listed[piece].path, pieces[piece]);
    QVERIFY(!listed[piece].damaged);
    QVERIFY(std::abs(listed[piece].start.secsTo(listed[piece].end) - kPieceSeconds) <= 1);
  }
}

void DeviceRecordingsTest::selectedRecordingsDownloadOneAfterTheOtherAndATakenNameGetsASuffix() {
  const QString direct = DeviceText(recorder_->port());
  DeviceRecordingsPanel* panel = SearchedPanel(direct, {1, 4});
  QVERIFY(panel != nullptr);
  QCOMPARE(panel->recordings().size(), 2);
  QSignalSpy downloaded(panel, &DeviceRecordingsPanel::filesDownloaded);
  QSignalSpy over(panel, &DeviceRecordingsPanel::downloadsOver);
  QVERIFY(panel->Download({0, 1}));
  QVERIFY(over.wait(kWaitMs));
  QCOMPARE(over.size(), 1);
  QCOMPARE(downloaded.size(), 2);
  // Channel 1 was downloaded before: its files take the next free name.
  const QString first = QFileInfo(downloaded.at(0).at(0).toStringList().front()).completeBaseName();
  const QString second = QFileInfo(downloaded.at(1).at(0).toStringList().front()).completeBaseName();
  QCOMPARE(first, "CH1_" + panel->recordings().at(0).start.toString("yyyyMMdd_HHmmss") + "-2");
  QCOMPARE(second, "CH4_" + panel->recordings().at(1).start.toString("yyyyMMdd_HHmmss"));
  for (const DeviceRecording& recording : panel->recordings()) QCOMPARE(recording.files.size(), kRecordedSeconds / kPieceSeconds);
  QCOMPARE(window_->database().ReadTable(*host::FindTable("downloadlog")).size(), std::size_t{3});
}

void DeviceRecordingsTest::aDownloadStoppedHalfWayLeavesNothingUnderItsName_data() {
  QTest::addColumn<int>("channel");
  QTest::addColumn<bool>("cut");  // the device drops off, else Cancel is clicked
  QTest::addColumn<QString>("reason");
  QTest::addColumn<QString>("picture");
  QTest::newRow("cancelled") << 2 << false << "cancelled" << "device_recordings_downloading";
  // Last: the relay stays cut.
  QTest::newRow("the device breaks off") << 3 << true << "the device broke off the download, or refused it"
                                         << "device_recordings_broken";
}

void DeviceRecordingsTest::aDownloadStoppedHalfWayLeavesNothingUnderItsName() {
  QFETCH(int, channel);
  QFETCH(bool, cut);
  QFETCH(QString, reason);
  QFETCH(QString, picture);
  const QStringList before = FolderContents(RecordingsFolder());
  const std::size_t logged = window_->database().ReadTable(*host::FindTable("downloadlog")).size();
  DeviceRecordingsPanel* panel = SearchedPanel(DeviceText(relay_->port()), {channel});
  QVERIFY(panel != nullptr);
  QCOMPARE(panel->recordings().size(), 1);
  QSignalSpy downloaded(panel, &DeviceRecordingsPanel::filesDownloaded);
  QSignalSpy failed(panel, &DeviceRecordingsPanel::downloadFailed);
  QVERIFY(panel->Download({0}));
  QTRY_VERIFY_WITH_TIMEOUT(panel->progress()->value() > 0, kWaitMs);
  QVERIFY(panel->progress()->value() < 100);
  // The download's own folder is there while it runs.
  QVERIFY(FolderContents(RecordingsFolder()).size() > before.size());
  if (cut) {
    relay_->Cut();
  } else {
    SavePicture(panel, picture);
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
  }
  QVERIFY(failed.wait(kWaitMs));
  QCOMPARE(failed.at(0).at(0).toString(), reason);
  QCOMPARE(downloaded.size(), 0);
  QVERIFY(!panel->busy());
  QVERIFY(panel->statusLabel()->text().startsWith("Download failed: " + reason));
  if (cut) SavePicture(panel, picture);
  QCOMPARE(FolderContents(RecordingsFolder()), before);
  QCOMPARE(window_->database().ReadTable(*host::FindTable("downloadlog")).size(), logged);
}

void DeviceRecordingsTest::aRefusedLoginIsShown() {
  DeviceRecordingsPanel* panel = window_->OpenDeviceRecordings();
  QVERIFY(panel != nullptr);
  host::DeviceLogin login;
  login.address = recorder_->address();
  login.port = recorder_->port();
  login.password = "wrong";
  // And a device that is not there at all: the relay, cut.
  host::DeviceLogin gone = login;
  gone.port = relay_->port();
  gone.password.clear();
  panel->SetDevices({{"refused", login, 0}, {"gone", gone, 0}});
  // The choice stays on the device chosen before, the relay's port.
  QCOMPARE(panel->deviceChoice()->currentText(), QString("gone"));
  panel->deviceChoice()->setCurrentIndex(0);
  QVERIFY(panel->recordings().size() > 0);  // of the last search
  QSignalSpy failed(panel, &DeviceRecordingsPanel::searchFailed);
  QVERIFY(panel->Search());
  QVERIFY(failed.wait(kWaitMs));
  QCOMPARE(failed.at(0).at(0).toString(),
           QString("the recorder did not answer the disk query: the device refused it (a wrong user or password, or no recorder)"));
  QVERIFY(panel->statusLabel()->text().startsWith("The search failed: "));
  QCOMPARE(panel->recordings().size(), 0);
  QCOMPARE(panel->table()->rowCount(), 0);
  SavePicture(panel, "device_recordings_refused");
  panel->deviceChoice()->setCurrentIndex(1);
  QVERIFY(panel->Search());
  QVERIFY(failed.wait(kWaitMs));
  QCOMPARE(failed.at(1).at(0).toString(), QString("the recorder did not answer the disk query: nothing answers at 127.0.0.1:%1")
                                              .arg(relay_->port()));
}

void DeviceRecordingsTest::aDamagedRecordingShowsAsDamagedAndIsRepairedWithItsProgressThenPlays() {
  QVERIFY(!downloaded_.isEmpty());
  // A recording of the record log, whose second picture is overwritten by zeros.
  const QString path = QDir(RecordingsFolder()).filePath("damaged.kmx");
  const QString index_path = QDir(RecordingsFolder()).filePath("damaged.idx");
  QVERIFY(QFile::copy(downloaded_.front(), path));
  QVERIFY(QFile::copy(QFileInfo(downloaded_.front()).path() + "/" + QFileInfo(downloaded_.front()).completeBaseName() + ".idx",
                      index_path));
  QFile index(index_path);
  QVERIFY(index.open(QIODevice::ReadOnly));
  QVERIFY(index.seek(kIndexEntrySize + kIndexPositionOffset));
  uint32_t position = 0;
  QCOMPARE(index.read(reinterpret_cast<char*>(&position), sizeof position), qint64{sizeof position});
  index.close();
  QFile recording(path);
  QVERIFY(recording.open(QIODevice::ReadWrite));
  const qint64 size = recording.size();
  QVERIFY(position > 0 && position + 2000 < size);
  QVERIFY(recording.seek(position));
  QCOMPARE(recording.write(QByteArray(2000, '\0')), qint64{2000});
  recording.close();
  QVERIFY(AddRecordLogRow(path));

  // Played, the library finds it damaged and marks it.
  FileRepairPanel* repair = window_->OpenFileRepair();
  QVERIFY(repair != nullptr);
  QCOMPARE(repair->table()->rowCount(), 0);
  host::PlaybackSession& playback = window_->playback();
  int channel = playback.Open({path.toStdString()}, std::nullopt);
  QVERIFY(channel != 0);
  for (int i = 0; i < 4; ++i) playback.Fast(channel);
  QVERIFY(playback.WaitForEvent(REWINDLE_PLAYBACK_RELEASED, channel, 1, std::chrono::milliseconds(kWaitMs)));
  repair->Refresh();
  QCOMPARE(repair->table()->rowCount(), 1);
  QCOMPARE(repair->table()->item(0, 1)->text(), path);
  SavePicture(repair, "file_repair_damaged");

  // Repaired with its progress, its mark cleared.
  QSignalSpy values(repair->progress(), &QProgressBar::valueChanged);
  QSignalSpy finished(repair, &FileRepairPanel::repairFinished);
  repair->table()->selectRow(0);
  QTest::mouseClick(repair->repairButton(), Qt::LeftButton);
  QVERIFY(repair->running());
  QVERIFY(finished.wait(kWaitMs));
  QCOMPARE(finished.at(0).at(0).toString(), path);
  QVERIFY(finished.at(0).at(1).toBool());
  QVERIFY2(IntermediateValues(values) >= 1, qPrintable(QString("%1 values between 1 and 99").arg(IntermediateValues(values))));
  QCOMPARE(repair->progress()->value(), 100);
  QVERIFY2(repair->outcome()->text().startsWith("Repaired: " + path), qPrintable(repair->outcome()->text()));
  QCOMPARE(repair->table()->rowCount(), 0);
  SavePicture(repair, "file_repair_repaired");
  QVERIFY(QFileInfo(path).size() < size);

  // It plays to its end now.
  channel = playback.Open({path.toStdString()}, std::nullopt);
  QVERIFY(channel != 0);
  for (int i = 0; i < 4; ++i) playback.Fast(channel);
  QVERIFY(playback.WaitForEvent(REWINDLE_PLAYBACK_AT_END, channel, 1, std::chrono::milliseconds(kWaitMs)));
  QVERIFY(!playback.BrokenFileSeen(channel));
  QVERIFY(playback.pictures() > 0);
  playback.Close(channel);
}

void DeviceRecordingsTest::aFileWithNothingToSaveStaysMarkedAndSaysSo() {
  // Zeros only: no picture to find, marked when it will not play.
  const QString path = QDir(RecordingsFolder()).filePath("zeros.kmx");
  QFile zeros(path);
  QVERIFY(zeros.open(QIODevice::WriteOnly));
  QCOMPARE(zeros.write(QByteArray(8192, '\0')), qint64{8192});
  zeros.close();
  QVERIFY(AddRecordLogRow(path));
  host::PlaybackSession& playback = window_->playback();
  const int channel = playback.Open({path.toStdString()}, std::nullopt);
  if (channel != 0) {
    QVERIFY(playback.WaitForEvent(REWINDLE_PLAYBACK_RELEASED, channel, 1, std::chrono::milliseconds(kWaitMs)));
  }

  FileRepairPanel* repair = window_->OpenFileRepair();
  QVERIFY(repair != nullptr);
  QCOMPARE(repair->table()->rowCount(), 1);
  QCOMPARE(repair->table()->item(0, 1)->text(), path);
  QSignalSpy finished(repair, &FileRepairPanel::repairFinished);
  QVERIFY(repair->Repair(0));
  QVERIFY(finished.wait(kWaitMs));
  QVERIFY(!finished.at(0).at(1).toBool());
  QVERIFY2(repair->outcome()->text().startsWith("Not repaired: no whole picture could be saved from " + path),
           qPrintable(repair->outcome()->text()));
  QCOMPARE(repair->table()->rowCount(), 1);
  QCOMPARE(QFileInfo(path).size(), qint64{8192});
  SavePicture(repair, "file_repair_failed");
}

}  // namespace dvr::viewer

int main(int argc, char** argv) {
  return dvr::viewer::RunOffscreenTest<dvr::viewer::DeviceRecordingsTest>("dvrviewer-recordings-test", argc, argv);
}

#include "device_recordings_test.moc"
