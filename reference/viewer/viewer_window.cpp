#include "reference/viewer/viewer_window.h"

#include <algorithm>
#include <cstring>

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
#include "reference/host/snapshot_png.h"
#include "reference/viewer/device_dialog.h"
#include "reference/viewer/ptz_commands.h"
#include "streamdesk.h"

namespace dvr::viewer {

namespace {

constexpr int kStatusIntervalMs = 1000;
constexpr int kWorkers = 4;
constexpr int kEventLogHeight = 150;
constexpr int kRecorderChannels = 4;
constexpr int kSplitViewKey = 18;
const char kLayoutSetting[] = "grid/layout";
const char kTilesSetting[] = "grid/tiles";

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

}  // namespace

ViewerWindow::ViewerWindow(const ViewerOptions& options, QWidget* parent)
    : QMainWindow(parent),
      options_(options),
      database_(std::make_unique<host::DatabaseSession>(options.library_folder, options.database)),
      book_(std::make_unique<AddressBook>(*database_)),
      host_window_(new ViewerHostWindow(this)),
      grid_(new LiveGrid),
      device_list_(new QListWidget),
      ptz_panel_(new PtzPanel),
      event_log_(new EventLog(*database_, *book_)) {
  host::LiveSessionOptions live_options;
  live_options.library_folder = options.library_folder;
  live_options.keepbook_module = database_->module();
  live_options.window = host_window_->window();
  live_options.recording_folder = options.recording_folder;
  live_ = std::make_unique<host::LiveSession>(loop_, live_options);
  workers_.setMaxThreadCount(kWorkers);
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
    action->setObjectName(QString("layout%1").arg(tiles));
    action->setCheckable(true);
    layouts->addAction(action);
  }
  toolbar->addSeparator();
  toolbar->addAction(tr("Settings…"), this, [this] { OpenSettings(); })->setObjectName("settings");
  toolbar->addAction(tr("On a device…"), this, [this] { OpenDeviceRecordings(); })->setObjectName("device-recordings");
  toolbar->addAction(tr("Damaged…"), this, [this] { OpenFileRepair(); })->setObjectName("file-repair");
  for (int index = 0; index < kTileCount; ++index) {
    connect(grid_->tile(index), &LiveTile::menuRequested, this, &ViewerWindow::ShowTileMenu);
    connect(grid_->tile(index), &LiveTile::selected, this, &ViewerWindow::SetCurrentTile);
    connect(grid_->tile(index), &LiveTile::pictureClicked, this, &ViewerWindow::CentreOn);
    connect(grid_->tile(index), &LiveTile::scaleWanted, this, &ViewerWindow::ScaleTile);
  }
  connect(&status_timer_, &QTimer::timeout, this, &ViewerWindow::MeasureRates);
  status_timer_.start(kStatusIntervalMs);

  ConnectPtzPanel();
  ReloadDevices();
  RestoreSettings();
  if (QAction* checked = toolbar->findChild<QAction*>(QString("layout%1").arg(grid_->layout()))) checked->setChecked(true);
  resize(1280, 900);
}

ViewerWindow::~ViewerWindow() {
  // The panels use the message loop and the playback session, which go first.
  delete device_recordings_;
  delete file_repair_;
  status_timer_.stop();
  workers_.waitForDone();
  device_commands_.waitForDone();
  for (int index = 0; index < kTileCount; ++index) grid_->tile(index)->SetFeed(nullptr);
  playback_.reset();
  live_.reset();  // every connection logged out: no callback uses a feed any more
  devices_.clear();
}

host::PlaybackSession& ViewerWindow::playback() {
  if (!playback_) playback_ = std::make_unique<host::PlaybackSession>(loop_, options_.library_folder, database_->module());
  return *playback_;
}

