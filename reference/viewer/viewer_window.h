// The viewer's main window: the device list of the address book with add,
// edit, remove, connect and disconnect, and the live grid. Logins and
// logouts run on a worker pool (they wait on the device, and the library
// calls of the live session run one at a time), so the window keeps serving
// events while a device does not answer; their results come back as queued
// calls. The layout and which device shows on which tile are remembered.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include "reference/host/database_session.h"
#include "reference/host/live_session.h"
#include "reference/host/message_loop.h"
#include "reference/host/playback_session.h"
#include "reference/viewer/address_book.h"
#include "reference/viewer/device_list.h"
#include "reference/viewer/device_recordings_panel.h"
#include "reference/viewer/file_repair_panel.h"
#include "reference/viewer/event_log.h"
#include "reference/viewer/live_feed.h"
#include "reference/viewer/live_grid.h"
#include "reference/viewer/playback_window.h"
#include "reference/viewer/ptz_panel.h"
#include "reference/viewer/settings_dialog.h"
#include "reference/viewer/viewer_host_window.h"

namespace dvr::viewer {

struct ViewerOptions {
  std::string library_folder;  // where the libraries are loaded from
  std::string database;        // the database file (its address book)
  std::string snapshot_folder; // where PNG snapshots go
  std::string recording_folder;  // where the companion records to
};

enum class DeviceState { kOff, kConnecting, kLive, kBroken, kFailed };

class ViewerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Throws HostError when a library, the engine or the database cannot be loaded.
  explicit ViewerWindow(const ViewerOptions& options, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  AddressBook& book() { return *book_; }
  host::DatabaseSession& database() { return *database_; }
  EventLog* eventLog() const { return event_log_; }
  LiveGrid* grid() const { return grid_; }
  DeviceList* deviceList() const { return device_list_; }
  PtzPanel* ptzPanel() const { return ptz_panel_; }
  // The tile the PTZ pad and the tile actions work on.
  int currentTile() const { return current_tile_; }
  void SetCurrentTile(int index);
  // The settings dialog of the current tile's device, shown.
  SettingsDialog* OpenSettings();
  // The playback window over the recordings the record log lists, shown
  // (one at a time); nullptr, with the reason shown, when it cannot start.
  PlaybackWindow* OpenPlayback();

  // Rereads the address book into the device list.
  void ReloadDevices();
  void Connect(int id);
  void Disconnect(int id);
  void ConnectAll();
  // The address book row of address:port, 0 when none.
  int DeviceId(const std::string& address, uint16_t port) const;
  DeviceState State(int id) const;
  int Relogins(int id) const;
  // The first tile that shows device id (whole or a channel), -1 when none does.
  int TileOf(int id) const;
  // Shows device id (0: none) on tile index: the whole device (channel 0) or
  // one channel of a recorder, which asks the recorder for its split output.
  // Another tile showing the same leaves it.
  void AssignTile(int index, int id, int channel = 0);
  // Tiles from and to exchange what they show.
  void SwapTiles(int from, int to);
  // The tile's picture at full size as a PNG in the snapshot folder, with
  // its overlay texts; snapshotWritten names the file. Written at once (its
  // path returned) when the tile shows a full-size picture; else the tile
  // asks for full size and the next full-size picture is written (empty
  // returned). Empty and nothing written when the tile shows no picture.
  QString Snapshot(int index);
  // The sound of tile index's device on or off. One device is heard at a
  // time, at its own volume: the one switched on last, else the one
  // connected last (a login takes the sound).
  void SetSound(int index, bool on);
  // The volume of tile index's device, 0..100 %.
  void SetVolume(int index, int percent);
  // Whether tile index's device is heard, and its volume.
  bool Sound(int index) const;
  int Volume(int index) const;
  // Starts or stops the companion's recording of tile index's connection;
  // false when the companion refused.
  bool SetRecording(int index, bool on);
  bool Recording(int index) const;
  // The recorder on tile index shows channel 1..4 full screen, or 0 all of
  // them split (the library's recorder view keys); answered with commandDone.
  void ShowRecorderChannel(int index, int channel);

  // The playback library's session, made on first use; throws HostError
  // when the library or the engine cannot be loaded.
  host::PlaybackSession& playback();
  // The panels of what a device holds and of the damaged recordings, shown
  // with the address book's devices; nullptr (the reason in the status bar)
  // when the playback library cannot be loaded.
  DeviceRecordingsPanel* OpenDeviceRecordings();
  FileRepairPanel* OpenFileRepair();

 signals:
  // The device list and the tiles' status strips have been brought up to date.
  void statusShown();
  // The snapshot of tile index has been written to path.
  void snapshotWritten(int index, const QString& path);
  // A device command of the PTZ pad has been answered (ok: the library said 1).
  void commandDone(const QString& what, bool ok);

 private:
  // The device recordings panel's last search, on the playback window's timeline.
  void ShowDeviceSpans();
  struct Device {
    BookEntry entry;
    DeviceState state = DeviceState::kOff;
    QString error;
    host::ConnectionMonitor* monitor = nullptr;
    std::shared_ptr<LiveFeed> feed;
    bool sound = true;
    int volume = 100;  // %
    double rate = 0;  // pictures a second, measured each status interval
    bool recording = false;
  };

  static QString Key(const host::DeviceLogin& login);
  Device* Find(int id);
  const Device* Find(int id) const;
  Device* FindSlot(uintptr_t slot);
  // The device tile index shows, nullptr when none.
  Device* DeviceOn(int index);
  const Device* DeviceOn(int index) const;
  void RefreshTilesOf(const Device& device);
  // Shows the feed's newest picture in every tile that shows its connection.
  void ShowNewest(const LiveFeed& feed);
  // Only heard's sound plays (nullptr: none), at its volume.
  void HearOnly(Device* heard);
  // Asks the engine for the pictures of the connection tile index shows at
  // the largest size any of its tiles wants.
  void OnConnected(int id, host::ConnectionMonitor* monitor);
  void OnConnectFailed(int id, const QString& error);
  void OnPosted(quint32 message, quintptr wparam, qintptr lparam);
  void OnPicture(int id);
  void ScaleTile(int index);
  QString WriteSnapshot(int index);
  void MeasureRates();
  void RefreshStatus();
  void RefreshTile(int index);
  void ShowTileMenu(int index, const QPoint& position);
  void AddDevice();
  void EditDevice();
  void RemoveDevice();
  int SelectedDevice() const;
  void SaveSettings() const;
  void RestoreSettings();
  QString StatusText(const Device& device) const;
  // The slot of the connection the current tile shows, 0 when none.
  int CurrentSlot() const;
  // Runs work (true: the library accepted) on the device-command thread, in
  // the order asked, and reports it with commandDone.
  void RunCommand(const QString& what, std::function<bool(int slot)> work);
  void ConnectPtzPanel();
  // Shows the PTZ pad the moves of the serial protocol of the current tile's
  // device on the pad's channel.
  void RefreshPtzPad();
  // Centres the camera of tile index on x, y of its picture when the pad says so.
  void CentreOn(int index, int x, int y);

  const ViewerOptions options_;
  host::MessageLoop loop_;
  std::unique_ptr<host::DatabaseSession> database_;
  std::unique_ptr<AddressBook> book_;
  ViewerHostWindow* host_window_;
  std::unique_ptr<host::LiveSession> live_;
  QThreadPool workers_;
  QThreadPool device_commands_;  // one thread: a release never overtakes its press
  std::map<int, Device> devices_;
  std::array<QString, kTileCount> tile_keys_;  // the address:port each tile shows
  std::array<int, kTileCount> tile_channels_{};  // and which channel of it (0: the whole device)
  LiveGrid* grid_;
  DeviceList* device_list_;
  PtzPanel* ptz_panel_;
  EventLog* event_log_;
  SettingsDialog* settings_ = nullptr;
  // The program's one playback session (Rewindle is one per process), made
  // on first use, shared by the playback window and the panels.
  std::unique_ptr<host::PlaybackSession> playback_;
  QPointer<PlaybackWindow> playback_window_;  // deleted when closed
  DeviceRecordingsPanel* device_recordings_ = nullptr;
  FileRepairPanel* file_repair_ = nullptr;
  int current_tile_ = 0;
  QTimer status_timer_;
};

}  // namespace dvr::viewer
