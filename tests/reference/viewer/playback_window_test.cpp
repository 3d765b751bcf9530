// The playback window driven as a person drives it, offscreen: two simulated
// cameras recorded for 10 s through the companion from the viewer's tiles,
// as the live viewer records, then found on the timeline, played from a
// click, paused, stepped, fast forwarded, resumed from the kept position,
// played together, and a dragged span exported to MP4 and read by ffprobe.
// The windows' pictures are saved beside the test.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "reference/devsim/simulator.h"
#include "reference/host/recording_files.h"
#include "reference/host/snapshot_png.h"
#include "reference/host/time_text.h"
#include "reference/viewer/playback_window.h"
#include "reference/viewer/viewer_window.h"

namespace dvr::viewer {

namespace {

constexpr int kPictureWidth = 352;
constexpr int kPictureHeight = 288;
constexpr int kFrameRate = 10;
constexpr int kRecordedSeconds = 10;
constexpr int kWaitMs = 15000;
const char kDevice[] = "127.0.0.1";

void Save(QWidget* widget, const QString& name) {
  widget->grab().save(QDir(DVR_TEST_OUTPUT_DIR).filePath(name + ".png"), "PNG");
}

// Brings time into a one-minute view of the timeline.
void ZoomTo(TimelineWidget* timeline, const QDateTime& time) {
  while (timeline->viewSeconds() > TimelineWidget::kShortestView) timeline->ZoomIn();
  const auto second = static_cast<int>(QDateTime(time.date(), QTime(0, 0), Qt::UTC).secsTo(time));
  timeline->SetViewStart(second - timeline->viewSeconds() / 2);
}

double SecondsBetween(const QDateTime& from, const QDateTime& to) {
  return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

// ffprobe's value of a key for the first video stream.
QString Probe(const QString& file, const QString& entry) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", entry, "-of",
                          "default=noprint_wrappers=1:nokey=1", file});
  if (!probe.waitForFinished(kWaitMs) || probe.exitCode() != 0) return {};
  return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

}  // namespace

class PlaybackWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void theTimelineZoomsFromTheDayToAMinuteAndScrolls();
  void theTimelineShowsEachRecordingAsOneSpanAtItsTime();
  void aClickPlaysPicturesFromTheClickedTime();
  void pauseHoldsThePicture();
  void aStepAdvancesExactlyOnePicture();
  void fastForwardMovesTheCursorFasterThanRealTime();
  void reopeningResumesFromTheKeptPosition();
  void togetherOneClickStartsEveryChannelAndAloneOnlyItsOwn();
  void aDraggedSpanIsExportedToAnMp4ThatFfprobeReads();

 private:
  PlaybackWindow* Open();
  // The middle of row's one recorded span.
  QDateTime Middle(int row) const;
  // Clicks the timeline at time on row; the time the click stands for.
  QDateTime ClickAt(int row, const QDateTime& time);

  QTemporaryDir folder_;
  ViewerOptions options_;
  std::unique_ptr<devsim::Simulator> simulator_;
  std::unique_ptr<ViewerWindow> viewer_;
  PlaybackWindow* playback_ = nullptr;
  QDateTime recording_began_;
  QDateTime recording_ended_;
};

PlaybackWindow* PlaybackWindowTest::Open() {
  PlaybackWindow* window = viewer_->OpenPlayback();
  if (window == nullptr) return nullptr;
  window->resize(1100, 760);
  window->ShowDevice(kDevice);
  return window;
}

QDateTime PlaybackWindowTest::Middle(int row) const {
  const QVector<TimelineSpan> spans = playback_->timeline()->spans(row);
  if (spans.size() != 1) return {};
  return spans.front().start.addMSecs(spans.front().start.msecsTo(spans.front().end) / 2);
}

QDateTime PlaybackWindowTest::ClickAt(int row, const QDateTime& time) {
  TimelineWidget* timeline = playback_->timeline();
  ZoomTo(timeline, time);
  QSignalSpy clicked(timeline, &TimelineWidget::clicked);
  QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(timeline->XOf(time), timeline->RowMiddle(row)));
  if (clicked.count() != 1 || clicked.at(0).at(0).toInt() != row) return {};
  return clicked.at(0).at(1).toDateTime();
}

