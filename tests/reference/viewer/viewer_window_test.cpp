// The viewer's window driven as a person drives it, offscreen, against a
// simulated recorder and PTZ camera started in this process: pictures in the
// tiles, the break and relogin of a network cut, a login that waits while
// the window keeps serving events, the address book, the grid and what the
// window remembers. The windows' pictures are saved beside the test.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSlider>
#include <QToolButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "reference/devsim/simulator.h"
#include "tests/reference/live_engine/server_process.h"
#include "reference/host/snapshot_png.h"
#include "reference/viewer/viewer_window.h"
#include "tests/reference/viewer/viewer_test_support.h"

namespace dvr::viewer {

namespace {

constexpr int kPictureWidth = 352;
constexpr int kPictureHeight = 288;
constexpr int kPictureWaitMs = 15000;
// The library's first relogin attempt comes the moment it sees the break.
constexpr int kReloginWaitMs = 30000;

// A port on loopback that accepts connections into its backlog and never
// answers, as a device that hangs does; closed, it resets what it holds.
class SilentListener {
 public:
  SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(socket_, 4) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      qFatal("no loopback listener");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { Close(); }
  uint16_t port() const { return port_; }
  void Close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }

 private:
  int socket_;
  uint16_t port_ = 0;
};

struct ColourCount {
  QColor colour;
  int pixels = 0;
};

// How many of the test pattern's six coloured bars cover at least a share
// of the image (JPEG moves each colour a little).
int ColourBarsIn(const QImage& image) {
  std::vector<ColourCount> bars = {{QColor(191, 191, 0)}, {QColor(0, 191, 191)}, {QColor(0, 191, 0)},
                                   {QColor(191, 0, 191)}, {QColor(191, 0, 0)},   {QColor(0, 0, 191)}};
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < pixels.height(); y += 2) {
    for (int x = 0; x < pixels.width(); x += 2) {
      const QColor pixel = pixels.pixelColor(x, y);
      for (ColourCount& bar : bars) {
        if (std::abs(pixel.red() - bar.colour.red()) < 40 && std::abs(pixel.green() - bar.colour.green()) < 40 &&
            std::abs(pixel.blue() - bar.colour.blue()) < 40) {
          ++bar.pixels;
        }
      }
    }
  }
  const int sampled = (pixels.width() / 2) * (pixels.height() / 2);
  return static_cast<int>(std::count_if(bars.begin(), bars.end(),
                                        [&](const ColourCount& bar) { return bar.pixels * 100 >= sampled; }));
}

// The share of pixels of the tile's empty background colour.
double BackgroundShare(const QImage& image) {
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  int background = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) background += pixels.pixel(x, y) == qRgb(24, 24, 28) ? 1 : 0;
  }
  return static_cast<double>(background) / (pixels.width() * pixels.height());
}

// White text pixels in the picture's lower left corner, where the date and
// time line is drawn.
int TextPixelsLowerLeft(const QImage& image) {
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  int white = 0;
  for (int y = pixels.height() * 3 / 4; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width() / 2; ++x) white += pixels.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
  }
  return white;
}

// The device list's rows of whole devices (a recorder's channel rows follow its own).
int DeviceRows(const QListWidget& list) {
  int rows = 0;
  for (int row = 0; row < list.count(); ++row) rows += list.item(row)->data(kChannelRole).toInt() == 0 ? 1 : 0;
  return rows;
}

// The device list's row of device id's channel (0: the whole device), as a drag carries it.
QMimeData* DragFromList(const QListWidget& list, int id, int channel) {
  for (int row = 0; row < list.count(); ++row) {
    const QListWidgetItem* item = list.item(row);
    if (item->data(kDeviceRole).toInt() == id && item->data(kChannelRole).toInt() == channel) {
      return list.model()->mimeData({list.model()->index(row, 0)});
    }
  }
  return nullptr;
}

// What a person's drop of data onto widget does: the enter, a move and the
// drop, at its centre. Whether the drop was accepted.
bool Drop(QWidget* widget, const QMimeData& data) {
  const QPoint centre = widget->rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  return drop.isAccepted();
}

// The tiles the window remembers.
QStringList RememberedTiles() { return QSettings().value("grid/tiles").toStringList(); }

// The mean difference of two pictures of one size, 0..255.
double MeanDifference(const host::Picture& a, const host::Picture& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
  double sum = 0;
  for (std::size_t byte = 0; byte < a.pixels.size(); ++byte) sum += std::abs(int{a.pixels[byte]} - int{b.pixels[byte]});
  return sum / static_cast<double>(a.pixels.size());
}

}  // namespace

class ViewerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void connectedDevicesShowTheirPicturesInTheirTiles();
  void aSnapshotIsAPngOfTheTilesPicture();
  void aCameraAddedByItsUrlShowsItsPictures();
  void aSmallTileGetsScaledPicturesAndFullSizeWhenEnlargedOrSnapshotted();
  void doubleClickEnlargesATileAndBack();
  void aTileRecordsThroughTheCompanionUntilStopped();
  void theRecordersViewSwitchesToOneChannelAndBack();
  void aNetworkCutShowsTheBreakAndTheRelogin();
  void anUnreachableDeviceLeavesTheWindowServingEvents();
  void theEventLogFiltersByDeviceKindAndTime();
  void theAddressBookKeepsDevicesWithSealedPasswords();
  void aHeldPtzButtonMovesTheCameraAndItsReleaseStopsIt();
  void aPresetIsStoredGoneToAndDeleted();
  void aClickOnThePictureCentresTheCameraTowardIt();
  void aTitleChangedInTheSettingsReachesTheDeviceAndTheOverlay();
  void aDeviceDraggedOntoATileShowsThereAndATileDraggedOntoAnotherSwaps();
  void twoTilesShowTwoChannelsOfTheRecorder();
  void theWindowRemembersItsLayoutAndTiles();
  void theVolumeSetsTheLevelTheSoundOutputReceives();

 private:
  std::unique_ptr<ViewerWindow> MakeWindow();
  // The event log's rows of kind as the window shows them.
  int LogRows(const QString& kind);

  QTemporaryDir folder_;
  ViewerOptions options_;
  std::unique_ptr<devsim::Simulator> simulator_;
  devsim::SimulatedDevice* recorder_ = nullptr;
  devsim::SimulatedDevice* camera_ = nullptr;
  std::unique_ptr<ViewerWindow> window_;
  int recorder_id_ = 0;
  int camera_id_ = 0;
};

