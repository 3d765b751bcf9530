/*
 * Ties the address book, the live connections and the tile grid into one main window. devices_
 * holds a record per address book row, while tile_keys_ and tile_channels_ say what each tile
 * shows, and RefreshTile derives the tile from them. Logins and logouts run on workers_, queued
 * device commands one at a time on device_commands_, and results return as queued calls, so the
 * map and the widgets stay with the window thread. A connection runs from Connect to OnConnected,
 * which makes its feed, and on to OnPicture; Disconnect detaches the tiles before a worker logs
 * out.
 */
#include "reference/viewer/viewer_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "config_commands.h"
#include "reference/host/config_catalogue.h"
#include "reference/host/config_types.h"
#include "reference/host/exit_codes.h"
#include "reference/host/ptz_moves.h"
#include "reference/host/snapshot_png.h"
#include "reference/viewer/device_dialog.h"
#include "streamdesk.h"

namespace dvr::viewer {

namespace {

constexpr int kStatusIntervalMs = 1000;
// The number of logins and logouts that run at once; further ones from ConnectAll wait in the
// pool's queue.
constexpr int kWorkers = 4;
constexpr int kEventLogHeight = 150;
constexpr int kSplitViewKey = 18;
// The device_type by which OnConnected recognises a recorder whose one picture holds several
// channels. It decides whether channel rows and channel menu entries are offered.
constexpr uint16_t kSplitRecorderType = 31;
constexpr unsigned kFullVolume = 0xFFFF;
constexpr int kPercent = 100;
// Saved layouts are found under these two names, so renaming one drops what users have stored.
const char kLayoutSetting[] = "grid/layout";
const char kTilesSetting[] = "grid/tiles";

// The switch has no default, so a compiler can point out a state added without a name here.
QString StateName(DeviceState state) {
  switch (state) {
    case DeviceState::kOff: return QObject::tr("off");
    case DeviceState::kConnecting: return QObject::tr("connecting");
    case DeviceState::kLive: return QObject::tr("live");
    case DeviceState::kBroken: return QObject::tr("break");
    case DeviceState::kFailed: return QObject::tr("failed");
  }
  return {};
}

// A tile's setting: "address:port", or "address:port/channel" for a recorder channel.
QString TileSetting(const QString& key, int channel) {
  // Key "rec:8000" with channel 3 gives "rec:8000/3", and with channel 0 just "rec:8000". An empty
  // tile gives an empty string. RestoreSettings takes this form apart again.
  return channel == 0 || key.isEmpty() ? key : QString("%1/%2").arg(key).arg(channel);
}

}  // namespace

// Members are initialised in the order the class declares them, so database_ has to be declared
// before book_, and both before event_log_, which is built from them. An exception from here
// leaves the constructor and is reported by main.
ViewerWindow::ViewerWindow(const ViewerOptions& options, QWidget* parent)
    : QMainWindow(parent),
      options_(options),
      database_(std::make_unique<host::DatabaseSession>(options.library_folder, options.database)),
      book_(std::make_unique<AddressBook>(*database_)),
      host_window_(new ViewerHostWindow(this)),
      grid_(new LiveGrid),
      device_list_(new DeviceList),
      ptz_panel_(new PtzPanel),
      event_log_(new EventLog(*database_, *book_)) {
  // The live session shares the database's loaded module and posts its messages to host_window_,
  // so both must exist before it is made.
  host::LiveSessionOptions live_options;
  live_options.library_folder = options.library_folder;
  live_options.keepbook_module = database_->module();
  live_options.window = host_window_->window();
  live_options.recording_folder = options.recording_folder;
  live_ = std::make_unique<host::LiveSession>(loop_, live_options);
  workers_.setMaxThreadCount(kWorkers);
  // A single thread runs the commands in the order they were queued, so a PTZ stop cannot overtake
  // its move and a preset list is read after the store before it.
  device_commands_.setMaxThreadCount(1);
  connect(host_window_, &ViewerHostWindow::posted, this, &ViewerWindow::OnPosted);
  setWindowTitle(tr("dvrviewer"));

  auto* panel = new QWidget;
  auto* panel_layout = new QVBoxLayout(panel);
  panel_layout->setContentsMargins(2, 2, 2, 2);
  panel_layout->addWidget(device_list_);
  auto* buttons = new QHBoxLayout;
  const auto button = [&](const QString& text, auto slot) {
    auto* push = new QPushButton(text);
    connect(push, &QPushButton::clicked, this, slot);
    buttons->addWidget(push);
  };
  button(tr("Add"), [this] { AddDevice(); });
  button(tr("Edit"), [this] { EditDevice(); });
  button(tr("Remove"), [this] { RemoveDevice(); });
  panel_layout->addLayout(buttons);
  auto* connection_buttons = new QHBoxLayout;
  auto* connect_button = new QPushButton(tr("Connect"));
  auto* disconnect_button = new QPushButton(tr("Disconnect"));
  connect(connect_button, &QPushButton::clicked, this, [this] { Connect(SelectedDevice()); });
  connect(disconnect_button, &QPushButton::clicked, this, [this] { Disconnect(SelectedDevice()); });
  // A double click on a channel row connects the whole recorder, since channel rows carry their
  // device's id.
  connect(device_list_, &QListWidget::itemDoubleClicked, this, [this] { Connect(SelectedDevice()); });
  connection_buttons->addWidget(connect_button);
  connection_buttons->addWidget(disconnect_button);
  panel_layout->addLayout(connection_buttons);

  auto* side = new QSplitter(Qt::Vertical);
  side->addWidget(panel);
  side->addWidget(ptz_panel_);
  auto* splitter = new QSplitter;
  splitter->addWidget(side);
  splitter->addWidget(grid_);
  // Gives the grid, the second widget, the extra width when the window grows.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 800});
  setCentralWidget(splitter);
  auto* log_dock = new QDockWidget(tr("Event log"), this);
  log_dock->setObjectName("event-log");
  log_dock->setWidget(event_log_);
  addDockWidget(Qt::BottomDockWidgetArea, log_dock);
  resizeDocks({log_dock}, {kEventLogHeight}, Qt::Vertical);

  QToolBar* toolbar = addToolBar(tr("Layout"));
  toolbar->setObjectName("layout");
  auto* layouts = new QActionGroup(this);
  for (const int tiles : kLayouts) {
    QAction* action = toolbar->addAction(tr("%1 tiles").arg(tiles), this, [this, tiles] {
      grid_->SetLayout(tiles);
      SaveSettings();
    });
    // main looks the action up by this name for --layout, and the end of this constructor does so
    // to check the restored one.
    action->setObjectName(QString("layout%1").arg(tiles));
    action->setCheckable(true);
    layouts->addAction(action);
  }
  toolbar->addSeparator();
  toolbar->addAction(tr("Settings…"), this, [this] { OpenSettings(); })->setObjectName("settings");
  toolbar->addAction(tr("Playback…"), this, [this] { OpenPlayback(); })->setObjectName("playback");
  toolbar->addAction(tr("On a device…"), this, [this] { OpenDeviceRecordings(); })->setObjectName("device-recordings");
  toolbar->addAction(tr("Damaged…"), this, [this] { OpenFileRepair(); })->setObjectName("file-repair");
  // Every tile is wired once, including those the current layout hides, so changing the layout
  // needs no new connections.
  for (int index = 0; index < kTileCount; ++index) {
    connect(grid_->tile(index), &LiveTile::menuRequested, this, &ViewerWindow::ShowTileMenu);
    connect(grid_->tile(index), &LiveTile::selected, this, &ViewerWindow::SetCurrentTile);
    connect(grid_->tile(index), &LiveTile::pictureClicked, this, &ViewerWindow::CentreOn);
    connect(grid_->tile(index), &LiveTile::scaleWanted, this, [this](int tile) { ScaleTile(tile); });
    connect(grid_->tile(index), &LiveTile::soundToggled, this, &ViewerWindow::SetSound);
    connect(grid_->tile(index), &LiveTile::volumeChanged, this, &ViewerWindow::SetVolume);
    connect(grid_->tile(index), &LiveTile::sourceDropped, this,
            [this](int tile, const TileSource& source) { AssignTile(tile, source.device, source.channel); });
    connect(grid_->tile(index), &LiveTile::tileDropped, this, &ViewerWindow::SwapTiles);
  }
  connect(&status_timer_, &QTimer::timeout, this, &ViewerWindow::MeasureRates);
  status_timer_.start(kStatusIntervalMs);

  ConnectPtzPanel();
  // The devices are read before the tiles are restored, so each restored key can find its device
  // when RefreshTile looks for it.
  ReloadDevices();
  RestoreSettings();
  // setChecked does not emit triggered, so marking the restored layout neither sets nor saves it
  // again.
  if (QAction* checked = toolbar->findChild<QAction*>(QString("layout%1").arg(grid_->layout()))) checked->setChecked(true);
  resize(1280, 900);
}

// Takes things down in the order of their use: first the windows on the playback session, then the
// running work, the tiles' feeds, the sessions and last the feeds themselves.
ViewerWindow::~ViewerWindow() {
  // The playback window and the panels use the message loop and the playback
  // session, which go after them.
  delete playback_window_;
  delete device_recordings_;
  delete file_repair_;
  status_timer_.stop();
  // Queued work captures this and uses live_, so both pools must run empty before live_ goes. A
  // login that finishes here no longer reaches OnConnected and is ended together with live_.
  workers_.waitForDone();
  device_commands_.waitForDone();
  // The tiles hold plain pointers to feeds owned by devices_, so they let go before the feeds are
  // freed.
  for (int index = 0; index < kTileCount; ++index) grid_->tile(index)->SetFeed(nullptr);
  playback_.reset();
  live_.reset();  // every connection logged out: no callback uses a feed any more
  devices_.clear();
}

// Made on first use, and may throw HostError, which the callers in this file that open windows
// catch. After a throw playback_ is still empty, so the next call tries again.
host::PlaybackSession& ViewerWindow::playback() {
  if (!playback_) playback_ = std::make_unique<host::PlaybackSession>(loop_, options_.library_folder, database_->module());
  return *playback_;
}

// The panel is built once and then reused, but its device list is handed over afresh on every
// call, since connections may have changed. Returns null when the playback session cannot be made.
DeviceRecordingsPanel* ViewerWindow::OpenDeviceRecordings() {
  if (device_recordings_ == nullptr) {
    DeviceRecordingsContext context;
    try {
      // Asked for first, so that a failure returns before the panel is created and the next call
      // can try again.
      context.playback = &playback();
    } catch (const host::HostError& error) {
      statusBar()->showMessage(QString::fromStdString(error.what()));
      return nullptr;
    }
    context.loop = &loop_;
    context.streamdesk = &live_->api();
    context.database = database_.get();
    context.folder = QString::fromStdString(options_.recording_folder);
    device_recordings_ = new DeviceRecordingsPanel(context, this);
    // What the device holds goes onto an open playback window's timeline,
    // and a finished download joins its recordings.
    connect(device_recordings_, &DeviceRecordingsPanel::recordingsFound, this, [this] { ShowDeviceSpans(); });
    connect(device_recordings_, &DeviceRecordingsPanel::filesDownloaded, this, [this] {
      if (playback_window_ != nullptr) playback_window_->Reload();
    });
  }
  std::vector<RecordingsDevice> devices;
  // Slot 0 stands for a device that is not live. One whose connection is broken is passed as 0
  // too, although it still has a monitor.
  for (const auto& [id, device] : devices_) {
    devices.push_back({QString::fromStdString(device.entry.login.Device()), device.entry.login,
                       device.state == DeviceState::kLive && device.monitor != nullptr ? device.monitor->slot() : 0});
  }
  device_recordings_->SetDevices(devices);
  device_recordings_->show();
  device_recordings_->raise();
  return device_recordings_;
}

FileRepairPanel* ViewerWindow::OpenFileRepair() {
  if (file_repair_ == nullptr) {
    try {
      file_repair_ = new FileRepairPanel(loop_, playback(), *database_, this);
    } catch (const host::HostError& error) {
      statusBar()->showMessage(QString::fromStdString(error.what()));
      return nullptr;
    }
  }
  // Run for a reused panel as well, so reopening it shows the present state.
  file_repair_->Refresh();
  file_repair_->show();
  file_repair_->raise();
  return file_repair_;
}

// Identifies a device by address and port, for example "rec:8000". Tiles and reloads match on this
// and not on the row id, which can change when the address book is rewritten.
QString ViewerWindow::Key(const host::DeviceLogin& login) {
  return QString("%1:%2").arg(QString::fromStdString(login.address)).arg(login.port);
}

// The pointer is good until ReloadDevices replaces the map. Work that returns later therefore
// carries the id and calls Find again.
ViewerWindow::Device* ViewerWindow::Find(int id) {
  const auto found = devices_.find(id);
  return found == devices_.end() ? nullptr : &found->second;
}

const ViewerWindow::Device* ViewerWindow::Find(int id) const {
  const auto found = devices_.find(id);
  return found == devices_.end() ? nullptr : &found->second;
}

ViewerWindow::Device* ViewerWindow::DeviceOn(int index) {
  // Casting the const away is allowed because this overload is called on a window that is not
  // const.
  return const_cast<Device*>(std::as_const(*this).DeviceOn(index));
}

// Returns null for an index outside the grid, for an empty tile and for a tile whose key is no
// longer in the address book. Callers rely on this, as current_tile_ is not range-checked when it
// is set.
const ViewerWindow::Device* ViewerWindow::DeviceOn(int index) const {
  if (index < 0 || index >= kTileCount) return nullptr;
  const QString& key = tile_keys_[static_cast<std::size_t>(index)];
  for (const auto& [id, device] : devices_) {
    if (!key.isEmpty() && Key(device.entry.login) == key) return &device;
  }
  return nullptr;
}

// Disconnect clears the monitor at once, so a message that arrives late for that slot finds no
// device and is dropped.
ViewerWindow::Device* ViewerWindow::FindSlot(uintptr_t slot) {
  for (auto& [id, device] : devices_) {
    if (device.monitor != nullptr && static_cast<uintptr_t>(device.monitor->slot()) == slot) return &device;
  }
  return nullptr;
}

// Returns 0 when no device matches. SelectedDevice uses 0 in the same sense, and AssignTile
// empties a tile when given it.
int ViewerWindow::DeviceId(const std::string& address, uint16_t port) const {
  for (const auto& [id, device] : devices_) {
    if (device.entry.login.address == address && device.entry.login.port == port) return id;
  }
  return 0;
}

DeviceState ViewerWindow::State(int id) const {
  const Device* device = Find(id);
  return device == nullptr ? DeviceState::kOff : device->state;
}

int ViewerWindow::Relogins(int id) const {
  const Device* device = Find(id);
  return device == nullptr || device->monitor == nullptr ? 0 : device->monitor->relogins();
}

// Gives the first tile that shows the device, whatever the channel, or -1. A recorder may be on
// several tiles, and tiles hidden by the layout count too.
int ViewerWindow::TileOf(int id) const {
  const Device* device = Find(id);
  if (device == nullptr) return -1;
  const QString key = Key(device->entry.login);
  for (int index = 0; index < kTileCount; ++index) {
    if (tile_keys_[static_cast<std::size_t>(index)] == key) return index;
  }
  return -1;
}

// Rebuilds devices_ from the address book and carries connections over by Key. An entry whose
// address or port has changed matches no old record, so its old connection is logged out below. A
// device that was off starts again from a fresh record.
void ViewerWindow::ReloadDevices() {
  std::map<int, Device> kept;
  for (BookEntry& entry : book_->Entries()) {
    Device device;
    // A device still connected keeps its connection under its new row.
    for (auto& [id, old] : devices_) {
      if (Key(old.entry.login) == Key(entry.login) && old.state != DeviceState::kOff) {
        device = std::move(old);
        // Marks the old record as taken, so the loop below does not log out a connection that has
        // moved to the new map.
        old.state = DeviceState::kOff;
      }
    }
    // Set after the move, so that the book's present data replaces the entry that came with the
    // old record.
    device.entry = std::move(entry);
    kept[device.entry.id] = std::move(device);
  }
  for (auto& [id, old] : devices_) {
    // Off covers records carried over as well as those not connected. A failed login left no
    // connection to end.
    if (old.state == DeviceState::kOff || old.state == DeviceState::kFailed) continue;
    // Removed while connected: logged out off the window thread.
    for (int index = 0; index < kTileCount; ++index) {
      // Empty tiles and records without a feed both hold null, so the second test keeps them from
      // matching.
      if (grid_->tile(index)->feed() == old.feed.get() && old.feed) grid_->tile(index)->SetFeed(nullptr);
    }
    // A device removed during its login has no monitor yet. OnConnected will not find its id and
    // logs it out then.
    if (old.monitor != nullptr) {
      // The worker owns the feed until Disconnect has returned, because callbacks may use it up to
      // that point.
      workers_.start([this, slot = old.monitor->slot(), feed = std::move(old.feed)] { live_->Disconnect(slot); });
    }
  }
  devices_ = std::move(kept);
  event_log_->Refresh();
  RefreshStatus();
  for (int index = 0; index < kTileCount; ++index) RefreshTile(index);
}

// Starts a login from the off or failed state. A broken connection is left alone, since a relogin
// message can still bring it back to live. An unknown id, such as the 0 of an empty selection,
// does nothing.
void ViewerWindow::Connect(int id) {
  Device* device = Find(id);
  if (device == nullptr || device->state == DeviceState::kConnecting || device->state == DeviceState::kLive ||
      device->state == DeviceState::kBroken) {
    return;
  }
  // Set before the worker starts, so a second click is turned away above and OnConnected can tell
  // that the login is still wanted.
  device->state = DeviceState::kConnecting;
  device->error.clear();
  // A device on no tile gets the first empty one of the visible layout. With none empty it
  // connects all the same and can be put on a tile later.
  if (TileOf(id) < 0) {
    for (int index = 0; index < grid_->layout(); ++index) {
      if (tile_keys_[static_cast<std::size_t>(index)].isEmpty()) {
        AssignTile(index, id);
        break;
      }
    }
  }
  RefreshStatus();
  // The login is copied, because the worker must not read devices_. The result goes back with the
  // id, as the record may have been replaced meanwhile.
  workers_.start([this, id, login = device->entry.login] {
    try {
      host::ConnectionMonitor* monitor = &live_->Connect(login);
      QMetaObject::invokeMethod(this, [this, id, monitor] { OnConnected(id, monitor); }, Qt::QueuedConnection);
    } catch (const host::HostError& error) {
      const QString text = QString::fromUtf8(error.what());
      QMetaObject::invokeMethod(this, [this, id, text] { OnConnectFailed(id, text); }, Qt::QueuedConnection);
    }
  });
}

void ViewerWindow::ConnectAll() {
  // Connect skips those already connected and changes records without adding or removing any, so
  // the loop over the map stays valid.
  for (const auto& [id, device] : devices_) Connect(id);
}

void ViewerWindow::OnConnected(int id, host::ConnectionMonitor* monitor) {
  Device* device = Find(id);
  if (device == nullptr || device->state != DeviceState::kConnecting) {
    // Removed or disconnected while logging in.
    workers_.start([this, slot = monitor->slot()] { live_->Disconnect(slot); });
    return;
  }
  device->monitor = monitor;
  // The feed's wake-up is turned into a queued call, so pictures are taken and shown on the window
  // thread, whichever thread delivers them.
  device->feed = std::make_shared<LiveFeed>(*monitor, [this, id] {
    QMetaObject::invokeMethod(this, [this, id] { OnPicture(id); }, Qt::QueuedConnection);
  });
  device->state = DeviceState::kLive;
  const auto slot = static_cast<unsigned char>(monitor->slot());
  const LoginParams* params = live_->api().GetLoginParams(slot);
  // Login parameters may be absent; the device then counts as an ordinary one.
  device->feed->split_recorder = params != nullptr && params->device_type == kSplitRecorderType;
  const DvrFrameCallbackPair pair = device->feed->CallbackPair();
  // Started after the feed is complete, as the callbacks in the pair may begin to use it from here
  // on.
  live_->api().StartRun(slot, &pair, nullptr);
  device->rate = 0;
  monitor->PictureRate();
  // The login took the sound, and set the player to full volume.
  HearOnly(device);
  // Channel tiles crop the split output, which the recorder may not be
  // showing (another program, or this one before, switched it).
  for (int index = 0; device->feed->split_recorder && index < kTileCount; ++index) {
    if (DeviceOn(index) != device || tile_channels_[static_cast<std::size_t>(index)] == 0) continue;
    const int current = current_tile_;
    ShowRecorderChannel(index, 0);
    SetCurrentTile(current);
    break;
  }
  event_log_->Refresh();
  RefreshTilesOf(*device);
  RefreshStatus();
  RefreshPtzPad();
}

void ViewerWindow::OnConnectFailed(int id, const QString& error) {
  Device* device = Find(id);
  if (device == nullptr) return;
  // From this state Connect accepts another try. The error text stays in the list and on the tiles
  // until then.
  device->state = DeviceState::kFailed;
  device->error = error;
  statusBar()->showMessage(error);
  event_log_->Refresh();
  RefreshTilesOf(*device);
  RefreshStatus();
}

// Ends a connection, or gives up a login under way. The record changes at once, while the logout
// itself runs on a worker.
void ViewerWindow::Disconnect(int id) {
  Device* device = Find(id);
  if (device == nullptr) return;
  if (device->state == DeviceState::kConnecting) {
    device->state = DeviceState::kOff;  // OnConnected logs it out when the login returns
  } else if (device->monitor != nullptr) {
    // The tiles drop their pointers before the feed moves to the worker, which frees it at a time
    // the window does not control.
    for (int index = 0; index < kTileCount; ++index) {
      if (grid_->tile(index)->feed() == device->feed.get()) grid_->tile(index)->SetFeed(nullptr);
    }
    // The feed goes with the worker: freed only once Logout has returned.
    workers_.start([this, slot = device->monitor->slot(), feed = std::move(device->feed)] {
      live_->Disconnect(slot);
      QMetaObject::invokeMethod(this, [this] { event_log_->Refresh(); }, Qt::QueuedConnection);
    });
    // From here the rest of the window treats the device as disconnected, although the logout may
    // still be running.
    device->monitor = nullptr;
    device->state = DeviceState::kOff;
  }
  RefreshTilesOf(*device);
  RefreshStatus();
  RefreshPtzPad();
}

// Follows breaks and relogins reported by the library; wparam holds the slot. The feed and its
// tiles are left in place during a break, so pictures can go on after the relogin.
void ViewerWindow::OnPosted(quint32 message, quintptr wparam, qintptr) {
  Device* device = FindSlot(wparam);
  if (device == nullptr) return;
  if (message == STREAMDESK_MSG_CONNECTION_BROKEN) {
    // The monitor cannot be null here, because FindSlot matches only devices that have one.
    device->monitor->OnBreak();
    device->state = DeviceState::kBroken;
  } else if (message == STREAMDESK_MSG_RELOGIN_DONE) {
    device->monitor->OnRelogin();
    device->state = DeviceState::kLive;
  } else {
    return;
  }
  event_log_->Refresh();
  RefreshStatus();
}

// Runs from a queued call, so the device may have been disconnected or removed since the picture
// arrived; nothing is shown then.
void ViewerWindow::OnPicture(int id) {
  Device* device = Find(id);
  // Taken even when no tile shows it, so that the next picture wakes again.
  if (device == nullptr || !device->feed || !device->feed->TakeNewest()) return;
  ShowNewest(*device->feed);
}

// Compares addresses, so the argument must be the record inside devices_ and not a copy of it.
void ViewerWindow::RefreshTilesOf(const Device& device) {
  for (int index = 0; index < kTileCount; ++index) {
    if (DeviceOn(index) == &device) RefreshTile(index);
  }
}

// Passes the newest picture to each tile on the feed; a recorder's channel tiles share one.
void ViewerWindow::ShowNewest(const LiveFeed& feed) {
  for (int index = 0; index < kTileCount; ++index) {
    LiveTile* tile = grid_->tile(index);
    if (tile->feed() != &feed) continue;
    tile->ShowNewest();
    // Finishes a snapshot that Snapshot put off. The mark is cleared first, so one request writes
    // one file.
    if (tile->snapshotWaiting() && tile->PictureIsFullSize()) {
      tile->SetSnapshotWaiting(false);
      WriteSnapshot(index);
    }
  }
}

// With a connection the text reads like "name · 25.0 pic/s · sound 80 % · live · relogins 0".
// Without one it is the state, followed by the last login error if there is one.
QString ViewerWindow::StatusText(const Device& device) const {
  QString text = StateName(device.state);
  if (device.monitor != nullptr) {
    text = QString("%1 · %2 pic/s · sound %3 · %4 · relogins %5%6")
               .arg(QString::fromStdString(device.monitor->Name()))
               .arg(device.rate, 0, 'f', 1)
               .arg(device.sound && live_->api().bHasAudio(static_cast<unsigned char>(device.monitor->slot())) == 1
                        ? tr("%1 %").arg(device.volume)
                        : tr("off"))
               .arg(StateName(device.state))
               .arg(device.monitor->relogins())
               .arg(device.recording ? tr(" · rec") : QString());
  } else if (!device.error.isEmpty()) {
    text += ": " + device.error;
  }
  return text;
}

// Runs once per timer period and stores the rate, so status refreshes between two periods repeat
// the stored value and do not measure again.
void ViewerWindow::MeasureRates() {
  for (auto& [id, device] : devices_) {
    if (device.monitor != nullptr) device.rate = device.monitor->PictureRate();
  }
  RefreshStatus();
}

void ViewerWindow::RefreshStatus() {
  // Read before the list is cleared, which loses the current item. The selection is put back by
  // id, so a selected channel row returns as its device's row.
  const int selected = SelectedDevice();
  device_list_->clear();
  for (const auto& [id, device] : devices_) {
    const QString status = StatusText(device);
    auto* item = new QListWidgetItem(QString::fromStdString(device.entry.login.Device()) + "  " + status, device_list_);
    item->setData(kDeviceRole, id);
    item->setData(kChannelRole, 0);
    if (id == selected) device_list_->setCurrentItem(item);
    // A split recorder's channels, each to be dragged onto a tile of its own.
    for (int channel = 1; device.feed && device.feed->split_recorder && channel <= kSplitRecorderChannels; ++channel) {
      auto* row = new QListWidgetItem("    " + tr("channel %1").arg(channel), device_list_);
      row->setData(kDeviceRole, id);
      row->setData(kChannelRole, channel);
    }
    // The same text goes to every tile of the device, so list and grid agree.
    for (int index = 0; index < kTileCount; ++index) {
      if (DeviceOn(index) != &device) continue;
      grid_->tile(index)->SetStatus(status);
      grid_->tile(index)->SetSound(device.sound && device.monitor != nullptr, device.volume);
    }
  }
  // Emitted once the list and the tiles have both been updated.
  emit statusShown();
}

// Brings one tile in line with its key and channel. Whatever changes those, or the feed or state
// behind them, calls this afterwards.
void ViewerWindow::RefreshTile(int index) {
  LiveTile* tile = grid_->tile(index);
  const QString& key = tile_keys_[static_cast<std::size_t>(index)];
  const int channel = tile_channels_[static_cast<std::size_t>(index)];
  const QString name = channel == 0 ? key : key + " " + tr("channel %1").arg(channel);
  const Device* shown = DeviceOn(index);
  // An assigned tile whose device is missing keeps its key and says so in the caption; if the
  // device returns to the book, the next reload shows it again.
  if (shown == nullptr) {
    tile->SetFeed(nullptr);
    tile->SetCaption(key.isEmpty() ? QString() : name + "\n" + tr("not in the address book"));
    tile->SetStatus({});
    return;
  }
  // The feed is set only when it or the channel differs, so a routine refresh does not attach it
  // anew.
  if (tile->feed() != shown->feed.get() || tile->channel() != channel) tile->SetFeed(shown->feed.get(), channel);
  tile->SetCaption(name + "\n" + StateName(shown->state) + (shown->error.isEmpty() ? "" : "\n" + shown->error));
  tile->SetStatus(StatusText(*shown));
  tile->SetSound(shown->sound && shown->monitor != nullptr, shown->volume);
}

// Puts a device, or one channel of a recorder, on a tile; an unknown id such as 0 empties the
// tile. The choice is saved at once.
void ViewerWindow::AssignTile(int index, int id, int channel) {
  if (index < 0 || index >= kTileCount || channel < 0) return;
  const Device* device = Find(id);
  const QString key = device == nullptr ? QString() : Key(device->entry.login);
  if (key.isEmpty()) channel = 0;
  // A device and channel pair stands on one tile at a time. Moving channel 2 from tile 5 to tile 0
  // empties tile 5, while a tile with channel 3 of the same recorder stays as it is.
  for (int other = 0; other < kTileCount; ++other) {
    const auto at = static_cast<std::size_t>(other);
    if (other != index && !key.isEmpty() && tile_keys_[at] == key && tile_channels_[at] == channel) {
      tile_keys_[at].clear();
      tile_channels_[at] = 0;
      RefreshTile(other);
    }
  }
  tile_keys_[static_cast<std::size_t>(index)] = key;
  tile_channels_[static_cast<std::size_t>(index)] = channel;
  RefreshTile(index);
  SaveSettings();
  // A channel tile is cut out of the split picture, so a recorder last switched to a single
  // channel is sent back to the split view.
  if (channel > 0 && device != nullptr && device->feed && device->feed->split_recorder &&
      device->feed->recorder_view != 0) {
    ShowRecorderChannel(index, 0);
  }
  RefreshPtzPad();
}

// Exchanges key and channel together, so that dropping onto an empty tile moves the content and
// empties the source. The target becomes current, which keeps the PTZ pad with the dragged
// picture.
void ViewerWindow::SwapTiles(int from, int to) {
  if (from < 0 || from >= kTileCount || to < 0 || to >= kTileCount || from == to) return;
  std::swap(tile_keys_[static_cast<std::size_t>(from)], tile_keys_[static_cast<std::size_t>(to)]);
  std::swap(tile_channels_[static_cast<std::size_t>(from)], tile_channels_[static_cast<std::size_t>(to)]);
  RefreshTile(from);
  RefreshTile(to);
  SaveSettings();
  SetCurrentTile(to);
}

void ViewerWindow::ScaleTile(int index) {
  const Device* device = DeviceOn(index);
  if (device == nullptr || device->monitor == nullptr) return;
  // The tiles of a connection share its pictures, so one scale must serve them all. The smallest
  // denominator means the largest picture: wishes of 4 and 2 give 2. Zero means that no tile has
  // been counted yet.
  int denominator = 0;  // the largest picture any tile of the connection wants
  for (int other = 0; other < kTileCount; ++other) {
    const LiveTile* tile = grid_->tile(other);
    if (tile->feed() != nullptr && tile->feed() == device->feed.get()) {
      denominator = denominator == 0 ? tile->WantedScale() : std::min(denominator, tile->WantedScale());
    }
  }
  if (denominator != 0) live_->SetPictureScale(device->monitor->slot(), denominator);
}

// Returns an empty string when there is no picture and also when the snapshot is put off. In the
// second case ShowNewest writes it later, and snapshotWritten gives the path.
QString ViewerWindow::Snapshot(int index) {
  LiveTile* tile = grid_->tile(index);
  if (tile->picture() == nullptr) return {};
  if (!tile->PictureIsFullSize()) {
    tile->SetSnapshotWaiting(true);
    statusBar()->showMessage(tr("snapshot: waiting for a full-size picture"));
    return {};
  }
  return WriteSnapshot(index);
}

QString ViewerWindow::WriteSnapshot(int index) {
  const std::optional<host::Picture> picture = grid_->tile(index)->ShownPicture();
  if (!picture) return {};
  QDir().mkpath(QString::fromStdString(options_.snapshot_folder));
  const auto at = static_cast<std::size_t>(index);
  // Colons and slashes cannot stand in file names everywhere, so "rec:8000/2" becomes
  // "rec-8000-2".
  const QString name = TileSetting(tile_keys_[at], tile_channels_[at]).replace(':', '-').replace('/', '-');
  // The milliseconds keep apart two snapshots of one tile taken within the same second.
  const QString path = QDir(QString::fromStdString(options_.snapshot_folder))
                           .filePath(QString("%1-%2.png").arg(name, QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz")));
  try {
    host::WriteSnapshot(*picture, path.toStdString());
  } catch (const host::HostError& error) {
    statusBar()->showMessage(QString::fromUtf8(error.what()));
    return {};
  }
  statusBar()->showMessage(tr("snapshot %1").arg(path));
  emit snapshotWritten(index, path);
  return path;
}

void ViewerWindow::SetSound(int index, bool on) {
  Device* device = DeviceOn(index);
  if (device == nullptr || device->monitor == nullptr) {
    RefreshStatus();  // the button shows the sound off again
    return;
  }
  // Switching on silences every other device. Switching off acts only if this device is the one
  // heard, so a silent tile cannot mute another one.
  if (on) {
    HearOnly(device);
  } else if (device->sound) {
    HearOnly(nullptr);
  }
  RefreshStatus();
}

void ViewerWindow::SetVolume(int index, int percent) {
  Device* device = DeviceOn(index);
  if (device == nullptr) return;
  // Kept for each device even while it is silent; HearOnly applies it when the device is heard.
  device->volume = std::clamp(percent, 0, kPercent);
  if (device->sound && device->monitor != nullptr) {
    // Multiplied before dividing, so 50 percent gives 65535 * 50 / 100 = 32767. The largest
    // product, 6553500, fits an unsigned int.
    const unsigned volume = kFullVolume * static_cast<unsigned>(device->volume) / kPercent;
    // The library's volume call takes no slot, so it is sent for the device now heard and for no
    // other.
    device_commands_.start([api = &live_->api(), volume] { api->SetAudioVolume(volume); });
  }
  RefreshStatus();
}

bool ViewerWindow::Sound(int index) const {
  const Device* device = DeviceOn(index);
  return device != nullptr && device->monitor != nullptr && device->sound;
}

int ViewerWindow::Volume(int index) const {
  const Device* device = DeviceOn(index);
  return device == nullptr ? kPercent : device->volume;
}

// Makes one device the heard one, or none when given null. The flags change at once for the
// display, while the switching is queued behind earlier commands.
void ViewerWindow::HearOnly(Device* heard) {
  std::vector<unsigned char> silenced;
  for (auto& [id, device] : devices_) {
    if (&device == heard) continue;
    // The slots are copied out here, because the command thread must not read devices_.
    if (device.sound && device.monitor != nullptr) silenced.push_back(static_cast<unsigned char>(device.monitor->slot()));
    device.sound = false;
  }
  int slot = 0;
  if (heard != nullptr && heard->monitor != nullptr) {
    heard->sound = true;
    slot = heard->monitor->slot();
  }
  const unsigned volume = heard == nullptr ? 0 : kFullVolume * static_cast<unsigned>(heard->volume) / kPercent;
  // Switching sound sends the display mode to the device: off the window thread.
  device_commands_.start([api = &live_->api(), silenced = std::move(silenced), slot, volume] {
    for (const unsigned char other : silenced) {
      // The library switches off only the connection that holds its audio
      // slot, and keeps playing every other one whose sound was on: so it is
      // given the slot first.
      if (api->bHasAudio(other) != 1) continue;
      api->SwitchAudio(other, 1, 0);
      api->SwitchAudio(other, 0, 0);
    }
    // Slot 0 means that there is nobody to hear, and the silencing above was the whole task.
    if (slot == 0) return;
    api->SwitchAudio(static_cast<unsigned char>(slot), 1, 1);
    // Sent after the switch, so the heard device's own volume is the one that applies.
    api->SetAudioVolume(volume);
  });
}

bool ViewerWindow::SetRecording(int index, bool on) {
  Device* device = DeviceOn(index);
  if (device == nullptr || device->monitor == nullptr) return false;
  const bool done = on ? live_->StartRecording(device->monitor->slot()) : live_->StopRecording(device->monitor->slot());
  // A refused request leaves the flag as it was, so the menu and the status go on showing the last
  // state that was confirmed.
  if (done) device->recording = on;
  statusBar()->showMessage(done ? (on ? tr("recording") : tr("recording stopped")) : tr("the companion refused"));
  RefreshStatus();
  return done;
}

void ViewerWindow::ShowRecorderChannel(int index, int channel) {
  // RunCommand sends to the current tile's device, so this tile has to become current first.
  SetCurrentTile(index);
  const host::StreamdeskApi* api = &live_->api();
  // The recorder's view keys: channel n full screen is key n - 1, the split view key 18.
  const int key = channel == 0 ? kSplitViewKey : channel - 1;
  // The channel tiles of the recorder follow what its output shows.
  if (Device* device = DeviceOn(index); device != nullptr && device->feed) {
    device->feed->recorder_view = channel;
    RefreshTilesOf(*device);
  }
  RunCommand(tr("recorder view"), [api, key](int slot) {
    int select = 0;  // the view key itself, not the device's channel switch
    return api->SendDvrCommand(static_cast<unsigned char>(slot), key, &select) == 1;
  });
}

bool ViewerWindow::Recording(int index) const {
  const Device* device = DeviceOn(index);
  return device != nullptr && device->monitor != nullptr && device->recording;
}

void ViewerWindow::ShowTileMenu(int index, const QPoint& position) {
  SetCurrentTile(index);
  // exec runs an event loop of its own, so status refreshes and login results go on while the menu
  // is open. The actions therefore hold indexes and ids, not pointers to devices.
  QMenu menu;
  QMenu* show = menu.addMenu(tr("Show"));
  const Device* shown = DeviceOn(index);
  const int shown_channel = tile_channels_[static_cast<std::size_t>(index)];
  for (const auto& [id, device] : devices_) {
    const QString name = QString::fromStdString(device.entry.login.Device());
    QAction* action = show->addAction(name, this, [this, index, id] { AssignTile(index, id); });
    action->setCheckable(true);
    action->setChecked(shown == &device && shown_channel == 0);
    for (int channel = 1; device.feed && device.feed->split_recorder && channel <= kSplitRecorderChannels; ++channel) {
      QAction* channel_action = show->addAction("    " + tr("channel %1").arg(channel), this,
                                                [this, index, id, channel] { AssignTile(index, id, channel); });
      channel_action->setCheckable(true);
      channel_action->setChecked(shown == &device && shown_channel == channel);
    }
  }
  menu.addAction(tr("Empty the tile"), this, [this, index] { AssignTile(index, 0); });
  menu.addSeparator();
  // The state is taken when the menu opens, so the action does the opposite of what the user saw,
  // even if the state changed meanwhile.
  const bool sound = Sound(index);
  QAction* sound_action = menu.addAction(tr("Sound"), this, [this, index, sound] { SetSound(index, !sound); });
  sound_action->setCheckable(true);
  sound_action->setChecked(sound);
  const bool recording = Recording(index);
  QAction* record = menu.addAction(tr("Recording"), this, [this, index, recording] { SetRecording(index, !recording); });
  record->setCheckable(true);
  record->setChecked(recording);
  // Without a recording folder there is nowhere to record to.
  record->setEnabled(!options_.recording_folder.empty());
  QMenu* view = menu.addMenu(tr("Recorder view"));
  view->addAction(tr("All channels"), this, [this, index] { ShowRecorderChannel(index, 0); });
  for (int channel = 1; channel <= kSplitRecorderChannels; ++channel) {
    view->addAction(tr("Channel %1").arg(channel), this, [this, index, channel] { ShowRecorderChannel(index, channel); });
  }
  menu.addAction(tr("Snapshot"), this, [this, index] { Snapshot(index); });
  menu.addAction(grid_->enlarged() == index ? tr("Back to the grid") : tr("Full size"), this,
                 [this, index] { grid_->ToggleEnlarged(index); });
  menu.exec(position);
}

// Channel rows give their recorder's id, and no selection gives 0.
int ViewerWindow::SelectedDevice() const {
  const QListWidgetItem* item = device_list_->currentItem();
  return item == nullptr ? 0 : item->data(kDeviceRole).toInt();
}

void ViewerWindow::AddDevice() {
  DeviceDialog dialog(host::DeviceLogin{}, this);
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    book_->Add(dialog.Login());
  } catch (const host::HostError& error) {
    QMessageBox::warning(this, tr("Add a device"), QString::fromUtf8(error.what()));
  }
  // Run after a failed write as well, so the window shows what the book really holds.
  ReloadDevices();
}

void ViewerWindow::EditDevice() {
  const Device* device = Find(SelectedDevice());
  if (device == nullptr) return;
  DeviceDialog dialog(device->entry.login, this);
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    book_->Replace(device->entry.id, dialog.Login());
  } catch (const host::HostError& error) {
    QMessageBox::warning(this, tr("Edit the device"), QString::fromUtf8(error.what()));
  }
  // When address and port are unchanged, a live connection carries over with the new entry. When
  // either differs, ReloadDevices logs the old connection out.
  ReloadDevices();
}

void ViewerWindow::RemoveDevice() {
  const int id = SelectedDevice();
  if (id == 0) return;
  // A recorder can occupy several tiles, so TileOf is asked until it finds none. Each pass clears
  // the tile it found, which brings the loop to an end. Tiles left assigned would show the device
  // as missing from the book.
  for (int index = TileOf(id); index >= 0; index = TileOf(id)) AssignTile(index, 0);
  if (!book_->Remove(id)) QMessageBox::warning(this, tr("Remove the device"), tr("the address book kept the device"));
  ReloadDevices();
}

void ViewerWindow::SaveSettings() const {
  QSettings settings;
  settings.setValue(kLayoutSetting, grid_->layout());
  QStringList keys;
  // All tiles are saved by position, empty and hidden ones included, so a larger layout finds its
  // tiles again.
  for (int index = 0; index < kTileCount; ++index) {
    keys << TileSetting(tile_keys_[static_cast<std::size_t>(index)], tile_channels_[static_cast<std::size_t>(index)]);
  }
  settings.setValue(kTilesSetting, keys);
}

void ViewerWindow::RestoreSettings() {
  QSettings settings;
  grid_->SetLayout(settings.value(kLayoutSetting, 4).toInt());
  const QStringList keys = settings.value(kTilesSetting).toStringList();
  // A saved list shorter than the grid leaves the remaining tiles empty.
  for (int index = 0; index < kTileCount && index < keys.size(); ++index) {
    // "address:port/channel": the port holds no '/', an address may hold ':'.
    const qsizetype slash = keys[index].lastIndexOf('/');
    // "rec:8000/3" gives channel 3 and key "rec:8000". Without a slash the channel is 0, and if no
    // positive number follows the slash the whole text is kept as the key.
    const int channel = slash < 0 ? 0 : keys[index].mid(slash + 1).toInt();
    tile_keys_[static_cast<std::size_t>(index)] = slash < 0 || channel <= 0 ? keys[index] : keys[index].left(slash);
    tile_channels_[static_cast<std::size_t>(index)] = std::max(channel, 0);
    RefreshTile(index);
  }
}

// Chooses the tile that RunCommand and the PTZ panel address. The window calls it itself too, for
// example after a swap.
void ViewerWindow::SetCurrentTile(int index) {
  current_tile_ = index;
  // A recorder channel's tile points the pad (and click-to-centre) at the
  // camera on that channel.
  if (index >= 0 && index < kTileCount) {
    if (const int channel = tile_channels_[static_cast<std::size_t>(index)]; channel > 0) {
      ptz_panel_->channelBox()->setValue(channel);
    }
  }
  // Called even when the channel box keeps its value, since the device behind the tile may be
  // another one.
  RefreshPtzPad();
  statusBar()->showMessage(tr("tile %1").arg(index + 1));
}

// Returns 0 when the current tile is empty or its device is not connected.
int ViewerWindow::CurrentSlot() const {
  const Device* device = DeviceOn(current_tile_);
  return device == nullptr || device->monitor == nullptr ? 0 : device->monitor->slot();
}

// Runs work on the command thread for the device on the current tile. The slot is fixed at the
// call, so choosing another tile afterwards does not redirect a waiting command. work must not
// touch widgets; commandDone reports the outcome on the window thread, or at once when there is no
// connection.
void ViewerWindow::RunCommand(const QString& what, std::function<bool(int slot)> work) {
  const int slot = CurrentSlot();
  if (slot == 0) {
    statusBar()->showMessage(tr("%1: the tile shows no connected device").arg(what));
    emit commandDone(what, false);
    return;
  }
  device_commands_.start([this, what, slot, work = std::move(work)] {
    const bool ok = work(slot);
    QMetaObject::invokeMethod(
        this,
        [this, what, ok] {
          statusBar()->showMessage(ok ? what : tr("%1: refused").arg(what));
          emit commandDone(what, ok);
        },
        Qt::QueuedConnection);
  });
}

// The dialog gets a function in place of a device, so its requests go through RunCommand to
// whichever tile is current when they are made.
SettingsDialog* ViewerWindow::OpenSettings() {
  if (settings_ == nullptr) {
    const host::StreamdeskApi* api = &live_->api();
    settings_ = new SettingsDialog(
        [this, api](const QString& what, SettingsDialog::Work work) {
          RunCommand(what, [api, work = std::move(work)](int slot) { return work(slot, *api); });
        },
        this);
    // commandDone is emitted for every command of the window, PTZ moves included, so the dialog
    // has to tell its own by the text.
    connect(this, &ViewerWindow::commandDone, settings_, &SettingsDialog::OnDone);
  }
  settings_->show();
  settings_->raise();
  return settings_;
}

// Called when recordings are found and when the playback window is made, so either may come first.
// It does nothing until both windows exist.
void ViewerWindow::ShowDeviceSpans() {
  if (playback_window_ == nullptr || device_recordings_ == nullptr) return;
  const QList<DeviceRecording>& recordings = device_recordings_->recordings();
  QMap<QString, QVector<TimelineSpan>> spans;
  for (const DeviceRecording& recording : recordings) {
    // OnDeviceSpans receives the whole list and a channel number, so one call for each name is
    // enough. Recordings with channel 0 are left out.
    if (recording.channel == 0 || spans.contains(recording.name)) continue;
    spans.insert(recording.name, OnDeviceSpans(recordings, recording.channel));
  }
  // The record log names a device by its address alone.
  const QString device = recordings.isEmpty() ? QString() : recordings.front().device.section(':', 0, 0);
  playback_window_->SetDeviceSpans(device, spans);
}

PlaybackWindow* ViewerWindow::OpenPlayback() {
  if (playback_window_ == nullptr) {
    try {
      playback_window_ = new PlaybackWindow(playback(), *database_, this);
    } catch (const host::HostError& error) {
      statusBar()->showMessage(QString::fromUtf8(error.what()));
      return nullptr;
    }
    // Closing destroys the window, while the playback session stays in playback_ for the next one.
    playback_window_->setAttribute(Qt::WA_DeleteOnClose);
    ShowDeviceSpans();
  }
  playback_window_->show();
  playback_window_->raise();
  return playback_window_;
}

void ViewerWindow::CentreOn(int index, int x, int y) {
  const QRect shown = grid_->tile(index)->ShownRegion();
  // The command would go to the current tile's device, so a click on any other tile must not move
  // a camera.
  if (!ptz_panel_->clickCentres() || shown.isEmpty() || index != current_tile_) return;
  HotPointRequest request{};
  // The point is sent together with the size of the region shown, so that it can be placed in
  // proportion to it.
  request.image_width = shown.width();
  request.image_height = shown.height();
  request.point_x = x;
  request.point_y = y;
  request.channel = ptz_panel_->channel();
  const host::ConfigCommand* centre = host::FindConfigCommand("ptz-click-to-centre");
  const host::StreamdeskApi* api = &live_->api();
  // The request is copied into the command and outlives this call; mutable lets the library have a
  // pointer to it that is not const. An unknown command name counts as refused.
  RunCommand(tr("centre"), [api, request, centre](int slot) mutable {
    return centre != nullptr && api->SetDeviceConfig(slot, centre->number, &request) == 1;
  });
}

void ViewerWindow::RefreshPtzPad() {
  const int slot = CurrentSlot();
  // Without a connection the panel is given no protocol.
  ptz_panel_->SetProtocol(slot == 0 ? std::nullopt : live_->replies().PtzProtocol(slot, ptz_panel_->channel()));
}

void ViewerWindow::ConnectPtzPanel() {
  // The pointer stays usable in queued commands, because the destructor waits for the command
  // thread before it drops live_.
  const host::StreamdeskApi* api = &live_->api();
  // Serial commands to the pad's port, sent one after the other.
  const auto serial = [this, api](std::vector<int> commands) {
    // Channel and speed are read now, on the window thread, since the returned function runs on
    // the command thread and must not touch the panel.
    const int channel = ptz_panel_->channel();
    const auto speed = static_cast<unsigned char>(ptz_panel_->speed());
    return [api, channel, commands = std::move(commands), speed](int slot) {
      // Stops at the first refusal. If the store or clear key fails, the preset call after it is
      // not sent and cannot move the camera instead.
      for (const int command : commands) {
        if (api->SendPtzCommand(static_cast<unsigned char>(slot), channel, static_cast<unsigned char>(command), speed) != 1) {
          return false;
        }
      }
      return true;
    };
  };
  connect(ptz_panel_, &PtzPanel::moveRequested, this,
          [this, serial](unsigned char command) { RunCommand(tr("PTZ move"), serial({command})); });
  connect(ptz_panel_, &PtzPanel::stopRequested, this,
          [this, serial](unsigned char command) { RunCommand(tr("PTZ stop"), serial({command})); });
  connect(ptz_panel_, &PtzPanel::channelChanged, this, [this] { RefreshPtzPad(); });
  connect(ptz_panel_, &PtzPanel::presetsRequested, this, [this, api] {
    RunCommand(tr("presets"), [this, api](int slot) {
      // Held on the heap to keep the list off the command thread's stack.
      auto list = std::make_shared<PresetList>();
      if (api->GetDeviceConfig(slot, host::kQueryPresetList, nullptr, list.get()) != 1) return false;
      std::vector<std::pair<int, QString>> presets;
      for (const PresetEntry& entry : list->entries) {
        // The first entry without a name ends the list.
        if (entry.name[0] == '\0') break;
        // A name may fill its whole field without a terminator, so the length is bounded by the
        // field.
        presets.emplace_back(entry.number, QString::fromUtf8(entry.name, static_cast<int>(strnlen(entry.name, sizeof entry.name))));
      }
      // The panel belongs to the window thread, so the finished list is queued over to it.
      QMetaObject::invokeMethod(this, [this, presets] { ptz_panel_->SetPresets(presets); }, Qt::QueuedConnection);
      return true;
    });
  });
  // A recorder channel's camera keeps the serial presets 1..16: called by
  // their command, stored or cleared by the key sent just before the call.
  connect(ptz_panel_, &PtzPanel::storePresetRequested, this, [this, api, serial](int number, const QString& name) {
    if (ptz_panel_->channel() > 0) {
      // Preset 1 is command 0, so preset 16 is sent as 15. The store key goes first and turns the
      // following call into a store.
      if (number > 0) RunCommand(tr("store preset"), serial({host::kStorePresetKey, number - 1}));
      return;
    }
    if (name.isEmpty()) return;
    const std::string text = name.toStdString();
    RunCommand(tr("store preset"), [api, text](int slot) {
      PtzLocation here{};
      // Storing by name takes the head's present position, so that is read first and nothing is
      // stored if the reading fails.
      if (api->GetDeviceConfig(slot, host::kQueryPtzLocation, nullptr, &here) != 1) return false;
      PresetEntry preset{};
      // Counts bytes of UTF-8, not characters, and leaves room for the terminator copied below.
      if (text.size() >= sizeof preset.name) return false;
      std::memcpy(preset.name, text.c_str(), text.size() + 1);
      preset.pan = here.pan;
      preset.tilt = here.tilt;
      preset.zoom = here.zoom;
      preset.focus = here.focus;
      return api->SetDeviceConfig(slot, host::kCommandAddPreset, &preset) == 1;
    });
    // Queued behind the store on the same thread, so the list read back comes after it.
    emit ptz_panel_->presetsRequested();
  });
  connect(ptz_panel_, &PtzPanel::goToPresetRequested, this, [this, api, serial](int number) {
    if (ptz_panel_->channel() > 0) {
      RunCommand(tr("go to preset"), serial({number - 1}));
      return;
    }
    RunCommand(tr("go to preset"), [api, number](int slot) {
      // The camera's settings hold each preset's position; the head is moved there.
      const host::ConfigQuery* camera = host::FindConfigQuery("camera");
      auto settings = std::make_shared<CameraSettings>();
      if (camera == nullptr || api->GetDeviceConfig(slot, camera->number, nullptr, settings.get()) != 1) return false;
      // The device reports the count, so it is limited to the size of the array before the loop
      // uses it.
      const int count = std::min(settings->preset_count, CAMERA_PRESETS);
      for (int index = 0; index < count; ++index) {
        const PresetEntry& preset = settings->presets[index];
        // Presets are matched by their number, not by their place in the array; if none matches,
        // the command is reported as refused.
        if (preset.number != number) continue;
        PtzLocation target{preset.pan, preset.tilt, preset.zoom, preset.focus};
        return api->SetDeviceConfig(slot, host::kCommandMoveTo, &target) == 1;
      }
      return false;
    });
  });
  connect(ptz_panel_, &PtzPanel::deletePresetRequested, this, [this, api, serial](int number) {
    if (ptz_panel_->channel() > 0) {
      // The clear key goes first and makes the call that follows erase preset number, sent as
      // number - 1.
      RunCommand(tr("delete preset"), serial({host::kClearPresetKey, number - 1}));
      return;
    }
    RunCommand(tr("delete preset"), [api, number](int slot) {
      const host::ConfigCommand* remove = host::FindConfigCommand("preset-delete");
      PresetEntry preset{};
      // The number alone says which preset to delete; the other fields stay zero.
      preset.number = number;
      return remove != nullptr && api->SetDeviceConfig(slot, remove->number, &preset) == 1;
    });
    // The fresh list is read after the deletion, since both wait in the same queue.
    emit ptz_panel_->presetsRequested();
  });
}

}  // namespace dvr::viewer