void PlaybackWindowTest::initTestCase() {
  QVERIFY(folder_.isValid());
  options_.library_folder = DVR_TEST_LIB_DIR;
  options_.database = host::CopyDatabase(DVR_TEST_DATABASE, folder_.path().toStdString());
  options_.snapshot_folder = folder_.filePath("snapshots").toStdString();
  options_.recording_folder = folder_.filePath("recordings").toStdString();
  QVERIFY(QDir().mkpath(folder_.filePath("recordings")));
  simulator_ = std::make_unique<devsim::Simulator>();
  std::vector<devsim::SimulatedDevice*> cameras;
  for (int camera = 0; camera < 2; ++camera) {
    cameras.push_back(&simulator_->AddCamera({.width = kPictureWidth, .height = kPictureHeight, .frame_rate = kFrameRate}));
  }
  viewer_ = std::make_unique<ViewerWindow>(options_);
  viewer_->show();
  std::vector<int> ids;
  for (const devsim::SimulatedDevice* camera : cameras) {
    host::DeviceLogin login;
    login.address = camera->address();
    login.port = camera->port();
    viewer_->book().Add(login);
    viewer_->ReloadDevices();
    ids.push_back(viewer_->DeviceId(camera->address(), camera->port()));
    viewer_->Connect(ids.back());
  }
  for (const int id : ids) QTRY_COMPARE_WITH_TIMEOUT(viewer_->State(id), DeviceState::kLive, kWaitMs);
  // Recorded as a person records from a tile: 10 s of each camera.
  recording_began_ = QDateTime::currentDateTime();
  recording_began_.setTimeSpec(Qt::UTC);
  for (const int id : ids) QVERIFY(viewer_->SetRecording(viewer_->TileOf(id), true));
  const QDir recordings(folder_.filePath("recordings"));
  const auto recorded_seconds = [&] {
    int shortest = kRecordedSeconds * 10;
    const QFileInfoList files = recordings.entryInfoList({"*.kmx"}, QDir::Files);
    if (files.size() < 2) return 0;
    for (const QFileInfo& file : files) {
      const std::optional<host::RecordingSpan> span = host::ReadRecordingSpan(file.filePath().toStdString());
      shortest = std::min(shortest, span ? static_cast<int>(host::SecondsBetween(span->first, span->last)) + 1 : 0);
    }
    return shortest;
  };
  QTRY_VERIFY_WITH_TIMEOUT(recorded_seconds() >= kRecordedSeconds, kWaitMs + kRecordedSeconds * 1000);
  for (const int id : ids) QVERIFY(viewer_->SetRecording(viewer_->TileOf(id), false));
  recording_ended_ = QDateTime::currentDateTime();
  recording_ended_.setTimeSpec(Qt::UTC);
  for (const int id : ids) viewer_->Disconnect(id);
  playback_ = Open();
  QVERIFY(playback_ != nullptr);
}

void PlaybackWindowTest::cleanupTestCase() {
  viewer_.reset();
  simulator_.reset();
  host::ReleaseDrawingCaches();
}

