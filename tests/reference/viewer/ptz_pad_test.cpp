// The viewer's PTZ pad driven as a person drives it, offscreen, against
// simulated cameras of three serial PTZ protocols and a recorder started in
// this process: the pad offers the moves of the camera's protocol only, a
// held diagonal moves both axes and the iris opens while held, each stopping
// on release, and the camera on a recorder channel stores, goes to and
// deletes a preset. The head's state is read from the simulator.
#include <initializer_list>
#include <memory>
#include <set>
#include <tuple>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "reference/devsim/simulator.h"
#include "reference/host/snapshot_png.h"
#include "reference/viewer/viewer_window.h"
#include "tests/reference/viewer/viewer_test_support.h"

namespace dvr::viewer {

namespace {

constexpr int kWaitMs = 15000;
constexpr int kStillMs = 200;  // how long a stopped head is watched for not moving

}  // namespace

class PtzPadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void thePadOffersTheMovesOfTheCamerasProtocolOnly();
  void aHeldDiagonalMovesBothAxesAndItsReleaseStopsThem();
  void theIrisOpensWhileHeldAndStopsOnRelease();
  void aRecorderChannelsCameraStoresGoesToAndDeletesAPreset();

 private:
  // Connects device, makes its tile the pad's and puts the pad on channel.
  void Drive(devsim::SimulatedDevice* device, int channel);
  // Presses the pad's button name until moved() holds, then releases it;
  // waits for both commands' answers.
  template <typename Moved>
  void Hold(const char* name, Moved moved);
  // Clicks the preset button name with preset number selected; waits for the answer.
  void PresetClick(const char* name, int number);

  QTemporaryDir folder_;
  std::unique_ptr<devsim::Simulator> simulator_;
  devsim::SimulatedDevice* keypad_camera_ = nullptr;  // protocol 8: diagonals, no iris
  devsim::SimulatedDevice* short_camera_ = nullptr;   // protocol 27: iris, no lens
  devsim::SimulatedDevice* recorder_ = nullptr;       // protocol 25 on every channel
  std::unique_ptr<ViewerWindow> window_;
};

void PtzPadTest::initTestCase() {
  QVERIFY(folder_.isValid());
  const ViewerOptions options = TestViewerOptions(folder_);
  simulator_ = std::make_unique<devsim::Simulator>();
  keypad_camera_ = &simulator_->AddCamera({.frame_rate = 5, .ptz_protocol = 8});
  short_camera_ = &simulator_->AddCamera({.frame_rate = 5, .ptz_protocol = 27});
  recorder_ = &simulator_->AddRecorder({.frame_rate = 5});
  window_ = std::make_unique<ViewerWindow>(options);
  window_->resize(1000, 700);
  window_->show();
  for (const devsim::SimulatedDevice* device : {keypad_camera_, short_camera_, recorder_}) {
    host::DeviceLogin login;
    login.address = device->address();
    login.port = device->port();
    window_->book().Add(login);
  }
  window_->ReloadDevices();
}

void PtzPadTest::cleanupTestCase() {
  window_.reset();
  simulator_.reset();
  host::ReleaseDrawingCaches();
}

void PtzPadTest::Drive(devsim::SimulatedDevice* device, int channel) {
  const int id = window_->DeviceId(device->address(), device->port());
  QVERIFY(id != 0);
  window_->Connect(id);
  QTRY_COMPARE_WITH_TIMEOUT(window_->State(id), DeviceState::kLive, kWaitMs);
  QVERIFY(window_->TileOf(id) >= 0);
  window_->SetCurrentTile(window_->TileOf(id));
  window_->ptzPanel()->channelBox()->setValue(channel);
  QVERIFY(window_->ptzPanel()->protocol().has_value());
}

