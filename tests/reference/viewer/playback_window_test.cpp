// The playback window driven as a person drives it, offscreen: two simulated
// cameras recorded through the companion from the viewer's tiles, as the
// live viewer records (the first for 10 s in one file, the second in two
// files with a gap between), then found on the timeline, played from a
// click, paused, stepped, fast forwarded and rewound, moved between files,
// resumed from the kept position, played together, shown damaged, and a
// dragged span exported to MP4 and read by ffprobe. The windows' pictures
// are saved beside the test.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "reference/capturist/kmx_format.h"
#include "reference/capturist/record_log.h"
#include "reference/devsim/simulator.h"
#include "reference/host/recording_files.h"
#include "reference/host/snapshot_png.h"
#include "reference/host/time_text.h"
#include "reference/viewer/playback_window.h"
#include "reference/viewer/viewer_window.h"
#include "tests/reference/viewer/viewer_test_support.h"

namespace dvr::viewer {

namespace {

// The simulated cameras send pictures of this size, and the click test compares the width of the
// picture shown with it, so a view that scales its image would fail there.
constexpr int kPictureWidth = 352;
constexpr int kPictureHeight = 288;
// Pictures a second of both cameras. Tests turn it into counts: half of it, 5 pictures, stands for
// about half a second of playback, and an exported span of 4 s should hold about 40.
constexpr int kFrameRate = 10;
constexpr int kRecordedSeconds = 10;
// The longest wait for one condition, in milliseconds. The waits that span recording itself add
// kRecordedSeconds * 1000, which makes 25000.
constexpr int kWaitMs = 15000;
// Both cameras have this address and differ by port alone, which is why showing this one device
// gives two rows.
const char kDevice[] = "127.0.0.1";

// Brings time into a one-minute view of the timeline.
void ZoomTo(TimelineWidget* timeline, const QDateTime& time) {
  while (timeline->viewSeconds() > TimelineWidget::kShortestView) timeline->ZoomIn();
  // Seconds since midnight of time's own day, which is what SetViewStart takes. Half a view is
  // taken off so that time lands in the middle: 10:00:00 is 36000, and with a 60 s view the view
  // starts at 35970.
  const auto second = static_cast<int>(QDateTime(time.date(), QTime(0, 0), Qt::UTC).secsTo(time));
  timeline->SetViewStart(second - timeline->viewSeconds() / 2);
}

// Signed: negative when to lies before from. Callers that want a distance take std::abs, and the
// rewind check swaps the arguments to get a positive number.
double SecondsBetween(const QDateTime& from, const QDateTime& to) {
  return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

// ffprobe's value of a key for the first video stream.
QString Probe(const QString& file, const QString& entry) {
  QProcess probe;
  // Without -count_frames ffprobe has no nb_read_frames to report, as that count comes from
  // reading the whole stream. The output format drops wrapper and key, so the text left is the
  // bare value and converts to a number directly.
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", entry, "-of",
                          "default=noprint_wrappers=1:nokey=1", file});
  if (!probe.waitForFinished(kWaitMs) || probe.exitCode() != 0) return {};
  return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and these cases build on each
// other: the pause holds the picture the click started, the steps need that pause, and reopening
// expects the split row where the file-moving case left it. Moving, adding or removing a slot can
// therefore break the ones after it. All of them share the recordings made once in initTestCase.
class PlaybackWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void theTimelineZoomsFromTheDayToAMinuteAndScrolls();
  void eachKindOfSpanShowsInItsOwnColour();
  void theTimelineShowsEachRecordingAsOneSpanAtItsTime();
  void aClickPlaysPicturesFromTheClickedTime();
  void pauseHoldsThePicture();
  void aStepAdvancesExactlyOnePicture();
  void fastForwardMovesTheCursorFasterThanRealTimeAndRewindBack();
  void nextAndPreviousFileMoveBetweenTheChannelsFiles();
  void reopeningResumesFromTheKeptPosition();
  void togetherOneClickStartsEveryChannelAndAloneOnlyItsOwn();
  void aFileMarkedDamagedShowsAsDamagedAndDoesNotPlay();
  void aFileThatBreaksWhilePlayingIsMarkedAndShownDamaged();
  void theSessionRefusesListsTheLibraryCannotHold();
  void aDraggedSpanIsExportedToAnMp4ThatFfprobeReads();

 private:
  PlaybackWindow* Open();
  // The middle of row's one recorded span.
  QDateTime Middle(int row) const;
  // Clicks the timeline at time on row; the time the click stands for.
  QDateTime ClickAt(int row, const QDateTime& time);