void PlaybackWindowTest::theTimelineZoomsFromTheDayToAMinuteAndScrolls() {
  TimelineWidget timeline;
  timeline.resize(900, 100);
  timeline.SetDay(QDate(2027, 1, 4), {"one"});
  QCOMPARE(timeline.viewSeconds(), TimelineWidget::kDaySeconds);
  timeline.ZoomOut();
  QCOMPARE(timeline.viewSeconds(), TimelineWidget::kDaySeconds);
  for (int step = 0; step < 20; ++step) timeline.ZoomIn();
  QCOMPARE(timeline.viewSeconds(), TimelineWidget::kShortestView);
  // The wheel zooms out around the pointer and, with Shift, scrolls.
  const QPoint middle(timeline.width() / 2, timeline.RowMiddle(0));
  timeline.SetViewStart(12 * 3600);
  const QDateTime under = timeline.TimeAt(middle.x());
  QWheelEvent out(middle, timeline.mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
  QApplication::sendEvent(&timeline, &out);
  QCOMPARE(timeline.viewSeconds(), 2 * TimelineWidget::kShortestView);
  QVERIFY(std::abs(SecondsBetween(under, timeline.TimeAt(middle.x()))) <= 1.0);
  const int start = timeline.viewStart();
  QWheelEvent scroll(middle, timeline.mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(&timeline, &scroll);
  QVERIFY(timeline.viewStart() > start);
  // A drag along the row gives its span; a click gives its time.
  QSignalSpy dragged(&timeline, &TimelineWidget::dragged);
  const int from = timeline.XOf(timeline.TimeAt(300));
  QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(from, middle.y()));
  QTest::mouseMove(&timeline, QPoint(from + 200, middle.y()));
  QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(from + 200, middle.y()));
  QCOMPARE(dragged.count(), 1);
  QVERIFY(timeline.selection().has_value());
  QVERIFY(dragged.at(0).at(1).toDateTime() < dragged.at(0).at(2).toDateTime());
  QSignalSpy clicked(&timeline, &TimelineWidget::clicked);
  QTest::mouseClick(&timeline, Qt::LeftButton, {}, QPoint(from, middle.y()));
  QCOMPARE(clicked.count(), 1);
  QVERIFY(!timeline.selection().has_value());
}

void PlaybackWindowTest::theTimelineShowsEachRecordingAsOneSpanAtItsTime() {
  QCOMPARE(playback_->rowCount(), 2);
  for (int row = 0; row < playback_->rowCount(); ++row) {
    const QVector<TimelineSpan> spans = playback_->timeline()->spans(row);
    QCOMPARE(spans.size(), 1);
    const TimelineSpan& span = spans.front();
    QCOMPARE(span.kind, TimelineSpan::Kind::Recorded);
    const double seconds = SecondsBetween(span.start, span.end);
    QVERIFY2(seconds >= kRecordedSeconds && seconds <= kRecordedSeconds + 2, qPrintable(QString::number(seconds)));
    // The cameras' clocks are this computer's: the span lies within the recording's wall time.
    QVERIFY(span.start >= recording_began_.addSecs(-1) && span.end <= recording_ended_.addSecs(2));
  }
  QCOMPARE(playback_->timeline()->day(), recording_began_.date());
  Save(playback_, "playback_timeline_day");
}

void PlaybackWindowTest::aClickPlaysPicturesFromTheClickedTime() {
  playback_->SetTogether(false);
  const QDateTime clicked = ClickAt(0, Middle(0));
  QVERIFY(clicked.isValid());
  const int channel = playback_->channelOf(0);
  QVERIFY(channel != 0);
  QCOMPARE(playback_->channelOf(1), 0);
  host::PlaybackSession& session = playback_->session();
  QTRY_VERIFY_WITH_TIMEOUT(session.FirstPictureTime(channel).has_value(), kWaitMs);
  const QDateTime first = DateTimeOf(*session.FirstPictureTime(channel));
  QVERIFY2(std::abs(SecondsBetween(clicked, first)) <= 1.0,
           qPrintable(clicked.toString(Qt::ISODateWithMs) + " " + first.toString(Qt::ISODateWithMs)));
  QTRY_VERIFY_WITH_TIMEOUT(!playback_->view(0)->image().isNull(), kWaitMs);
  QCOMPARE(playback_->view(0)->image().width(), kPictureWidth);
  QTRY_VERIFY_WITH_TIMEOUT(playback_->timeline()->cursor(0).isValid(), kWaitMs);
  QVERIFY(std::abs(SecondsBetween(clicked, playback_->timeline()->cursor(0))) <= 2.0);
  Save(playback_, "playback_clicked");
}