template <typename Moved>
void PtzPadTest::Hold(const char* name, Moved moved) {
  QSignalSpy answered(window_.get(), &ViewerWindow::commandDone);
  QPushButton* button = window_->ptzPanel()->findChild<QPushButton*>(name);
  QVERIFY(button != nullptr && button->isEnabled());
  QTest::mousePress(button, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(moved(), kWaitMs);
  QTest::mouseRelease(button, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, kWaitMs);
  QVERIFY2(answered.at(0).at(1).toBool() && answered.at(1).at(1).toBool(), "the move or its stop was refused");
}

void PtzPadTest::PresetClick(const char* name, int number) {
  PtzPanel* panel = window_->ptzPanel();
  for (int row = 0; row < panel->presetList()->count(); ++row) {
    if (panel->presetList()->item(row)->data(Qt::UserRole).toInt() == number) panel->presetList()->setCurrentRow(row);
  }
  QSignalSpy answered(window_.get(), &ViewerWindow::commandDone);
  QTest::mouseClick(panel->findChild<QPushButton*>(name), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kWaitMs);
  QVERIFY2(answered.at(0).at(1).toBool(), name);
}

void PtzPadTest::thePadOffersTheMovesOfTheCamerasProtocolOnly() {
  const std::set<QString> directions = {"ptz-up", "ptz-down", "ptz-left", "ptz-right"};
  const std::set<QString> diagonals = {"ptz-up-left", "ptz-up-right", "ptz-down-left", "ptz-down-right"};
  const std::set<QString> zoom_and_focus = {"ptz-zoom-in", "ptz-zoom-out", "ptz-focus-near", "ptz-focus-far"};
  const std::set<QString> iris = {"ptz-iris-open", "ptz-iris-close"};
  const auto joined = [](std::initializer_list<std::set<QString>> parts) {
    std::set<QString> all;
    for (const std::set<QString>& part : parts) all.insert(part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* what;
    devsim::SimulatedDevice* device;
    int channel;
    std::set<QString> enabled;
  };
  const Case cases[] = {
      {"keypad protocol 8", keypad_camera_, 0, joined({directions, diagonals, zoom_and_focus})},
      {"short protocol 27", short_camera_, 0, joined({directions, iris})},
      {"Pelco-D protocol 25 on recorder channel 2", recorder_, 2, joined({directions, zoom_and_focus})},
  };
  const std::set<QString> every = joined({directions, diagonals, zoom_and_focus, iris});
  for (const Case& c : cases) {
    Drive(c.device, c.channel);
    for (const QString& name : every) {
      QPushButton* button = window_->ptzPanel()->findChild<QPushButton*>(name);
      QVERIFY(button != nullptr);
      QVERIFY2(button->isEnabled() == c.enabled.contains(name), qPrintable(QString("%1: %2").arg(c.what, name)));
    }
  }
  // A tile without a connected device offers no move.
  window_->SetCurrentTile(window_->grid()->layout() - 1);
  QVERIFY(!window_->ptzPanel()->protocol().has_value());
  QVERIFY(!window_->ptzPanel()->findChild<QPushButton*>("ptz-up")->isEnabled());
}

void PtzPadTest::aHeldDiagonalMovesBothAxesAndItsReleaseStopsThem() {
  Drive(keypad_camera_, 0);
  for (const auto& [name, pan_sign, tilt_sign] : {std::tuple{"ptz-up-right", 1, -1}, std::tuple{"ptz-down-left", -1, 1}}) {
    const devsim::PtzPosition before = keypad_camera_->Ptz();
    Hold(name, [&] {
      const devsim::PtzPosition now = keypad_camera_->Ptz();
      return (now.pan - before.pan) * pan_sign > 20 && (now.tilt - before.tilt) * tilt_sign > 20;
    });
    const devsim::PtzPosition stopped = keypad_camera_->Ptz();
    QCOMPARE(stopped.zoom, before.zoom);
    QCOMPARE(stopped.focus, before.focus);
    QTest::qWait(kStillMs);
    QCOMPARE(keypad_camera_->Ptz().pan, stopped.pan);
    QCOMPARE(keypad_camera_->Ptz().tilt, stopped.tilt);
  }
  SavePicture(window_.get(), "viewer_ptz_pad");
}

void PtzPadTest::theIrisOpensWhileHeldAndStopsOnRelease() {
  Drive(short_camera_, 0);
  const devsim::PtzPosition before = short_camera_->Ptz();
  Hold("ptz-iris-open", [&] { return short_camera_->Ptz().iris > before.iris + 20; });
  const devsim::PtzPosition stopped = short_camera_->Ptz();
  QCOMPARE(stopped.pan, before.pan);
  QCOMPARE(stopped.tilt, before.tilt);
  QTest::qWait(kStillMs);
  QCOMPARE(short_camera_->Ptz().iris, stopped.iris);
  Hold("ptz-iris-close", [&] { return short_camera_->Ptz().iris < stopped.iris - 20; });
}

void PtzPadTest::aRecorderChannelsCameraStoresGoesToAndDeletesAPreset() {
  constexpr int kChannel = 3;
  constexpr int kPreset = 4;
  Drive(recorder_, kChannel);
  QCOMPARE(window_->ptzPanel()->presetList()->count(), 16);  // the serial presets 1..16
  QVERIFY(!window_->ptzPanel()->presetName()->isEnabled());
  const devsim::PtzPosition start = recorder_->Ptz(kChannel);
  const devsim::PtzPosition other = recorder_->Ptz(kChannel - 1);
  Hold("ptz-right", [&] { return recorder_->Ptz(kChannel).pan > start.pan + 50; });
  const devsim::PtzPosition stored = recorder_->Ptz(kChannel);
  PresetClick("preset-store", kPreset);
  Hold("ptz-down", [&] { return recorder_->Ptz(kChannel).tilt > stored.tilt + 50; });
  QVERIFY(recorder_->Ptz(kChannel).pan == stored.pan);
  PresetClick("preset-go", kPreset);
  QCOMPARE(recorder_->Ptz(kChannel).tilt, stored.tilt);
  QCOMPARE(recorder_->Ptz(kChannel).pan, stored.pan);
  // Only this channel's head moved.
  QCOMPARE(recorder_->Ptz(kChannel - 1).pan, other.pan);
  QCOMPARE(recorder_->Ptz(kChannel - 1).tilt, other.tilt);

  PresetClick("preset-delete", kPreset);
  Hold("ptz-down", [&] { return recorder_->Ptz(kChannel).tilt > stored.tilt + 50; });
  const devsim::PtzPosition away = recorder_->Ptz(kChannel);
  PresetClick("preset-go", kPreset);  // the device answers, and a deleted preset moves nothing
  QCOMPARE(recorder_->Ptz(kChannel).tilt, away.tilt);
  QCOMPARE(recorder_->Ptz(kChannel).pan, away.pan);
  window_->ptzPanel()->channelBox()->setValue(0);
}

}  // namespace dvr::viewer

int main(int argc, char** argv) {
  return dvr::viewer::RunOffscreenTest<dvr::viewer::PtzPadTest>("dvrviewer-ptz-test", argc, argv);
}

#include "ptz_pad_test.moc"