  // Declared first, so it is destroyed last: the folder with the recordings outlives the viewer
  // and the simulator that use it.
  QTemporaryDir folder_;
  ViewerOptions options_;
  std::unique_ptr<devsim::Simulator> simulator_;
  std::unique_ptr<ViewerWindow> viewer_;
  // Not owned here. The window destroys itself after close(), so this pointer is dead from then
  // until Open() sets it again.
  PlaybackWindow* playback_ = nullptr;
  // Wall time around the recording, as local clock readings labelled UTC so that they compare
  // directly with the spans of the timeline.
  QDateTime recording_began_;
  QDateTime recording_ended_;
  // Starting guesses: initTestCase swaps the two when row 0 turns out to hold two spans.
  int single_ = 0;  // the row of the camera recorded in one file
  int split_ = 1;   // and of the one recorded in two
};

// Used for the first window and again after the reopening test closes it. The fixed size keeps the
// timeline's pixel scale the same both times; nullptr comes back when the viewer opens no window.
PlaybackWindow* PlaybackWindowTest::Open() {
  PlaybackWindow* window = viewer_->OpenPlayback();
  if (window == nullptr) return nullptr;
  window->resize(1100, 760);
  window->ShowDevice(kDevice);
  return window;
}

QDateTime PlaybackWindowTest::Middle(int row) const {
  const QVector<TimelineSpan> spans = playback_->timeline()->spans(row);
  // A row with no span or with several has no single middle. The invalid time returned then fails
  // the validity checks on the click made from it.
  if (spans.size() != 1) return {};
  return spans.front().start.addMSecs(spans.front().start.msecsTo(spans.front().end) / 2);
}

// Zooms first, because XOf maps a time to a pixel in the current view: across a whole day one
// pixel of a window 1100 wide stands for more than a minute, in the one-minute view for a fraction
// of a second. The time returned comes from the clicked signal, not from the argument, since the
// pixel rounds it. A null time means no single click arrived, or it fell on another row.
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
  options_ = TestViewerOptions(folder_);
  QVERIFY(QDir(folder_.filePath("recordings")).exists());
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
    // The device list is read again before DeviceId looks the camera up, because the login has
    // just been added to the book. Address and port together pick the camera, as the address is
    // shared.
    viewer_->ReloadDevices();
    ids.push_back(viewer_->DeviceId(camera->address(), camera->port()));
    viewer_->Connect(ids.back());
  }
  // Waited for in a loop of its own, after every Connect, so the cameras come up side by side.
  // Recording must not start on a tile that is not live yet.
  for (const int id : ids) QTRY_COMPARE_WITH_TIMEOUT(viewer_->State(id), DeviceState::kLive, kWaitMs);
  // Recorded as a person records from a tile: the first camera for 10 s,
  // the second for 5 s, then again after a pause of 2 s.
  recording_began_ = QDateTime::currentDateTime();
  // Changes the label and keeps the clock reading, where toUTC() would shift it: 14:00 in a zone
  // two hours ahead becomes 14:00 UTC, not 12:00.
  recording_began_.setTimeSpec(Qt::UTC);
  for (const int id : ids) QVERIFY(viewer_->SetRecording(viewer_->TileOf(id), true));
  // The seconds indexed of each recorded channel's files, by file.
  const auto indexed = [&] {
    // Reads the record log afresh on each call, since the files' end times grow while recording
    // goes on. The result has one inner list per recorded channel, and the checks below go by its
    // shape, never by which channel comes first.
    std::vector<std::vector<double>> seconds;
    for (const RecordedChannel& channel : ReadRecordings(viewer_->database())) {
      seconds.emplace_back();
      for (const RecordedFile& file : channel.files) seconds.back().push_back(SecondsBetween(file.start, file.end));
    }
    return seconds;
  };
  const auto each_at_least = [&](double least) {
    const std::vector<std::vector<double>> seconds = indexed();
    // Holds only while each channel has exactly one file, so it serves the first stretch and not
    // the time after the second camera starts again. The size check also guards front() against an
    // empty list.
    return seconds.size() == 2 && std::all_of(seconds.begin(), seconds.end(), [&](const std::vector<double>& files) {
             return files.size() == 1 && files.front() >= least;
           });
  };
  QTRY_VERIFY_WITH_TIMEOUT(each_at_least(kRecordedSeconds / 2), kWaitMs + kRecordedSeconds * 1000);
  QVERIFY(viewer_->SetRecording(viewer_->TileOf(ids[1]), false));
  // The pause: until the first camera has recorded 2 s more.
  const auto longest = [&] {
    // The last file of a stopped channel stays at its length, about 5 s here, while the running
    // one keeps growing, so the maximum follows the first camera.
    double most = 0;
    for (const std::vector<double>& files : indexed()) most = std::max(most, files.empty() ? 0.0 : files.back());
    return most;
  };
  const double stopped_at = longest();
  // The pause is measured in recorded seconds, not by a timer, so a slow machine still leaves a
  // real gap between the second camera's files.
  QTRY_VERIFY_WITH_TIMEOUT(longest() >= stopped_at + 2, kWaitMs);
  QVERIFY(viewer_->SetRecording(viewer_->TileOf(ids[1]), true));
  // The macro evaluates this lambda again at each poll. Lengths of {10.2} and {5.1, 3.0} give
  // whole == 1 and split == 1. The parts add up: 5 s, a pause of 2 s and 3 s more bring the first
  // camera to about the 10 s it needs.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        const std::vector<std::vector<double>> seconds = indexed();
        int whole = 0;
        int split = 0;
        for (const std::vector<double>& files : seconds) {
          whole += files.size() == 1 && files.front() >= kRecordedSeconds ? 1 : 0;
          split += files.size() == 2 && files.back() >= 3 ? 1 : 0;
        }
        return whole == 1 && split == 1;
      }(),
      kWaitMs + kRecordedSeconds * 1000);
  for (const int id : ids) QVERIFY(viewer_->SetRecording(viewer_->TileOf(id), false));
  // Taken after both recordings were told to stop, so it bounds the end of every span.
  recording_ended_ = QDateTime::currentDateTime();
  recording_ended_.setTimeSpec(Qt::UTC);
  for (const int id : ids) viewer_->Disconnect(id);
  playback_ = Open();
  QVERIFY(playback_ != nullptr);
  QCOMPARE(playback_->rowCount(), 2);
  // The order of the rows is not assumed to be that of the cameras. If row 0 holds two spans,
  // single_ becomes 1 and split_ becomes 0, and later cases use these names instead of fixed rows.
  if (playback_->timeline()->spans(0).size() == 2) std::swap(single_, split_);
}