void PlaybackWindowTest::pauseHoldsThePicture() {
  const int channel = playback_->channelOf(0);
  QVERIFY(channel != 0);
  host::PlaybackSession& session = playback_->session();
  playback_->Pause();
  QCOMPARE(session.State(channel), static_cast<unsigned char>(REWINDLE_STATE_PAUSED));
  QTest::qWait(200);  // what was on its way before the pause
  const int64_t pictures = session.pictures(channel);
  const QDateTime held = playback_->pictureTime(0);
  QTest::qWait(700);
  QCOMPARE(session.pictures(channel), pictures);
  QCOMPARE(playback_->pictureTime(0), held);
}

void PlaybackWindowTest::aStepAdvancesExactlyOnePicture() {
  const int channel = playback_->channelOf(0);
  QVERIFY(channel != 0);
  host::PlaybackSession& session = playback_->session();
  for (int step = 0; step < 3; ++step) {
    const int64_t pictures = session.pictures(channel);
    const QDateTime before = playback_->pictureTime(0);
    playback_->Step();
    QTRY_VERIFY_WITH_TIMEOUT(session.pictures(channel) > pictures, kWaitMs);
    QTest::qWait(300);
    QCOMPARE(session.pictures(channel), pictures + 1);
    QVERIFY(playback_->pictureTime(0) >= before);
    QCOMPARE(session.State(channel), static_cast<unsigned char>(REWINDLE_STATE_PAUSED));
  }
}

void PlaybackWindowTest::fastForwardMovesTheCursorFasterThanRealTime() {
  const QVector<TimelineSpan> spans = playback_->timeline()->spans(0);
  QVERIFY(!ClickAt(0, spans.front().start.addSecs(1)).isNull());
  const int channel = playback_->channelOf(0);
  QTRY_VERIFY_WITH_TIMEOUT(playback_->timeline()->cursor(0).isValid(), kWaitMs);
  playback_->Fast();
  playback_->Fast();  // ×4
  QCOMPARE(playback_->session().Status(channel).speed_step, static_cast<unsigned char>(2));
  QTest::qWait(200);
  const QDateTime from = playback_->timeline()->cursor(0);
  QElapsedTimer wall;
  wall.start();
  QTest::qWait(1500);
  const QDateTime to = playback_->timeline()->cursor(0);
  const double played = SecondsBetween(from, to);
  const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
  QVERIFY2(played > 1.5 * elapsed, qPrintable(QString("%1 s played in %2 s").arg(played).arg(elapsed)));
  Save(playback_, "playback_fast");
}

void PlaybackWindowTest::reopeningResumesFromTheKeptPosition() {
  QVERIFY(!ClickAt(0, Middle(0).addSecs(2)).isNull());
  const int channel = playback_->channelOf(0);
  QTRY_VERIFY_WITH_TIMEOUT(playback_->session().pictures(channel) > kFrameRate / 2, kWaitMs);
  playback_->Pause();
  const QDateTime kept = playback_->pictureTime(0);
  QVERIFY(kept.isValid());
  QSignalSpy destroyed(playback_, &QObject::destroyed);
  playback_->close();
  QTRY_COMPARE(destroyed.count(), 1);
  playback_ = Open();
  QVERIFY(playback_ != nullptr);
  QCOMPARE(playback_->rowCount(), 2);
  playback_->SetTogether(false);
  playback_->Play();
  const int resumed = playback_->channelOf(0);
  QVERIFY(resumed != 0);
  QTRY_VERIFY_WITH_TIMEOUT(playback_->session().FirstPictureTime(resumed).has_value(), kWaitMs);
  const QDateTime first = DateTimeOf(*playback_->session().FirstPictureTime(resumed));
  QVERIFY2(std::abs(SecondsBetween(kept, first)) <= 1.0,
           qPrintable(kept.toString(Qt::ISODateWithMs) + " " + first.toString(Qt::ISODateWithMs)));
  // The second channel was never played: it starts at its recording's beginning.
  playback_->SelectRow(1);
  playback_->Play();
  QTRY_VERIFY_WITH_TIMEOUT(playback_->pictureTime(1).isValid(), kWaitMs);
  QVERIFY(playback_->pictureTime(1) < playback_->timeline()->spans(1).front().start.addSecs(2));
}