std::unique_ptr<ViewerWindow> ViewerWindowTest::MakeWindow() {
  auto window = std::make_unique<ViewerWindow>(options_);
  window->resize(1000, 700);
  window->show();
  return window;
}

int ViewerWindowTest::LogRows(const QString& kind) {
  EventLog* log = window_->eventLog();
  log->Refresh();
  const int index = log->kindFilter()->findText(kind);
  if (index < 0) return 0;
  log->kindFilter()->setCurrentIndex(index);
  const int rows = log->table()->rowCount();
  log->kindFilter()->setCurrentIndex(0);
  return rows;
}

void ViewerWindowTest::initTestCase() {
  QVERIFY(folder_.isValid());
  options_ = TestViewerOptions(folder_);
  QVERIFY(QDir(folder_.filePath("recordings")).exists());
  simulator_ = std::make_unique<devsim::Simulator>();
  recorder_ = &simulator_->AddRecorder({.width = kPictureWidth, .height = kPictureHeight, .frame_rate = 10});
  camera_ = &simulator_->AddCamera({.width = kPictureWidth, .height = kPictureHeight, .frame_rate = 10});
  window_ = MakeWindow();
  for (const devsim::SimulatedDevice* device : {recorder_, camera_}) {
    host::DeviceLogin login;
    login.address = device->address();
    login.port = device->port();
    window_->book().Add(login);
  }
  window_->ReloadDevices();
  recorder_id_ = window_->DeviceId(recorder_->address(), recorder_->port());
  camera_id_ = window_->DeviceId(camera_->address(), camera_->port());
  QVERIFY(recorder_id_ != 0 && camera_id_ != 0);
}

void ViewerWindowTest::cleanupTestCase() {
  window_.reset();
  simulator_.reset();
  host::ReleaseDrawingCaches();
}

void ViewerWindowTest::connectedDevicesShowTheirPicturesInTheirTiles() {
  window_->Connect(recorder_id_);
  window_->Connect(camera_id_);
  for (const int id : {recorder_id_, camera_id_}) {
    QTRY_COMPARE_WITH_TIMEOUT(window_->State(id), DeviceState::kLive, kPictureWaitMs);
    const int index = window_->TileOf(id);
    QVERIFY(index >= 0);
    LiveTile* tile = window_->grid()->tile(index);
    QTRY_VERIFY_WITH_TIMEOUT(tile->picture() != nullptr, kPictureWaitMs);
    const QImage shown = tile->grab().toImage();
    QVERIFY2(ColourBarsIn(shown) >= 5, qPrintable(QString("tile %1 shows %2 colour bars").arg(index).arg(ColourBarsIn(shown))));
    QVERIFY(BackgroundShare(shown) < 0.5);
    // The texts the library gave with the picture: the date and time line,
    // drawn white on its box in the lower left corner.
    const QStringList lines = tile->OverlayLines();
    QVERIFY(!lines.value(1).isEmpty());
    QVERIFY(TextPixelsLowerLeft(shown) > 20);
    QVERIFY(tile->status().contains("pic/s"));
  }
  // The camera's title line is the library's channel title.
  QVERIFY(window_->grid()->tile(window_->TileOf(camera_id_))->OverlayLines().value(2).contains("CH1"));
  SavePicture(window_.get(), "viewer_live");
}

void ViewerWindowTest::aSnapshotIsAPngOfTheTilesPicture() {
  const int index = window_->TileOf(camera_id_);
  QVERIFY(index >= 0);
  const QString path = window_->Snapshot(index);
  QVERIFY(!path.isEmpty());
  const QImage snapshot(path);
  QCOMPARE(snapshot.width(), kPictureWidth);
  QVERIFY(ColourBarsIn(snapshot) >= 5);
  QVERIFY(window_->Snapshot(window_->grid()->layout() - 1).isEmpty());  // an empty tile has no picture
}

void ViewerWindowTest::aTileRecordsThroughTheCompanionUntilStopped() {
  const int index = window_->TileOf(camera_id_);
  const QDir folder(folder_.filePath("recordings"));
  QVERIFY(window_->SetRecording(index, true));
  QVERIFY(window_->Recording(index));
  QTRY_VERIFY_WITH_TIMEOUT(window_->grid()->tile(index)->status().contains("rec"), kPictureWaitMs);
  const auto recorded = [&] {
    qint64 bytes = 0;
    for (const QFileInfo& file : folder.entryInfoList({"*.kmx"}, QDir::Files)) bytes += file.size();
    return bytes;
  };
  QTRY_VERIFY_WITH_TIMEOUT(recorded() > 0, kPictureWaitMs);
  QVERIFY(window_->SetRecording(index, false));
  QVERIFY(!window_->Recording(index));
  const qint64 stopped = recorded();
  QTest::qWait(300);
  QCOMPARE(recorded(), stopped);
  QVERIFY(!window_->SetRecording(index, false));  // not recorded any more: the companion says so
}