void PlaybackWindowTest::cleanupTestCase() {
  // The viewer goes first, while the simulated cameras it was talking to still exist. The drawing
  // caches are released last, when no window is left to draw.
  viewer_.reset();
  simulator_.reset();
  host::ReleaseDrawingCaches();
}

void PlaybackWindowTest::theTimelineZoomsFromTheDayToAMinuteAndScrolls() {
  // A widget of its own with a fixed date, so this case neither needs the recordings nor disturbs
  // the shared window.
  TimelineWidget timeline;
  timeline.resize(900, 100);
  timeline.SetDay(QDate(2027, 1, 4), {"one"});
  QCOMPARE(timeline.viewSeconds(), TimelineWidget::kDaySeconds);
  // The view already covers the whole day, so zooming out must change nothing.
  timeline.ZoomOut();
  QCOMPARE(timeline.viewSeconds(), TimelineWidget::kDaySeconds);
  // How many steps the range takes is not checked, only that twenty reach the shortest view and do
  // not go past it.
  for (int step = 0; step < 20; ++step) timeline.ZoomIn();
  QCOMPARE(timeline.viewSeconds(), TimelineWidget::kShortestView);
  // The wheel zooms out around the pointer and, with Shift, scrolls.
  const QPoint middle(timeline.width() / 2, timeline.RowMiddle(0));
  // Noon keeps the short view far from both ends of the day, so neither the zoom around the
  // pointer nor the scroll is cut off at midnight.
  timeline.SetViewStart(12 * 3600);
  const QDateTime under = timeline.TimeAt(middle.x());
  // An angle of -120 is one notch of a common wheel, turned towards the user. sendEvent delivers
  // it before returning, so the checks can follow without waiting.
  QWheelEvent out(middle, timeline.mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
  QApplication::sendEvent(&timeline, &out);
  QCOMPARE(timeline.viewSeconds(), 2 * TimelineWidget::kShortestView);
  // The time under the pointer must stay put while the view doubles. One second is allowed because
  // the view starts on a whole second.
  QVERIFY(std::abs(SecondsBetween(under, timeline.TimeAt(middle.x()))) <= 1.0);
  const int start = timeline.viewStart();
  QWheelEvent scroll(middle, timeline.mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(&timeline, &scroll);
  QVERIFY(timeline.viewStart() > start);
  // A drag along the row gives its span; a click gives its time.
  QSignalSpy dragged(&timeline, &TimelineWidget::dragged);
  // Through TimeAt and back through XOf, so the drag begins on a pixel the widget itself gives for
  // a time.
  const int from = timeline.XOf(timeline.TimeAt(300));
  QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(from, middle.y()));
  QTest::mouseMove(&timeline, QPoint(from + 200, middle.y()));
  QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(from + 200, middle.y()));
  QCOMPARE(dragged.count(), 1);
  QVERIFY(timeline.selection().has_value());
  QVERIFY(dragged.at(0).at(1).toDateTime() < dragged.at(0).at(2).toDateTime());
  QSignalSpy clicked(&timeline, &TimelineWidget::clicked);
  // A plain click also drops the selection, which the export test uses to get back to having no
  // span.
  QTest::mouseClick(&timeline, Qt::LeftButton, {}, QPoint(from, middle.y()));
  QCOMPARE(clicked.count(), 1);
  QVERIFY(!timeline.selection().has_value());
}