void PlaybackWindowTest::togetherOneClickStartsEveryChannelAndAloneOnlyItsOwn() {
  playback_->SetTogether(true);
  const QDateTime clicked = ClickAt(1, Middle(1));
  QVERIFY(clicked.isValid());
  QCOMPARE(playback_->selectedRow(), 1);
  for (int row = 0; row < 2; ++row) {
    const int channel = playback_->channelOf(row);
    QVERIFY(channel != 0);
    QTRY_VERIFY_WITH_TIMEOUT(playback_->session().FirstPictureTime(channel).has_value(), kWaitMs);
    QVERIFY(std::abs(SecondsBetween(clicked, DateTimeOf(*playback_->session().FirstPictureTime(channel)))) <= 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!playback_->view(row)->image().isNull(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(playback_->timeline()->cursor(row).isValid(), kWaitMs);
  }
  // Together, the buttons drive both.
  playback_->Pause();
  for (int row = 0; row < 2; ++row) {
    QCOMPARE(playback_->session().State(playback_->channelOf(row)), static_cast<unsigned char>(REWINDLE_STATE_PAUSED));
  }
  Save(playback_, "playback_together");
  // Alone, a click on one row leaves the other where it is.
  playback_->SetTogether(false);
  const int other = playback_->channelOf(1);
  QVERIFY(!ClickAt(0, Middle(0).addSecs(-3)).isNull());
  QCOMPARE(playback_->channelOf(1), other);
  QCOMPARE(playback_->session().State(other), static_cast<unsigned char>(REWINDLE_STATE_PAUSED));
  QCOMPARE(playback_->session().State(playback_->channelOf(0)), static_cast<unsigned char>(REWINDLE_STATE_PLAYING));
}

void PlaybackWindowTest::aDraggedSpanIsExportedToAnMp4ThatFfprobeReads() {
  const TimelineSpan span = playback_->timeline()->spans(0).front();
  TimelineWidget* timeline = playback_->timeline();
  const QDateTime from = span.start.addSecs(2);
  const QDateTime to = span.start.addSecs(6);
  ZoomTo(timeline, from.addSecs(2));
  const int y = timeline->RowMiddle(0);
  QTest::mousePress(timeline, Qt::LeftButton, {}, QPoint(timeline->XOf(from), y));
  QTest::mouseMove(timeline, QPoint(timeline->XOf(to), y));
  QTest::mouseRelease(timeline, Qt::LeftButton, {}, QPoint(timeline->XOf(to), y));
  const std::optional<TimelineSelection> selection = timeline->selection();
  QVERIFY(selection.has_value());
  const double seconds = SecondsBetween(selection->start, selection->end);
  QVERIFY(std::abs(seconds - 4.0) < 0.5);
  const QString output = folder_.filePath("span.mp4");
  QSignalSpy finished(playback_, &PlaybackWindow::exportFinished);
  QVERIFY(playback_->ExportSpan(output));
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
  QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
  QCOMPARE(playback_->exportProgress()->value(), 100);
  Save(playback_, "playback_exported");
  // ffprobe's count of pictures and duration: the span at ten pictures a second.
  const int frames = Probe(output, "stream=nb_read_frames").toInt();
  QVERIFY2(std::abs(frames - seconds * kFrameRate) <= 3, qPrintable(QString::number(frames)));
  const double duration = Probe(output, "stream=duration").toDouble();
  QVERIFY2(std::abs(duration - seconds) <= 0.4, qPrintable(QString::number(duration)));
  // Without a dragged span there is nothing to export.
  QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(timeline->XOf(from), y));
  QVERIFY(!playback_->ExportSpan(folder_.filePath("none.mp4")));
}

}  // namespace dvr::viewer

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("DVR_AUDIO_DEVICE", "null");
  qunsetenv("KEEPBOOK_DB_PASSWORD");
  qunsetenv("DVR_TRACE");
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName("dvr");
  QCoreApplication::setApplicationName("dvrviewer-playback-test");
  dvr::viewer::PlaybackWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "playback_window_test.moc"