void ViewerWindowTest::theRecordersViewSwitchesToOneChannelAndBack() {
  const int index = window_->TileOf(recorder_id_);
  QSignalSpy answered(window_.get(), &ViewerWindow::commandDone);
  window_->ShowRecorderChannel(index, 3);
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kPictureWaitMs);
  QVERIFY(answered.at(0).at(1).toBool());
  QCOMPARE(recorder_->DisplayView(), 3);
  window_->ShowRecorderChannel(index, 0);
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, kPictureWaitMs);
  QVERIFY(answered.at(1).at(1).toBool());
  QCOMPARE(recorder_->DisplayView(), 0);
}

void ViewerWindowTest::doubleClickEnlargesATileAndBack() {
  LiveGrid* grid = window_->grid();
  const int index = window_->TileOf(recorder_id_);
  QTest::mouseDClick(grid->tile(index), Qt::LeftButton);
  QCOMPARE(grid->enlarged(), index);
  QTRY_VERIFY(grid->tile(index)->width() > grid->width() * 9 / 10);
  QVERIFY(!grid->tile(window_->TileOf(camera_id_))->isVisible());
  SavePicture(window_.get(), "viewer_enlarged");
  QTest::mouseDClick(grid->tile(index), Qt::LeftButton);
  QCOMPARE(grid->enlarged(), -1);
  QTRY_VERIFY(grid->tile(window_->TileOf(camera_id_))->isVisible());
  QVERIFY(grid->tile(index)->width() < grid->width() * 6 / 10);
}

void ViewerWindowTest::aNetworkCutShowsTheBreakAndTheRelogin() {
  LiveTile* tile = window_->grid()->tile(window_->TileOf(camera_id_));
  QStringList shown;
  const QMetaObject::Connection watch =
      connect(window_.get(), &ViewerWindow::statusShown, this, [&] { shown << tile->status(); });
  const int relogins = window_->Relogins(camera_id_);
  const int logouts = LogRows("Logout");
  const int logins = LogRows("Login");
  QVERIFY(camera_->InterruptNetwork());
  QTRY_VERIFY_WITH_TIMEOUT(window_->Relogins(camera_id_) == relogins + 1, kReloginWaitMs);
  disconnect(watch);
  QCOMPARE(window_->State(camera_id_), DeviceState::kLive);
  const auto broken = std::find_if(shown.begin(), shown.end(), [](const QString& text) { return text.contains("break"); });
  QVERIFY2(broken != shown.end(), qPrintable(shown.join('\n')));
  const auto relogged = std::find_if(broken, shown.end(), [&](const QString& text) {
    return text.contains("live") && text.contains(QString("relogins %1").arg(relogins + 1));
  });
  QVERIFY2(relogged != shown.end(), qPrintable(shown.join('\n')));
  QTRY_VERIFY_WITH_TIMEOUT(tile->status().contains(QString("relogins %1").arg(relogins + 1)), kPictureWaitMs);
  // The event log shows the break (a logout) and the relogin (a login),
  // naming the address book's devices at the address.
  QTRY_VERIFY_WITH_TIMEOUT(LogRows("Logout") > logouts && LogRows("Login") > logins, kPictureWaitMs);
  EventLog* log = window_->eventLog();
  log->kindFilter()->setCurrentIndex(log->kindFilter()->findText("Login"));
  QVERIFY(log->table()->item(0, 3)->text().contains(QString("127.0.0.1:%1").arg(camera_->port())));
  log->kindFilter()->setCurrentIndex(0);
  SavePicture(window_.get(), "viewer_relogin");
}

void ViewerWindowTest::anUnreachableDeviceLeavesTheWindowServingEvents() {
  SilentListener silent;
  host::DeviceLogin login;
  login.address = "127.0.0.1";
  login.port = silent.port();
  window_->book().Add(login);
  window_->ReloadDevices();
  const int id = window_->DeviceId(login.address, login.port);
  QVERIFY(id != 0);
  window_->Connect(id);
  QCOMPARE(window_->State(id), DeviceState::kConnecting);
  int ticks = 0;
  QTimer timer;
  connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
  timer.start(10);
  QTRY_VERIFY_WITH_TIMEOUT(ticks >= 30, 5000);
  // Still waiting for the device while the window served every tick.
  QCOMPARE(window_->State(id), DeviceState::kConnecting);
  SavePicture(window_.get(), "viewer_waiting_login");
  silent.Close();
  QTRY_COMPARE_WITH_TIMEOUT(window_->State(id), DeviceState::kFailed, kPictureWaitMs);
  QVERIFY(window_->book().Remove(id));
  window_->ReloadDevices();
}

void ViewerWindowTest::theEventLogFiltersByDeviceKindAndTime() {
  EventLog* log = window_->eventLog();
  log->Refresh();
  const int all = log->table()->rowCount();
  QVERIFY(all >= 2);  // at least the logins of the recorder and the camera
  log->kindFilter()->setCurrentIndex(log->kindFilter()->findText("Login"));
  const int logins = log->table()->rowCount();
  QVERIFY(logins >= 2 && logins <= all);
  for (int row = 0; row < logins; ++row) QCOMPARE(log->table()->item(row, 1)->text(), QString("Login"));
  log->deviceFilter()->setCurrentIndex(log->deviceFilter()->findText("127.0.0.1"));
  QCOMPARE(log->table()->rowCount(), logins);
  log->sinceFilter()->setDateTime(QDateTime::currentDateTime().addDays(1));
  QCOMPARE(log->table()->rowCount(), 0);
  log->sinceFilter()->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  log->kindFilter()->setCurrentIndex(0);
  log->deviceFilter()->setCurrentIndex(0);
  QCOMPARE(log->table()->rowCount(), all);
}