void PlaybackWindowTest::eachKindOfSpanShowsInItsOwnColour() {
  TimelineWidget timeline;
  timeline.resize(900, 100);
  const QDate day(2027, 1, 4);
  timeline.SetDay(day, {"one"});
  const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
  const std::array kinds = {TimelineSpan::Kind::Recorded, TimelineSpan::Kind::Damaged, TimelineSpan::Kind::OnDevice};
  QVector<TimelineSpan> spans;
  for (std::size_t index = 0; index < kinds.size(); ++index) {
    // Starts at 4:00, 8:00 and 12:00, an hour each, so the three spans cannot touch and each has a
    // column of its own.
    const QDateTime start = midnight.addSecs(static_cast<int>(index + 1) * 4 * 3600);
    spans.push_back(TimelineSpan{start, start.addSecs(3600), kinds[index], QString("file%1").arg(index)});
  }
  timeline.SetSpans(0, spans);
  QCOMPARE(timeline.spans(0).size(), 3);
  const QImage image = timeline.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The most saturated colour down the middle of each span's column.
  std::vector<QRgb> colours;
  for (const TimelineSpan& span : spans) {
    const int x = timeline.XOf(span.start.addSecs(1800));
    // A default QColor has saturation 0, so the first coloured pixel replaces it. Taking the most
    // saturated one passes over grey background and text, and needs no exact knowledge of where in
    // the row the bar is drawn.
    QColor best;
    for (int y = timeline.RowMiddle(0) - 14; y < timeline.RowMiddle(0) + 14; ++y) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.hsvSaturation() > best.hsvSaturation()) best = pixel;
    }
    // Saturation runs from 0 to 255. Too low a value means the span was not drawn in a clear
    // colour, and the message names the span by its file.
    QVERIFY2(best.hsvSaturation() > 100, qPrintable(span.file));
    colours.push_back(best.rgb());
  }
  QVERIFY(colours[0] != colours[1] && colours[1] != colours[2] && colours[0] != colours[2]);
  // Green, red and blue are the strongest parts of the three.
  QVERIFY(qGreen(colours[0]) > qRed(colours[0]) && qGreen(colours[0]) > qBlue(colours[0]));
  QVERIFY(qRed(colours[1]) > qGreen(colours[1]) && qRed(colours[1]) > qBlue(colours[1]));
  QVERIFY(qBlue(colours[2]) > qRed(colours[2]) && qBlue(colours[2]) > qGreen(colours[2]));
}

void PlaybackWindowTest::theTimelineShowsEachRecordingAsOneSpanAtItsTime() {
  QCOMPARE(playback_->rowCount(), 2);
  const QVector<TimelineSpan> whole = playback_->timeline()->spans(single_);
  QCOMPARE(whole.size(), 1);
  const double seconds = SecondsBetween(whole.front().start, whole.front().end);
  // The recording stops only after a poll has seen at least 10 s and the second camera's last file
  // is long enough; the 2 s on top cover that delay.
  QVERIFY2(seconds >= kRecordedSeconds && seconds <= kRecordedSeconds + 2, qPrintable(QString::number(seconds)));
  const QVector<TimelineSpan> split = playback_->timeline()->spans(split_);
  QCOMPARE(split.size(), 2);
  // The pause was 2 s of recorded time; asking for 1 s leaves room for where each file really ends
  // and begins.
  QVERIFY(SecondsBetween(split[0].end, split[1].start) >= 1.0);
  for (const QVector<TimelineSpan>& spans : {whole, split}) {
    for (const TimelineSpan& span : spans) {
      QCOMPARE(span.kind, TimelineSpan::Kind::Recorded);
      // The cameras' clocks are this computer's: the span lies within the recording's wall time.
      QVERIFY(span.start >= recording_began_.addSecs(-1) && span.end <= recording_ended_.addSecs(2));
    }
  }
  QCOMPARE(playback_->timeline()->day(), recording_began_.date());
  SavePicture(playback_, "playback_timeline_day");
}