DeviceRecordingsPanel* ViewerWindow::OpenDeviceRecordings() {
  if (device_recordings_ == nullptr) {
    DeviceRecordingsContext context;
    try {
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
  }
  std::vector<RecordingsDevice> devices;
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
  file_repair_->Refresh();
  file_repair_->show();
  file_repair_->raise();
  return file_repair_;
}

QString ViewerWindow::Key(const host::DeviceLogin& login) {
  return QString("%1:%2").arg(QString::fromStdString(login.address)).arg(login.port);
}

ViewerWindow::Device* ViewerWindow::Find(int id) {
  const auto found = devices_.find(id);
  return found == devices_.end() ? nullptr : &found->second;
}

const ViewerWindow::Device* ViewerWindow::Find(int id) const {
  const auto found = devices_.find(id);
  return found == devices_.end() ? nullptr : &found->second;
}

ViewerWindow::Device* ViewerWindow::FindSlot(uintptr_t slot) {
  for (auto& [id, device] : devices_) {
    if (device.monitor != nullptr && static_cast<uintptr_t>(device.monitor->slot()) == slot) return &device;
  }
  return nullptr;
}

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

int ViewerWindow::TileOf(int id) const {
  const Device* device = Find(id);
  if (device == nullptr) return -1;
  const QString key = Key(device->entry.login);
  for (int index = 0; index < kTileCount; ++index) {
    if (tile_keys_[static_cast<std::size_t>(index)] == key) return index;
  }
  return -1;
}

void ViewerWindow::ReloadDevices() {
  std::map<int, Device> kept;
  for (BookEntry& entry : book_->Entries()) {
    Device device;
    // A device still connected keeps its connection under its new row.
    for (auto& [id, old] : devices_) {
      if (Key(old.entry.login) == Key(entry.login) && old.state != DeviceState::kOff) {
        device = std::move(old);
        old.state = DeviceState::kOff;
      }
    }
    device.entry = std::move(entry);
    kept[device.entry.id] = std::move(device);
  }
  for (auto& [id, old] : devices_) {
    if (old.state == DeviceState::kOff || old.state == DeviceState::kFailed) continue;
    // Removed while connected: logged out off the window thread.
    for (int index = 0; index < kTileCount; ++index) {
      if (grid_->tile(index)->feed() == old.feed.get() && old.feed) grid_->tile(index)->SetFeed(nullptr);
    }
    if (old.monitor != nullptr) {
      workers_.start([this, slot = old.monitor->slot(), feed = std::move(old.feed)] { live_->Disconnect(slot); });
    }
  }
  devices_ = std::move(kept);
  event_log_->Refresh();
  RefreshStatus();
  for (int index = 0; index < kTileCount; ++index) RefreshTile(index);
}

void ViewerWindow::Connect(int id) {
  Device* device = Find(id);
  if (device == nullptr || device->state == DeviceState::kConnecting || device->state == DeviceState::kLive ||
      device->state == DeviceState::kBroken) {
    return;
  }
  device->state = DeviceState::kConnecting;
  device->error.clear();
  if (TileOf(id) < 0) {
    for (int index = 0; index < grid_->layout(); ++index) {
      if (tile_keys_[static_cast<std::size_t>(index)].isEmpty()) {
        AssignTile(index, id);
        break;
      }
    }
  }
  RefreshStatus();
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
  device->feed = std::make_shared<LiveFeed>(*monitor, [this, id] {
    QMetaObject::invokeMethod(this, [this, id] { OnPicture(id); }, Qt::QueuedConnection);
  });
  device->state = DeviceState::kLive;
  const DvrFrameCallbackPair pair = device->feed->CallbackPair();
  live_->api().StartRun(static_cast<unsigned char>(monitor->slot()), &pair, nullptr);
  device->rate = 0;
  monitor->PictureRate();
  event_log_->Refresh();
  if (const int index = TileOf(id); index >= 0) RefreshTile(index);
  RefreshStatus();
}

void ViewerWindow::OnConnectFailed(int id, const QString& error) {
  Device* device = Find(id);
  if (device == nullptr) return;
  device->state = DeviceState::kFailed;
  device->error = error;
  statusBar()->showMessage(error);
  event_log_->Refresh();
  if (const int index = TileOf(id); index >= 0) RefreshTile(index);
  RefreshStatus();
}

void ViewerWindow::Disconnect(int id) {
  Device* device = Find(id);
  if (device == nullptr) return;
  if (device->state == DeviceState::kConnecting) {
    device->state = DeviceState::kOff;  // OnConnected logs it out when the login returns
  } else if (device->monitor != nullptr) {
    if (const int index = TileOf(id); index >= 0) grid_->tile(index)->SetFeed(nullptr);
    // The feed goes with the worker: freed only once Logout has returned.
    workers_.start([this, slot = device->monitor->slot(), feed = std::move(device->feed)] {
      live_->Disconnect(slot);
      QMetaObject::invokeMethod(this, [this] { event_log_->Refresh(); }, Qt::QueuedConnection);
    });
    device->monitor = nullptr;
    device->state = DeviceState::kOff;
  }
  if (const int index = TileOf(id); index >= 0) RefreshTile(index);
  RefreshStatus();
}

void ViewerWindow::OnPosted(quint32 message, quintptr wparam, qintptr) {
  Device* device = FindSlot(wparam);
  if (device == nullptr) return;
  if (message == STREAMDESK_MSG_CONNECTION_BROKEN) {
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

void ViewerWindow::OnPicture(int id) {
  Device* device = Find(id);
  if (device == nullptr || !device->feed) return;
  const int index = TileOf(id);
  if (LiveTile* tile = index >= 0 ? grid_->tile(index) : nullptr; tile != nullptr && tile->feed() == device->feed.get()) {
    tile->TakePicture();
    if (tile->snapshotWaiting() && tile->PictureIsFullSize()) {
      tile->SetSnapshotWaiting(false);
      WriteSnapshot(index);
    }
  } else {
    device->feed->mailbox().Take();  // not shown: taken so that the next picture wakes again
  }
}

QString ViewerWindow::StatusText(const Device& device) const {
  QString text = StateName(device.state);
  if (device.monitor != nullptr) {
    text = QString("%1 · %2 pic/s · sound %3 · %4 · relogins %5%6")
               .arg(QString::fromStdString(device.monitor->Name()))
               .arg(device.rate, 0, 'f', 1)
               .arg(device.sound && live_->api().bHasAudio(static_cast<unsigned char>(device.monitor->slot())) == 1
                        ? tr("on")
                        : tr("off"))
               .arg(StateName(device.state))
               .arg(device.monitor->relogins())
               .arg(device.recording ? tr(" · rec") : QString());
  } else if (!device.error.isEmpty()) {
    text += ": " + device.error;
  }
  return text;
}

void ViewerWindow::MeasureRates() {
  for (auto& [id, device] : devices_) {
    if (device.monitor != nullptr) device.rate = device.monitor->PictureRate();
  }
  RefreshStatus();
}

void ViewerWindow::RefreshStatus() {
  const int selected = SelectedDevice();
  device_list_->clear();
  for (const auto& [id, device] : devices_) {
    const QString status = StatusText(device);
    auto* item = new QListWidgetItem(QString::fromStdString(device.entry.login.Device()) + "  " + status, device_list_);
    item->setData(Qt::UserRole, id);
    if (id == selected) device_list_->setCurrentItem(item);
    if (const int index = TileOf(id); index >= 0) grid_->tile(index)->SetStatus(status);
  }
  emit statusShown();
}

void ViewerWindow::RefreshTile(int index) {
  LiveTile* tile = grid_->tile(index);
  const QString& key = tile_keys_[static_cast<std::size_t>(index)];
  Device* shown = nullptr;
  for (auto& [id, device] : devices_) {
    if (Key(device.entry.login) == key) shown = &device;
  }
  if (shown == nullptr) {
    tile->SetFeed(nullptr);
    tile->SetCaption(key.isEmpty() ? QString() : key + "\n" + tr("not in the address book"));
    tile->SetStatus({});
    return;
  }
  if (tile->feed() != shown->feed.get()) tile->SetFeed(shown->feed.get());
  tile->SetCaption(key + "\n" + StateName(shown->state) + (shown->error.isEmpty() ? "" : "\n" + shown->error));
  tile->SetStatus(StatusText(*shown));
}

void ViewerWindow::AssignTile(int index, int id) {
  if (index < 0 || index >= kTileCount) return;
  const Device* device = Find(id);
  const QString key = device == nullptr ? QString() : Key(device->entry.login);
  for (int other = 0; other < kTileCount; ++other) {
    QString& other_key = tile_keys_[static_cast<std::size_t>(other)];
    if (other != index && !key.isEmpty() && other_key == key) {
      other_key.clear();
      RefreshTile(other);
    }
  }
  tile_keys_[static_cast<std::size_t>(index)] = key;
  RefreshTile(index);
  SaveSettings();
}

void ViewerWindow::ScaleTile(int index, int denominator) {
  for (const auto& [id, device] : devices_) {
    if (device.monitor != nullptr && TileOf(id) == index) live_->SetPictureScale(device.monitor->slot(), denominator);
  }
}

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
  const host::Picture* picture = grid_->tile(index)->picture();
  QDir().mkpath(QString::fromStdString(options_.snapshot_folder));
  const QString name = QString(tile_keys_[static_cast<std::size_t>(index)]).replace(':', '-');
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
  for (auto& [id, device] : devices_) {
    if (TileOf(id) != index || device.monitor == nullptr) continue;
    device.sound = on;
    live_->api().SwitchAudio(static_cast<unsigned char>(device.monitor->slot()), on ? 1 : 0, 1);
  }
  RefreshStatus();
}

bool ViewerWindow::SetRecording(int index, bool on) {
  for (auto& [id, device] : devices_) {
    if (TileOf(id) != index || device.monitor == nullptr) continue;
    const bool done = on ? live_->StartRecording(device.monitor->slot()) : live_->StopRecording(device.monitor->slot());
    if (done) device.recording = on;
    statusBar()->showMessage(done ? (on ? tr("recording") : tr("recording stopped")) : tr("the companion refused"));
    RefreshStatus();
    return done;
  }
  return false;
}

void ViewerWindow::ShowRecorderChannel(int index, int channel) {
  SetCurrentTile(index);
  const host::StreamdeskApi* api = &live_->api();
  // The recorder's view keys: channel n full screen is key n - 1, the split view key 18.
  const int key = channel == 0 ? kSplitViewKey : channel - 1;
  RunCommand(tr("recorder view"), [api, key](int slot) {
    int select = 0;  // the view key itself, not the device's channel switch
    return api->SendDvrCommand(static_cast<unsigned char>(slot), key, &select) == 1;
  });
}

bool ViewerWindow::Recording(int index) const {
  for (const auto& [id, device] : devices_) {
    if (TileOf(id) == index && device.monitor != nullptr) return device.recording;
  }
  return false;
}

void ViewerWindow::ShowTileMenu(int index, const QPoint& position) {
  SetCurrentTile(index);
  QMenu menu;
  QMenu* show = menu.addMenu(tr("Show"));
  for (const auto& [id, device] : devices_) {
    QAction* action = show->addAction(QString::fromStdString(device.entry.login.Device()), this, [this, index, id] { AssignTile(index, id); });
    action->setCheckable(true);
    action->setChecked(TileOf(id) == index);
  }
  menu.addAction(tr("Empty the tile"), this, [this, index] { AssignTile(index, 0); });
  menu.addSeparator();
  bool sound = false;
  for (const auto& [id, device] : devices_) {
    if (TileOf(id) == index) sound = device.sound;
  }
  QAction* sound_action = menu.addAction(tr("Sound"), this, [this, index, sound] { SetSound(index, !sound); });
  sound_action->setCheckable(true);
  sound_action->setChecked(sound);
  const bool recording = Recording(index);
  QAction* record = menu.addAction(tr("Recording"), this, [this, index, recording] { SetRecording(index, !recording); });
  record->setCheckable(true);
  record->setChecked(recording);
  record->setEnabled(!options_.recording_folder.empty());
  QMenu* view = menu.addMenu(tr("Recorder view"));
  view->addAction(tr("All channels"), this, [this, index] { ShowRecorderChannel(index, 0); });
  for (int channel = 1; channel <= kRecorderChannels; ++channel) {
    view->addAction(tr("Channel %1").arg(channel), this, [this, index, channel] { ShowRecorderChannel(index, channel); });
  }
  menu.addAction(tr("Snapshot"), this, [this, index] { Snapshot(index); });
  menu.addAction(grid_->enlarged() == index ? tr("Back to the grid") : tr("Full size"), this,
                 [this, index] { grid_->ToggleEnlarged(index); });
  menu.exec(position);
}

int ViewerWindow::SelectedDevice() const {
  const QListWidgetItem* item = device_list_->currentItem();
  return item == nullptr ? 0 : item->data(Qt::UserRole).toInt();
}

void ViewerWindow::AddDevice() {
  DeviceDialog dialog(host::DeviceLogin{}, this);
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    book_->Add(dialog.Login());
  } catch (const host::HostError& error) {
    QMessageBox::warning(this, tr("Add a device"), QString::fromUtf8(error.what()));
  }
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
  ReloadDevices();
}

void ViewerWindow::RemoveDevice() {
  const int id = SelectedDevice();
  if (id == 0) return;
  if (const int index = TileOf(id); index >= 0) AssignTile(index, 0);
  if (!book_->Remove(id)) QMessageBox::warning(this, tr("Remove the device"), tr("the address book kept the device"));
  ReloadDevices();
}

void ViewerWindow::SaveSettings() const {
  QSettings settings;
  settings.setValue(kLayoutSetting, grid_->layout());
  QStringList keys;
  for (const QString& key : tile_keys_) keys << key;
  settings.setValue(kTilesSetting, keys);
}

void ViewerWindow::RestoreSettings() {
  QSettings settings;
  grid_->SetLayout(settings.value(kLayoutSetting, 4).toInt());
  const QStringList keys = settings.value(kTilesSetting).toStringList();
  for (int index = 0; index < kTileCount && index < keys.size(); ++index) {
    tile_keys_[static_cast<std::size_t>(index)] = keys[index];
    RefreshTile(index);
  }
}

void ViewerWindow::SetCurrentTile(int index) {
  current_tile_ = index;
  statusBar()->showMessage(tr("tile %1").arg(index + 1));
}

int ViewerWindow::CurrentSlot() const {
  for (const auto& [id, device] : devices_) {
    if (device.monitor != nullptr && TileOf(id) == current_tile_) return device.monitor->slot();
  }
  return 0;
}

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

SettingsDialog* ViewerWindow::OpenSettings() {
  if (settings_ == nullptr) {
    const host::StreamdeskApi* api = &live_->api();
    settings_ = new SettingsDialog(
        [this, api](const QString& what, SettingsDialog::Work work) {
          RunCommand(what, [api, work = std::move(work)](int slot) { return work(slot, *api); });
        },
        this);
    connect(this, &ViewerWindow::commandDone, settings_, &SettingsDialog::OnDone);
  }
  settings_->show();
  settings_->raise();
  return settings_;
}

void ViewerWindow::CentreOn(int index, int x, int y) {
  const host::Picture* picture = grid_->tile(index)->picture();
  if (!ptz_panel_->clickCentres() || picture == nullptr || index != current_tile_) return;
  HotPointRequest request{};
  request.image_width = picture->width;
  request.image_height = picture->height;
  request.point_x = x;
  request.point_y = y;
  request.channel = ptz_panel_->channel();
  const host::ConfigCommand* centre = host::FindConfigCommand("ptz-click-to-centre");
  const host::StreamdeskApi* api = &live_->api();
  RunCommand(tr("centre"), [api, request, centre](int slot) mutable {
    return centre != nullptr && api->SetDeviceConfig(slot, centre->number, &request) == 1;
  });
}

void ViewerWindow::ConnectPtzPanel() {
  const host::StreamdeskApi* api = &live_->api();
  const auto serial = [this, api](unsigned char command) {
    const int channel = ptz_panel_->channel();
    const auto speed = static_cast<unsigned char>(ptz_panel_->speed());
    return [api, channel, command, speed](int slot) {
      return api->SendPtzCommand(static_cast<unsigned char>(slot), channel, command, speed) == 1;
    };
  };
  connect(ptz_panel_, &PtzPanel::moveRequested, this,
          [this, serial](unsigned char command) { RunCommand(tr("PTZ move"), serial(command)); });
  connect(ptz_panel_, &PtzPanel::stopRequested, this,
          [this, serial] { RunCommand(tr("PTZ stop"), serial(kPelcoDIndexes.stop)); });
  connect(ptz_panel_, &PtzPanel::presetsRequested, this, [this, api] {
    RunCommand(tr("presets"), [this, api](int slot) {
      auto list = std::make_shared<PresetList>();
      if (api->GetDeviceConfig(slot, host::kQueryPresetList, nullptr, list.get()) != 1) return false;
      std::vector<std::pair<int, QString>> presets;
      for (const PresetEntry& entry : list->entries) {
        if (entry.name[0] == '\0') break;
        presets.emplace_back(entry.number, QString::fromUtf8(entry.name, static_cast<int>(strnlen(entry.name, sizeof entry.name))));
      }
      QMetaObject::invokeMethod(this, [this, presets] { ptz_panel_->SetPresets(presets); }, Qt::QueuedConnection);
      return true;
    });
  });
  connect(ptz_panel_, &PtzPanel::storePresetRequested, this, [this, api](const QString& name) {
    const std::string text = name.toStdString();
    RunCommand(tr("store preset"), [api, text](int slot) {
      PtzLocation here{};
      if (api->GetDeviceConfig(slot, host::kQueryPtzLocation, nullptr, &here) != 1) return false;
      PresetEntry preset{};
      if (text.size() >= sizeof preset.name) return false;
      std::memcpy(preset.name, text.c_str(), text.size() + 1);
      preset.pan = here.pan;
      preset.tilt = here.tilt;
      preset.zoom = here.zoom;
      preset.focus = here.focus;
      return api->SetDeviceConfig(slot, host::kCommandAddPreset, &preset) == 1;
    });
    emit ptz_panel_->presetsRequested();
  });
  connect(ptz_panel_, &PtzPanel::goToPresetRequested, this, [this, api](int number) {
    RunCommand(tr("go to preset"), [api, number](int slot) {
      // The camera's settings hold each preset's position; the head is moved there.
      const host::ConfigQuery* camera = host::FindConfigQuery("camera");
      auto settings = std::make_shared<CameraSettings>();
      if (camera == nullptr || api->GetDeviceConfig(slot, camera->number, nullptr, settings.get()) != 1) return false;
      const int count = std::min(settings->preset_count, CAMERA_PRESETS);
      for (int index = 0; index < count; ++index) {
        const PresetEntry& preset = settings->presets[index];
        if (preset.number != number) continue;
        PtzLocation target{preset.pan, preset.tilt, preset.zoom, preset.focus};
        return api->SetDeviceConfig(slot, host::kCommandMoveTo, &target) == 1;
      }
      return false;
    });
  });
  connect(ptz_panel_, &PtzPanel::deletePresetRequested, this, [this, api](int number) {
    RunCommand(tr("delete preset"), [api, number](int slot) {
      const host::ConfigCommand* remove = host::FindConfigCommand("preset-delete");
      PresetEntry preset{};
      preset.number = number;
      return remove != nullptr && api->SetDeviceConfig(slot, remove->number, &preset) == 1;
    });
    emit ptz_panel_->presetsRequested();
  });
}

}  // namespace dvr::viewer