void ViewerWindowTest::theAddressBookKeepsDevicesWithSealedPasswords() {
  AddressBook& book = window_->book();
  host::DeviceLogin login;
  login.address = "192.0.2.7";
  login.port = 8080;
  login.user = "operator";
  login.password = "s3cret-pass";
  book.Add(login);
  const auto find = [&](const std::string& address) -> const BookEntry* {
    static std::vector<BookEntry> entries;
    entries = book.Entries();
    for (const BookEntry& entry : entries) {
      if (entry.login.address == address) return &entry;
    }
    return nullptr;
  };
  const BookEntry* added = find("192.0.2.7");
  QVERIFY(added != nullptr);
  QCOMPARE(added->login.port, uint16_t{8080});
  QCOMPARE(added->login.user, std::string("operator"));
  QCOMPARE(added->login.password, std::string("s3cret-pass"));
  // What the database holds is not the password itself.
  bool clear_text_stored = false;
  for (const nlohmann::json& row : window_->database().ReadTable(*host::FindTable("addressbook"))) {
    clear_text_stored = clear_text_stored || row.value("Password", std::string()) == "s3cret-pass";
  }
  QVERIFY(!clear_text_stored);
  login.port = 8081;
  login.password = "changed-pass";
  book.Replace(added->id, login);
  const BookEntry* edited = find("192.0.2.7");
  QVERIFY(edited != nullptr);
  QCOMPARE(edited->login.port, uint16_t{8081});
  QCOMPARE(edited->login.password, std::string("changed-pass"));
  QVERIFY(book.Remove(edited->id));
  QVERIFY(find("192.0.2.7") == nullptr);
  window_->ReloadDevices();
  QCOMPARE(DeviceRows(*window_->deviceList()), 2);
}