void PlaybackWindowTest::aClickPlaysPicturesFromTheClickedTime() {
  // With rows played alone, only the clicked one gets a channel; channelOf gives 0 for a row that
  // has none, as checked for the split row below.
  playback_->SetTogether(false);
  const QDateTime clicked = ClickAt(single_, Middle(single_));
  QVERIFY(clicked.isValid());
  const int channel = playback_->channelOf(single_);
  QVERIFY(channel != 0);
  QCOMPARE(playback_->channelOf(split_), 0);
  host::PlaybackSession& session = playback_->session();
  // The first picture comes some time after the click, so its time is optional until then.
  QTRY_VERIFY_WITH_TIMEOUT(session.FirstPictureTime(channel).has_value(), kWaitMs);
  const QDateTime first = DateTimeOf(*session.FirstPictureTime(channel));
  QVERIFY2(std::abs(SecondsBetween(clicked, first)) <= 1.0,
           qPrintable(clicked.toString(Qt::ISODateWithMs) + " " + first.toString(Qt::ISODateWithMs)));
  QTRY_VERIFY_WITH_TIMEOUT(!playback_->view(single_)->image().isNull(), kWaitMs);
  QCOMPARE(playback_->view(single_)->image().width(), kPictureWidth);
  QTRY_VERIFY_WITH_TIMEOUT(playback_->timeline()->cursor(single_).isValid(), kWaitMs);
  // Looser than the 1 s for the first picture, because playback runs on while the test waits for
  // the image and the cursor.
  QVERIFY(std::abs(SecondsBetween(clicked, playback_->timeline()->cursor(single_))) <= 2.0);
  SavePicture(playback_, "playback_clicked");
}

void PlaybackWindowTest::pauseHoldsThePicture() {
  // The channel is the one the click in the case before opened.
  const int channel = playback_->channelOf(single_);
  QVERIFY(channel != 0);
  host::PlaybackSession& session = playback_->session();
  playback_->Pause();
  QCOMPARE(session.State(channel), static_cast<unsigned char>(REWINDLE_STATE_PAUSED));
  QTest::qWait(200);  // what was on its way before the pause
  const int64_t pictures = session.pictures(channel);
  const QDateTime held = playback_->pictureTime(single_);
  // At ten pictures a second, 700 ms would bring about seven more if the pause did not hold.
  QTest::qWait(700);
  QCOMPARE(session.pictures(channel), pictures);
  QCOMPARE(playback_->pictureTime(single_), held);
}

void PlaybackWindowTest::aStepAdvancesExactlyOnePicture() {
  // Still the channel left paused by the case before, which stepping one picture at a time depends
  // on.
  const int channel = playback_->channelOf(single_);
  QVERIFY(channel != 0);
  host::PlaybackSession& session = playback_->session();
  for (int step = 0; step < 3; ++step) {
    const int64_t pictures = session.pictures(channel);
    const QDateTime before = playback_->pictureTime(single_);
    playback_->Step();
    QTRY_VERIFY_WITH_TIMEOUT(session.pictures(channel) > pictures, kWaitMs);
    // Waiting for the count to rise proves one picture came; three more picture periods then give
    // a surplus one time to show, so the exact comparison below means something.
    QTest::qWait(300);
    QCOMPARE(session.pictures(channel), pictures + 1);
    QVERIFY(playback_->pictureTime(single_) >= before);
    QCOMPARE(session.State(channel), static_cast<unsigned char>(REWINDLE_STATE_PAUSED));
  }
}

void PlaybackWindowTest::fastForwardMovesTheCursorFasterThanRealTimeAndRewindBack() {
  const QVector<TimelineSpan> spans = playback_->timeline()->spans(single_);
  // Starts 1 s in to leave room ahead: at four times the speed, the 1.7 s waited below use up
  // about 6.8 s of a recording at least 10 s long.
  QVERIFY(!ClickAt(single_, spans.front().start.addSecs(1)).isNull());
  const int channel = playback_->channelOf(single_);
  TimelineWidget* timeline = playback_->timeline();
  QTRY_VERIFY_WITH_TIMEOUT(timeline->cursor(single_).isValid(), kWaitMs);
  playback_->Fast();
  playback_->Fast();  // ×4
  // Each call of Fast() raises the step by one from normal speed, so two give step 2, which is ×4.
  QCOMPARE(playback_->session().Status(channel).speed_step, static_cast<unsigned char>(2));
  QTest::qWait(200);
  QDateTime from = timeline->cursor(single_);
  QElapsedTimer wall;
  wall.start();
  QTest::qWait(1500);
  const double played = SecondsBetween(from, timeline->cursor(single_));
  const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
  // The bound is 1.5 rather than 4, so a slow machine passes while real-time playback does not.
  // The time elapsed is measured because qWait may take longer than asked.
  QVERIFY2(played > 1.5 * elapsed, qPrintable(QString("%1 s played in %2 s").arg(played).arg(elapsed)));
  SavePicture(playback_, "playback_fast");
  // Rewinding, the cursor runs back.
  playback_->Rewind();
  QCOMPARE(playback_->session().State(channel), static_cast<unsigned char>(REWINDLE_STATE_REWINDING));
  QTest::qWait(200);
  // Taken again once rewinding is under way. The next line passes the cursor first, so the result
  // grows as the cursor runs back.
  from = timeline->cursor(single_);
  QTRY_VERIFY_WITH_TIMEOUT(SecondsBetween(timeline->cursor(single_), from) >= 0.5, kWaitMs);
}

void PlaybackWindowTest::nextAndPreviousFileMoveBetweenTheChannelsFiles() {
  playback_->SetTogether(false);
  const QVector<TimelineSpan> spans = playback_->timeline()->spans(split_);
  QVERIFY(!ClickAt(split_, spans[0].start.addSecs(1)).isNull());
  const int channel = playback_->channelOf(split_);
  QVERIFY(channel != 0);
  host::PlaybackSession& session = playback_->session();
  QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(session.CurrentFile(channel)), spans[0].file, kWaitMs);
  playback_->NextFile();
  QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(session.CurrentFile(channel)), spans[1].file, kWaitMs);
  // The file name can change before a picture of that file arrives, so the picture's time is
  // waited for as well. Half a second before the indexed start is accepted.
  QTRY_VERIFY_WITH_TIMEOUT(playback_->pictureTime(split_) >= spans[1].start.addMSecs(-500), kWaitMs);
  playback_->PreviousFile();
  QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(session.CurrentFile(channel)), spans[0].file, kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(playback_->pictureTime(split_) < spans[0].end, kWaitMs);
  // A click between the files plays from the start of the next one.
  QVERIFY(!ClickAt(split_, spans[0].end.addMSecs(spans[0].end.msecsTo(spans[1].start) / 2)).isNull());
  const int gap = playback_->channelOf(split_);
  QTRY_VERIFY_WITH_TIMEOUT(session.FirstPictureTime(gap).has_value(), kWaitMs);
  QVERIFY(std::abs(SecondsBetween(spans[1].start, DateTimeOf(*session.FirstPictureTime(gap)))) <= 1.0);
}

void PlaybackWindowTest::reopeningResumesFromTheKeptPosition() {
  playback_->SetTogether(false);
  // About 7 s into the recording, so a window that started again from the beginning would miss the
  // 1 s tolerance below.
  QVERIFY(!ClickAt(single_, Middle(single_).addSecs(2)).isNull());
  const int channel = playback_->channelOf(single_);
  // More than 5 pictures, so the position kept is one that playback has reached and not merely the
  // click.
  QTRY_VERIFY_WITH_TIMEOUT(playback_->session().pictures(channel) > kFrameRate / 2, kWaitMs);
  playback_->Pause();
  const QDateTime kept = playback_->pictureTime(single_);
  QVERIFY(kept.isValid());
  QSignalSpy destroyed(playback_, &QObject::destroyed);
  playback_->close();
  // The window is deleted from the event loop after close(), and this wait runs that loop. Opening
  // the next one before then would not prove that the position outlives the window.
  QTRY_COMPARE(destroyed.count(), 1);
  playback_ = Open();
  QVERIFY(playback_ != nullptr);
  QCOMPARE(playback_->rowCount(), 2);
  playback_->SetTogether(false);
  playback_->SelectRow(single_);
  // No click this time: Play() on the selected row must open a channel by itself, at the position
  // kept.
  playback_->Play();
  const int resumed = playback_->channelOf(single_);
  QVERIFY(resumed != 0);
  QTRY_VERIFY_WITH_TIMEOUT(playback_->session().FirstPictureTime(resumed).has_value(), kWaitMs);
  const QDateTime first = DateTimeOf(*playback_->session().FirstPictureTime(resumed));
  QVERIFY2(std::abs(SecondsBetween(kept, first)) <= 1.0,
           qPrintable(kept.toString(Qt::ISODateWithMs) + " " + first.toString(Qt::ISODateWithMs)));
  // The other channel was left in the gap between its files (the last
  // click of the case before): it resumes at the start of the second.
  playback_->SelectRow(split_);
  playback_->Play();
  QTRY_VERIFY_WITH_TIMEOUT(playback_->pictureTime(split_).isValid(), kWaitMs);
  const QDateTime second = playback_->timeline()->spans(split_)[1].start;
  // The picture's current time is read here, not the first one's, and it moves on during the wait;
  // hence 1.5 s.
  QVERIFY(std::abs(SecondsBetween(second, playback_->pictureTime(split_))) <= 1.5);
}