void ViewerWindowTest::aHeldPtzButtonMovesTheCameraAndItsReleaseStopsIt() {
  QTest::mouseClick(window_->grid()->tile(window_->TileOf(camera_id_)), Qt::LeftButton);
  QCOMPARE(window_->currentTile(), window_->TileOf(camera_id_));
  QSignalSpy answered(window_.get(), &ViewerWindow::commandDone);
  QPushButton* left = window_->ptzPanel()->findChild<QPushButton*>("ptz-left");
  QVERIFY(left != nullptr);
  const devsim::PtzPosition before = camera_->Ptz();
  QTest::mousePress(left, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(camera_->Ptz().pan < before.pan, kPictureWaitMs);
  QCOMPARE(camera_->Ptz().tilt, before.tilt);
  QTest::mouseRelease(left, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, kPictureWaitMs);
  QVERIFY(answered.at(0).at(1).toBool() && answered.at(1).at(1).toBool());
  const devsim::PtzPosition stopped = camera_->Ptz();
  QTest::qWait(300);
  QCOMPARE(camera_->Ptz().pan, stopped.pan);
}

void ViewerWindowTest::aPresetIsStoredGoneToAndDeleted() {
  PtzPanel* panel = window_->ptzPanel();
  const auto listed = [panel](const QString& name) {
    for (int row = 0; row < panel->presetList()->count(); ++row) {
      if (panel->presetList()->item(row)->text().endsWith(" " + name)) return row;
    }
    return -1;
  };
  QTest::mouseClick(window_->grid()->tile(window_->TileOf(camera_id_)), Qt::LeftButton);
  const devsim::PtzPosition stored = camera_->Ptz();
  QTest::keyClicks(panel->presetName(), "Gate");
  QTest::mouseClick(panel->findChild<QPushButton*>("preset-store"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(listed("Gate") >= 0, kPictureWaitMs);
  // Away from the preset, then back to it.
  QPushButton* up = panel->findChild<QPushButton*>("ptz-up");
  QTest::mousePress(up, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(camera_->Ptz().tilt != stored.tilt, kPictureWaitMs);
  QTest::mouseRelease(up, Qt::LeftButton);
  panel->presetList()->setCurrentRow(listed("Gate"));
  QTest::mouseClick(panel->findChild<QPushButton*>("preset-go"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(camera_->Ptz().tilt == stored.tilt && camera_->Ptz().pan == stored.pan, kPictureWaitMs);
  panel->presetList()->setCurrentRow(listed("Gate"));
  QTest::mouseClick(panel->findChild<QPushButton*>("preset-delete"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(listed("Gate") < 0, kPictureWaitMs);
  SavePicture(window_.get(), "viewer_ptz");
}

void ViewerWindowTest::aClickOnThePictureCentresTheCameraTowardIt() {
  LiveTile* tile = window_->grid()->tile(window_->TileOf(camera_id_));
  QSignalSpy answered(window_.get(), &ViewerWindow::commandDone);
  // Without the pad's say-so a click only selects the tile.
  QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() * 3 / 4, tile->height() / 2));
  QTest::qWait(100);
  QCOMPARE(answered.count(), 0);
  const devsim::PtzPosition before = camera_->Ptz();
  window_->ptzPanel()->clickCentresBox()->setChecked(true);
  // Right of the centre, above it: the head pans right and tilts up.
  QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() * 3 / 4, tile->height() / 2 - tile->height() / 8));
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kPictureWaitMs);
  QVERIFY(answered.at(0).at(1).toBool());
  QTRY_VERIFY_WITH_TIMEOUT(camera_->Ptz().pan > before.pan, kPictureWaitMs);
  QVERIFY(camera_->Ptz().tilt < before.tilt);
  window_->ptzPanel()->clickCentresBox()->setChecked(false);
}

void ViewerWindowTest::aTitleChangedInTheSettingsReachesTheDeviceAndTheOverlay() {
  LiveTile* tile = window_->grid()->tile(window_->TileOf(camera_id_));
  QTest::mouseClick(tile, Qt::LeftButton);
  SettingsDialog* dialog = window_->OpenSettings();
  const int change = dialog->commandBox()->findData("change-configuration");
  QVERIFY(change >= 0);
  dialog->commandBox()->setCurrentIndex(change);
  const auto set = [&](const QString& title) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("settings-read"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->answer()->text(), QString("read"), kPictureWaitMs);
    QTreeWidgetItem* title_field = dialog->Field("general/device_title");
    QTreeWidgetItem* category = dialog->Field("masks/category_mask");
    QTreeWidgetItem* items = dialog->Field("masks/general_items");
    QVERIFY(title_field != nullptr && category != nullptr && items != nullptr);
    title_field->setText(1, title);
    category->setText(1, "1");
    items->setText(1, "1");
    QTest::mouseClick(dialog->findChild<QPushButton*>("settings-apply"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->answer()->text().endsWith("…"), kPictureWaitMs);
  };
  set("Gate");
  QCOMPARE(dialog->answer()->text(), QString("the device took the settings"));
  QCOMPARE(camera_->Value("General.DeviceTitle").value_or(""), std::string("Gate"));
  QTRY_VERIFY_WITH_TIMEOUT(tile->OverlayLines().join('|').contains("Gate"), kPictureWaitMs);
  SavePicture(dialog, "viewer_settings");
  // The library's refusal is shown and nothing reaches the device.
  set("Gate&Yard");
  QVERIFY(dialog->answer()->text().startsWith("the device refused"));
  QCOMPARE(camera_->Value("General.DeviceTitle").value_or(""), std::string("Gate"));
  dialog->close();
}

void ViewerWindowTest::aCameraAddedByItsUrlShowsItsPictures() {
  if (!test::ProgramExists("ffmpeg")) QSKIP("the ffmpeg program is not installed");
  const uint16_t port = test::FreeLoopbackPort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
  // The colour bars at 75 %, as the simulator draws them.
  test::ServerProcess server({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                              "smptebars=size=352x288:rate=25", "-c:v", "mjpeg", "-f", "mpjpeg", "-listen", "1", url});
  QVERIFY(test::WaitForListener(port, std::chrono::milliseconds(kPictureWaitMs)));

  host::DeviceLogin login;
  login.url = url;
  window_->book().Add(login);
  window_->ReloadDevices();
  // The row holds the URL's host and port; the viewer's settings the URL.
  const int id = window_->DeviceId("127.0.0.1", port);
  QVERIFY(id != 0);
  bool listed = false;
  for (const BookEntry& entry : window_->book().Entries()) listed = listed || (entry.id == id && entry.login.url == url);
  QVERIFY(listed);

  const int index = window_->grid()->layout() - 1;
  window_->AssignTile(index, id);
  window_->Connect(id);
  QTRY_COMPARE_WITH_TIMEOUT(window_->State(id), DeviceState::kLive, kPictureWaitMs);
  LiveTile* tile = window_->grid()->tile(index);
  QTRY_VERIFY_WITH_TIMEOUT(tile->picture() != nullptr, kPictureWaitMs);
  QCOMPARE(tile->picture()->width, kPictureWidth);
  const QImage shown = tile->grab().toImage();
  QVERIFY2(ColourBarsIn(shown) >= 5, qPrintable(QString("the tile shows %1 colour bars").arg(ColourBarsIn(shown))));
  QVERIFY(tile->status().contains("pic/s"));
  QCOMPARE(window_->deviceList()->findItems(QString::fromStdString(url), Qt::MatchStartsWith).size(), 1);
  SavePicture(window_.get(), "viewer_url_camera");

  window_->Disconnect(id);
  window_->AssignTile(index, 0);
  QVERIFY(window_->book().Remove(id));
  window_->ReloadDevices();
  QVERIFY(!QSettings().contains(QString("stream-cameras/127.0.0.1:%1").arg(port)));  // the URL goes with its row
}

void ViewerWindowTest::aSmallTileGetsScaledPicturesAndFullSizeWhenEnlargedOrSnapshotted() {
  constexpr int kFullWidth = 704;
  constexpr int kFullHeight = 576;
  devsim::SimulatedDevice& recorder = simulator_->AddRecorder({.width = kFullWidth, .height = kFullHeight, .frame_rate = 10});
  host::DeviceLogin login;
  login.address = recorder.address();
  login.port = recorder.port();
  window_->book().Add(login);
  window_->ReloadDevices();
  const int id = window_->DeviceId(recorder.address(), recorder.port());
  QVERIFY(id != 0);
  window_->grid()->SetLayout(16);
  constexpr int kIndex = 15;
  window_->AssignTile(kIndex, id);
  window_->Connect(id);
  LiveTile* tile = window_->grid()->tile(kIndex);
  const auto width = [tile] { return tile->picture() == nullptr ? 0 : tile->picture()->width; };

  // A sixteenth of the window: a quarter or an eighth of the picture covers it.
  QTRY_VERIFY_WITH_TIMEOUT(width() > 0 && width() < kFullWidth, kPictureWaitMs);
  const int denominator = kFullWidth / width();
  QVERIFY2(denominator == 2 || denominator == 4 || denominator == 8, qPrintable(QString("width %1").arg(width())));
  QCOMPARE(tile->picture()->height, kFullHeight / denominator);
  const QSize shown = QSize(kFullWidth, kFullHeight).scaled(tile->size(), Qt::KeepAspectRatio);
  QVERIFY2(width() >= shown.width() && tile->picture()->height >= shown.height(), "the picture covers the tile");
  if (denominator < 8) {
    QVERIFY2(kFullWidth / (2 * denominator) < shown.width() || kFullHeight / (2 * denominator) < shown.height(),
             "the next smaller scale would not cover the tile");
  }
  SavePicture(window_.get(), "viewer_scaled_tile");

  window_->grid()->ToggleEnlarged(kIndex);
  QTRY_COMPARE_WITH_TIMEOUT(width(), kFullWidth, kPictureWaitMs);
  QCOMPARE(tile->picture()->height, kFullHeight);
  window_->grid()->ToggleEnlarged(kIndex);
  QTRY_COMPARE_WITH_TIMEOUT(width(), kFullWidth / denominator, kPictureWaitMs);

  // The snapshot waits for a full-size picture, then the tile is small again.
  QSignalSpy written(window_.get(), &ViewerWindow::snapshotWritten);
  QVERIFY(window_->Snapshot(kIndex).isEmpty());
  QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, kPictureWaitMs);
  QCOMPARE(written[0][0].toInt(), kIndex);
  const QImage snapshot(written[0][1].toString());
  QCOMPARE(snapshot.size(), QSize(kFullWidth, kFullHeight));
  QVERIFY(ColourBarsIn(snapshot) >= 5);
  QTRY_COMPARE_WITH_TIMEOUT(width(), kFullWidth / denominator, kPictureWaitMs);

  window_->Disconnect(id);
  window_->AssignTile(kIndex, 0);
  QVERIFY(window_->book().Remove(id));
  window_->ReloadDevices();
  window_->grid()->SetLayout(4);
}

void ViewerWindowTest::aDeviceDraggedOntoATileShowsThereAndATileDraggedOntoAnotherSwaps() {
  LiveGrid* grid = window_->grid();
  QCOMPARE(grid->layout(), 4);
  const int recorder_tile = window_->TileOf(recorder_id_);
  const int camera_tile = window_->TileOf(camera_id_);
  int free_tile = 0;
  while (free_tile == recorder_tile || free_tile == camera_tile) ++free_tile;
  LiveTile* tile = grid->tile(free_tile);
  QVERIFY(tile->feed() == nullptr);
  // What is neither a device nor a tile is refused, and so is a tile dropped onto itself.
  QMimeData junk;
  junk.setText("camera");
  QVERIFY(!Drop(tile, junk));
  const std::unique_ptr<QMimeData> itself(tile->DragData());
  QVERIFY(!Drop(tile, *itself));

  const std::unique_ptr<QMimeData> camera(DragFromList(*window_->deviceList(), camera_id_, 0));
  QVERIFY(camera != nullptr);
  QVERIFY(Drop(tile, *camera));
  QCOMPARE(window_->TileOf(camera_id_), free_tile);
  QVERIFY(grid->tile(camera_tile)->feed() == nullptr);  // moved, not copied
  QTRY_VERIFY_WITH_TIMEOUT(tile->picture() != nullptr, kPictureWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(ColourBarsIn(tile->grab().toImage()) >= 5, kPictureWaitMs);
  QVERIFY(tile->OverlayLines().value(2).contains("CH1"));
  const QString camera_key = QString("127.0.0.1:%1").arg(camera_->port());
  const QString recorder_key = QString("127.0.0.1:%1").arg(recorder_->port());
  QCOMPARE(RememberedTiles().value(free_tile), camera_key);
  QCOMPARE(RememberedTiles().value(camera_tile), QString());
  SavePicture(window_.get(), "viewer_dropped_device");

  // The camera's tile dropped onto the recorder's: the two change places.
  const std::unique_ptr<QMimeData> dragged(tile->DragData());
  QVERIFY(Drop(grid->tile(recorder_tile), *dragged));
  QCOMPARE(window_->TileOf(camera_id_), recorder_tile);
  QCOMPARE(window_->TileOf(recorder_id_), free_tile);
  QTRY_VERIFY_WITH_TIMEOUT(grid->tile(recorder_tile)->OverlayLines().value(2).contains("CH1"), kPictureWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(tile->OverlayLines().value(2).contains("CAMERA1"), kPictureWaitMs);
  QCOMPARE(RememberedTiles().value(recorder_tile), camera_key);
  QCOMPARE(RememberedTiles().value(free_tile), recorder_key);
  SavePicture(window_.get(), "viewer_swapped_tiles");

  window_->AssignTile(recorder_tile, recorder_id_);
  window_->AssignTile(camera_tile, camera_id_);
  QCOMPARE(window_->TileOf(recorder_id_), recorder_tile);
  QVERIFY(tile->feed() == nullptr);
}

void ViewerWindowTest::twoTilesShowTwoChannelsOfTheRecorder() {
  LiveGrid* grid = window_->grid();
  const int whole = window_->TileOf(recorder_id_);
  const int camera_tile = window_->TileOf(camera_id_);
  QCOMPARE(recorder_->DisplayView(), 0);
  std::vector<int> free_tiles;
  for (int index = 0; index < grid->layout(); ++index) {
    if (index != whole && index != camera_tile) free_tiles.push_back(index);
  }
  QCOMPARE(free_tiles.size(), std::size_t{2});
  // The recorder's channel rows of the device list, dropped onto two tiles.
  for (const int channel : {1, 2}) {
    const std::unique_ptr<QMimeData> row(DragFromList(*window_->deviceList(), recorder_id_, channel));
    QVERIFY(row != nullptr);
    QVERIFY(Drop(grid->tile(free_tiles[static_cast<std::size_t>(channel - 1)]), *row));
  }
  QCOMPARE(window_->TileOf(recorder_id_), whole);  // the whole recorder stays on its tile
  LiveTile* first = grid->tile(free_tiles[0]);
  LiveTile* second = grid->tile(free_tiles[1]);
  // Each with its channel's title from the library's texts of the split output.
  QTRY_VERIFY_WITH_TIMEOUT(first->OverlayLines().value(2) == "CAMERA1" && second->OverlayLines().value(2) == "CAMERA2",
                           kPictureWaitMs);
  QCOMPARE(grid->tile(whole)->OverlayLines().value(2), QString("CAMERA1 | CAMERA2 | CAMERA3 | CAMERA4"));
  // And its channel's quarter of the picture: channel 1 upper left, channel 2 upper right.
  QVERIFY(first->picture() == second->picture());
  const host::Picture& split = *first->picture();
  const QImage output(split.pixels.data(), split.width, split.height, split.width * 4, QImage::Format_RGB32);
  const std::optional<host::Picture> one = first->ShownPicture();
  const std::optional<host::Picture> two = second->ShownPicture();
  QVERIFY(one && two);
  QCOMPARE(QSize(one->width, one->height), QSize(split.width / 2, split.height / 2));
  const auto image = [](const host::Picture& picture) {
    return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGB32);
  };
  QCOMPARE(image(*one), output.copy(0, 0, split.width / 2, split.height / 2));
  QCOMPARE(image(*two), output.copy(split.width / 2, 0, split.width / 2, split.height / 2));
  QVERIFY2(MeanDifference(*one, *two) > 10, "two channels, two pictures");
  for (LiveTile* tile : {first, second}) QVERIFY(ColourBarsIn(tile->grab().toImage()) >= 5);
  const QString key = QString("127.0.0.1:%1").arg(recorder_->port());
  QCOMPARE(RememberedTiles().value(free_tiles[0]), key + "/1");
  QCOMPARE(RememberedTiles().value(free_tiles[1]), key + "/2");
  // A channel's tile, made current, points the PTZ pad at that channel's camera.
  window_->SetCurrentTile(free_tiles[1]);
  QCOMPARE(window_->ptzPanel()->channel(), 2);
  window_->SetCurrentTile(free_tiles[0]);
  QCOMPARE(window_->ptzPanel()->channel(), 1);
  SavePicture(window_.get(), "viewer_recorder_channels");
  // A channel's snapshot is its quarter.
  const QImage snapshot(window_->Snapshot(free_tiles[1]));
  QCOMPARE(snapshot.size(), QSize(split.width / 2, split.height / 2));
  QVERIFY(ColourBarsIn(snapshot) >= 5);

  // The output showing channel 2 alone: its tile shows all of it, channel 1's none.
  QSignalSpy answered(window_.get(), &ViewerWindow::commandDone);
  window_->ShowRecorderChannel(whole, 2);
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kPictureWaitMs);
  QCOMPARE(recorder_->DisplayView(), 2);
  QTRY_VERIFY_WITH_TIMEOUT(second->OverlayLines().value(2) == "CAMERA2" && second->picture() != first->picture(),
                           kPictureWaitMs);
  QVERIFY(first->picture() == nullptr);
  QCOMPARE(second->ShownRegion(), QRect(0, 0, second->picture()->width, second->picture()->height));
  // A channel put onto a tile asks the recorder for its split output again.
  window_->AssignTile(free_tiles[0], recorder_id_, 3);
  QTRY_COMPARE_WITH_TIMEOUT(recorder_->DisplayView(), 0, kPictureWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(first->OverlayLines().value(2) == "CAMERA3" && second->OverlayLines().value(2) == "CAMERA2",
                           kPictureWaitMs);
  QCOMPARE(RememberedTiles().value(free_tiles[0]), key + "/3");

  for (const int index : free_tiles) window_->AssignTile(index, 0);
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, kPictureWaitMs);
}

void ViewerWindowTest::theWindowRemembersItsLayoutAndTiles() {
  QAction* nine = window_->findChild<QAction*>("layout9");
  QVERIFY(nine != nullptr);
  nine->trigger();
  QCOMPARE(window_->grid()->layout(), 9);
  window_->AssignTile(8, camera_id_);
  window_->AssignTile(7, recorder_id_, 2);
  QCOMPARE(window_->TileOf(camera_id_), 8);
  QTRY_VERIFY_WITH_TIMEOUT(window_->grid()->tile(8)->picture() != nullptr, kPictureWaitMs);
  SavePicture(window_.get(), "viewer_nine");
  // The recorder left showing one channel alone.
  QSignalSpy answered(window_.get(), &ViewerWindow::commandDone);
  window_->ShowRecorderChannel(7, 4);
  QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kPictureWaitMs);
  QCOMPARE(recorder_->DisplayView(), 4);
  window_.reset();
  window_ = MakeWindow();
  QCOMPARE(window_->grid()->layout(), 9);
  const int camera = window_->DeviceId(camera_->address(), camera_->port());
  const int recorder = window_->DeviceId(recorder_->address(), recorder_->port());
  QCOMPARE(window_->TileOf(camera), 8);
  window_->Connect(camera);
  window_->Connect(recorder);
  QTRY_VERIFY_WITH_TIMEOUT(window_->grid()->tile(8)->picture() != nullptr, kPictureWaitMs);
  // The recorder's channel tile comes back as its channel, and the recorder
  // is asked for the split output that the tile takes its quarter of.
  QTRY_COMPARE_WITH_TIMEOUT(recorder_->DisplayView(), 0, kPictureWaitMs);
  LiveTile* channel = window_->grid()->tile(7);
  QTRY_COMPARE_WITH_TIMEOUT(channel->OverlayLines().value(2), QString("CAMERA2"), kPictureWaitMs);
  QCOMPARE(channel->channel(), 2);
  window_->AssignTile(7, 0);
  window_->Disconnect(recorder);
}

// The peak of the 16-bit samples in the last bytes of file.
int PeakOfTail(const QString& file, qint64 bytes) {
  std::ifstream in(file.toStdString(), std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (size < bytes) return -1;
  in.seekg(size - (bytes & ~qint64{1}));
  std::vector<char> data(static_cast<std::size_t>(bytes & ~qint64{1}));
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  int peak = 0;
  for (std::size_t at = 0; at + 1 < data.size(); at += 2) {
    int16_t sample = 0;
    std::memcpy(&sample, data.data() + at, sizeof sample);
    peak = std::max(peak, std::abs(int{sample}));
  }
  return peak;
}

void ViewerWindowTest::theVolumeSetsTheLevelTheSoundOutputReceives() {
  // The sound output is a file of every sample it receives (ALSA's file device).
  const QString sound = folder_.filePath("sound.raw");
  window_.reset();  // the library's player opens its output anew
  qputenv("DVR_AUDIO_DEVICE", QString("file:FILE=%1,FORMAT=raw").arg(sound).toUtf8());
  window_ = MakeWindow();
  const int camera = window_->DeviceId(camera_->address(), camera_->port());
  window_->Connect(camera);
  QTRY_COMPARE_WITH_TIMEOUT(window_->State(camera), DeviceState::kLive, kPictureWaitMs);
  const int index = window_->TileOf(camera);
  LiveTile* tile = window_->grid()->tile(index);
  QVERIFY(tile->soundButton()->isChecked());  // the login took the sound
  constexpr qint64 kSecond = 8000 * 2;         // 16-bit mono at 8000 samples a second
  const auto peak = [&](int percent) {
    tile->volumeSlider()->setValue(percent);
    // What the player queued before plays out first: a second of sound
    // later, the last quarter second is at the new volume.
    const qint64 mark = QFileInfo(sound).size();
    if (!QTest::qWaitFor([&] { return QFileInfo(sound).size() >= mark + kSecond; }, kPictureWaitMs)) return -1;
    return PeakOfTail(sound, kSecond / 4);
  };
  const int full = peak(100);
  const int half = peak(50);
  const int none = peak(0);
  qInfo("sound peaks at 100, 50 and 0 %%: %d, %d, %d", full, half, none);
  QVERIFY2(full > 6000, qPrintable(QString("peak at 100 %: %1").arg(full)));  // the simulator's tone peaks at 8000
  QVERIFY2(half * 10 > full * 4 && half * 10 < full * 6, qPrintable(QString("peak at 50 %: %1 of %2").arg(half).arg(full)));
  QCOMPARE(none, 0);
  QCOMPARE(window_->Volume(index), 0);
  QVERIFY(tile->status().contains("sound 0 %"));
  SavePicture(window_.get(), "viewer_volume");

  // One device is heard at a time. The recorder connected takes the sound
  // (its login makes it the library's audio slot), and the camera's is
  // switched off on the device (video only); the camera switched on again
  // takes it back from the recorder.
  const auto video_only = [](const devsim::SimulatedDevice& device) {
    const nlohmann::json log = nlohmann::json::parse(device.LogJson());
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const nlohmann::json& entry) {
      return entry.value("uri", std::string()).find("/kmx/display?mode=2") != std::string::npos;
    }));
  };
  const int camera_video_only = video_only(*camera_);
  const int recorder = window_->DeviceId(recorder_->address(), recorder_->port());
  window_->Connect(recorder);
  QTRY_COMPARE_WITH_TIMEOUT(window_->State(recorder), DeviceState::kLive, kPictureWaitMs);
  const int recorder_tile = window_->TileOf(recorder);
  QVERIFY(window_->Sound(recorder_tile));
  QVERIFY(window_->grid()->tile(recorder_tile)->soundButton()->isChecked());
  QVERIFY(!window_->Sound(index) && !tile->soundButton()->isChecked());
  QTRY_VERIFY_WITH_TIMEOUT(video_only(*camera_) > camera_video_only, kPictureWaitMs);
  const int recorder_video_only = video_only(*recorder_);
  tile->soundButton()->click();
  QVERIFY(window_->Sound(index) && tile->soundButton()->isChecked());
  QVERIFY(!window_->Sound(recorder_tile));
  QTRY_VERIFY_WITH_TIMEOUT(video_only(*recorder_) > recorder_video_only, kPictureWaitMs);
  QCOMPARE(window_->Volume(index), 0);  // the camera keeps its own volume
  tile->soundButton()->click();
  QVERIFY(!window_->Sound(index) && !tile->soundButton()->isChecked());
  QVERIFY(tile->status().contains("sound off"));
}

}  // namespace dvr::viewer

int main(int argc, char** argv) {
  return dvr::viewer::RunOffscreenTest<dvr::viewer::ViewerWindowTest>("dvrviewer-test", argc, argv);
}

#include "viewer_window_test.moc"