void PlaybackWindowTest::togetherOneClickStartsEveryChannelAndAloneOnlyItsOwn() {
  playback_->SetTogether(true);
  // Within both recordings: the split one's first file lasts 5 s.
  const QDateTime clicked = ClickAt(split_, playback_->timeline()->spans(split_)[0].start.addMSecs(2500));
  QVERIFY(clicked.isValid());
  QCOMPARE(playback_->selectedRow(), split_);
  for (int row = 0; row < 2; ++row) {
    const int channel = playback_->channelOf(row);
    QVERIFY(channel != 0);
    QTRY_VERIFY_WITH_TIMEOUT(playback_->session().FirstPictureTime(channel).has_value(), kWaitMs);
    QVERIFY(std::abs(SecondsBetween(clicked, DateTimeOf(*playback_->session().FirstPictureTime(channel)))) <= 1.0);
    // Each view shows its own channel's pictures as they come.
    QTRY_VERIFY_WITH_TIMEOUT(playback_->view(row)->shown() >= kFrameRate / 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(playback_->timeline()->cursor(row).isValid(), kWaitMs);
  }
  // Together, the buttons drive both.
  playback_->Pause();
  for (int row = 0; row < 2; ++row) {
    QCOMPARE(playback_->session().State(playback_->channelOf(row)), static_cast<unsigned char>(REWINDLE_STATE_PAUSED));
  }
  SavePicture(playback_, "playback_together");
  // Alone, a click on one row leaves the other where it is.
  playback_->SetTogether(false);
  // Kept to show that the click below neither replaces nor closes the other row's channel, and
  // that it stays paused while the clicked row plays.
  const int other = playback_->channelOf(split_);
  QVERIFY(!ClickAt(single_, Middle(single_).addSecs(-3)).isNull());
  QCOMPARE(playback_->channelOf(split_), other);
  QCOMPARE(playback_->session().State(other), static_cast<unsigned char>(REWINDLE_STATE_PAUSED));
  QCOMPARE(playback_->session().State(playback_->channelOf(single_)), static_cast<unsigned char>(REWINDLE_STATE_PLAYING));
}

void PlaybackWindowTest::aFileMarkedDamagedShowsAsDamagedAndDoesNotPlay() {
  const QVector<TimelineSpan> spans = playback_->timeline()->spans(split_);
  const auto mark = [&](int on) {
    // Sets the mark straight in the record log, on the row whose FileURL is the span's file, so no
    // real damage is needed. A result of 1 counts as success.
    const std::string statement = "UPDATE recordlog SET ErrorMark = " + std::to_string(on) + " WHERE FileURL = '" +
                                  spans[1].file.toStdString() + "'";
    return viewer_->database().api().DBExecuteSQL(statement.c_str()) == 1;
  };
  QVERIFY(mark(1));
  // The timeline shows the change only after the log has been read again.
  playback_->Reload();
  const QVector<TimelineSpan> shown = playback_->timeline()->spans(split_);
  QCOMPARE(shown.size(), 2);
  QCOMPARE(shown[0].kind, TimelineSpan::Kind::Recorded);
  QCOMPARE(shown[1].kind, TimelineSpan::Kind::Damaged);
  playback_->SetTogether(false);
  QVERIFY(!ClickAt(split_, shown[1].start.addSecs(1)).isNull());
  QCOMPARE(playback_->channelOf(split_), 0);
  QVERIFY(playback_->statusText().contains("damaged"));
  SavePicture(playback_, "playback_damaged");
  // The recordings are shared with the cases that follow, so the mark is taken off again and the
  // span checked to be back as recorded.
  QVERIFY(mark(0));
  playback_->Reload();
  QCOMPARE(playback_->timeline()->spans(split_)[1].kind, TimelineSpan::Kind::Recorded);
}

void PlaybackWindowTest::aFileThatBreaksWhilePlayingIsMarkedAndShownDamaged() {
  // A copy of the first camera's recording whose frames break from the
  // middle on, in the record log under a device of its own.
  const TimelineSpan span = playback_->timeline()->spans(single_).front();
  const QString copy = folder_.filePath("broken.kmx");
  QVERIFY(QFile::copy(span.file, copy));
  // The index goes along under the same base name, beside the copy. The original pair stays whole
  // for the other cases.
  QVERIFY(QFile::copy(QString(span.file).replace(".kmx", ".idx"), folder_.filePath("broken.idx")));
  QFile file(copy);
  QVERIFY(file.open(QIODevice::ReadWrite));
  const QByteArray bytes = file.readAll();
  // Finds the first frame marker at or after the middle of the file. The frames before it stay
  // good, so playback starts normally and meets the break on its way; -1, for no marker, fails the
  // next check.
  const qsizetype frame = bytes.indexOf("KMXF", bytes.size() / 2);
  QVERIFY(frame > 0);
  QVERIFY(file.seek(frame));
  // Overwrites one frame header in place with as many bytes, so the file keeps its length and
  // every other frame its offset.
  QVERIFY(file.write(QByteArray(static_cast<int>(kmx::kFrameHeaderSize), '\xff')) == kmx::kFrameHeaderSize);
  file.close();
  const char device[] = "192.0.2.7";
  // The row takes the original's start time, so times from span still fit the copy. The separate
  // device keeps the first device at two rows.
  capturist::AddRecordLogRow(capturist::FindAddRecord(viewer_->database().module()), 1, SystemTimeOf(span.start),
                             device, copy.toStdString());
  playback_->Reload();
  QVERIFY(playback_->ShowDevice(device));
  QCOMPARE(playback_->rowCount(), 1);
  QCOMPARE(playback_->timeline()->spans(0).front().kind, TimelineSpan::Kind::Recorded);
  QVERIFY(!ClickAt(0, span.start.addSecs(1)).isNull());
  QVERIFY(playback_->channelOf(0) != 0);
  // The library marks the file in the record log and releases the channel.
  QTRY_COMPARE_WITH_TIMEOUT(playback_->channelOf(0), 0, kWaitMs);
  QVERIFY(playback_->statusText().contains("damaged"));
  QCOMPARE(playback_->timeline()->spans(0).front().kind, TimelineSpan::Kind::Damaged);
  SavePicture(playback_, "playback_broken");
  // Back to the cameras' device, as the cases after this one use single_ and split_ as its rows.
  QVERIFY(playback_->ShowDevice(kDevice));
  QCOMPARE(playback_->rowCount(), 2);
}

void PlaybackWindowTest::theSessionRefusesListsTheLibraryCannotHold() {
  host::PlaybackSession& session = playback_->session();
  const std::string file = playback_->timeline()->spans(single_).front().file.toStdString();
  // Past the library's list: refused, nothing written past its entries.
  QCOMPARE(session.Open(std::vector<std::string>(REWINDLE_LIST_CAPACITY + 1, file), std::nullopt), 0);
  // An empty list would keep its channel allocated: more of them than
  // there are channels leave every channel free.
  for (int attempt = 0; attempt <= REWINDLE_FILE_CHANNELS; ++attempt) QCOMPARE(session.Open({}, std::nullopt), 0);
  // The loop above ran REWINDLE_FILE_CHANNELS + 1 times. Had each refused list kept a channel,
  // none would be left now, so a valid file opening here shows they were given back.
  const int channel = session.Open({file}, std::nullopt);
  QVERIFY(channel != 0);
  session.Close(channel);
}

void PlaybackWindowTest::aDraggedSpanIsExportedToAnMp4ThatFfprobeReads() {
  const TimelineSpan span = playback_->timeline()->spans(single_).front();
  TimelineWidget* timeline = playback_->timeline();
  const QDateTime from = span.start.addSecs(2);
  const QDateTime to = span.start.addSecs(6);
  // Centred on the fourth second, between the two ends of the drag, so both are within the
  // one-minute view and XOf gives each a pixel inside it.
  ZoomTo(timeline, from.addSecs(2));
  const int y = timeline->RowMiddle(single_);
  QTest::mousePress(timeline, Qt::LeftButton, {}, QPoint(timeline->XOf(from), y));
  QTest::mouseMove(timeline, QPoint(timeline->XOf(to), y));
  QTest::mouseRelease(timeline, Qt::LeftButton, {}, QPoint(timeline->XOf(to), y));
  const std::optional<TimelineSelection> selection = timeline->selection();
  QVERIFY(selection.has_value());
  // The drag asks for 4 s, but its ends are rounded to pixels. The length really selected is what
  // the exported file is measured against further down.
  const double seconds = SecondsBetween(selection->start, selection->end);
  QVERIFY(std::abs(seconds - 4.0) < 0.5);
  const QString output = folder_.filePath("span.mp4");
  // Set up before the export starts, so its end cannot be missed. The signal carries success first
  // and a text second, which becomes the failure message.
  QSignalSpy finished(playback_, &PlaybackWindow::exportFinished);
  QVERIFY(playback_->ExportSpan(output));
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
  QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
  QCOMPARE(playback_->exportProgress()->value(), 100);
  SavePicture(playback_, "playback_exported");
  // ffprobe's count of pictures and duration: the span at ten pictures a second.
  const int frames = Probe(output, "stream=nb_read_frames").toInt();
  // A span of 4.0 s should give 40 pictures, so 37 to 43 pass: a few may fall to either side where
  // the cuts meet the pictures.
  QVERIFY2(std::abs(frames - seconds * kFrameRate) <= 3, qPrintable(QString::number(frames)));
  const double duration = Probe(output, "stream=duration").toDouble();
  QVERIFY2(std::abs(duration - seconds) <= 0.4, qPrintable(QString::number(duration)));
  // Without a dragged span there is nothing to export.
  QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(timeline->XOf(from), y));
  QVERIFY(!playback_->ExportSpan(folder_.filePath("none.mp4")));
}

}  // namespace dvr::viewer

int main(int argc, char** argv) {
  // The test object is built inside, after the QApplication, and destroyed before it, so its
  // windows never exist without an application.
  return dvr::viewer::RunOffscreenTest<dvr::viewer::PlaybackWindowTest>("dvrviewer-playback-test", argc, argv);
}

#include "playback_window_test.moc"
