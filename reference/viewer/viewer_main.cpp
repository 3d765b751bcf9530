// dvrviewer: the desktop viewer. Loads the libraries from the folder beside
// it (or --lib-dir), keeps its own copy of the shipped database (or
// --database), and shows the address book's devices in a live grid.
#include <cstdio>
#include <memory>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include "reference/host/database_session.h"
#include "reference/host/exit_codes.h"
#include "reference/host/host_libraries.h"
#include "reference/host/snapshot_png.h"
#include "reference/viewer/simulated_devices.h"
#include "reference/viewer/viewer_window.h"

namespace {

using dvr::host::ExitCode;
using dvr::host::HostError;

// The viewer's own database, made from the shipped one on first use.
std::string UserDatabase() {
  // The folder follows from the organisation and application names, so main sets those before this
  // runs.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString file = QDir(folder).filePath("DvrData.mdb");
  // An existing copy is used as it stands, so the user's address book survives later starts.
  if (QFileInfo::exists(file)) return file.toStdString();
  const std::string shipped = dvr::host::ShippedDatabase();
  if (shipped.empty()) throw HostError(ExitCode::kDatabaseNotOpen, "no --database given and no shipped database found");
  if (!QDir().mkpath(folder)) throw HostError(ExitCode::kDatabaseNotOpen, "cannot create " + folder.toStdString());
  return dvr::host::CopyDatabase(shipped, folder.toStdString());
}

// address[:port], or the rtsp:// or http:// URL of an ordinary camera, added
// to the address book unless it holds it already.
void AddDevice(dvr::viewer::ViewerWindow& window, const std::string& device) {
  // A device given without a port keeps the default port of DeviceLogin.
  dvr::host::DeviceLogin login;
  login.address = device;
  // Tested before the colon split, because a URL holds a colon too.
  if (device.find("://") != std::string::npos) {
    login.url = device;
    std::tie(login.address, login.port) = dvr::host::StreamUrlHost(device);
  } else if (const std::size_t colon = device.rfind(':'); colon != std::string::npos) {
    // Split at the last colon: "camera1:8000" gives address "camera1" and port 8000.
    login.address = device.substr(0, colon);
    bool valid = false;
    const int port = QString::fromStdString(device.substr(colon + 1)).toInt(&valid);
    // The range is checked before the narrowing cast, where 70000 would otherwise wrap to 4464.
    if (!valid || port < 1 || port > 65535) throw HostError(ExitCode::kBadArguments, "not a port: " + device);
    login.port = static_cast<uint16_t>(port);
  }
  // Reached with an empty address by input such as ":8000".
  if (login.address.empty()) throw HostError(ExitCode::kBadArguments, "no address in " + device);
  if (window.DeviceId(login.address, login.port) != 0) return;
  window.book().Add(login);
  // DeviceId searches the window's own map and not the book, so the map is reloaded here; a device
  // named twice on the command line is then added once.
  window.ReloadDevices();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The default-constructed QSettings of the window and the folder in UserDatabase both depend on
  // these two names. Changing either one makes the viewer look elsewhere for its saved layout and
  // its database.
  QCoreApplication::setOrganizationName("dvr");
  QCoreApplication::setApplicationName("dvrviewer");

  QCommandLineParser parser;
  parser.setApplicationDescription("The desktop viewer: the address book's devices in a live grid.");
  parser.addHelpOption();
  const QCommandLineOption library_folder("lib-dir", "The folder the libraries are loaded from.", "FOLDER");
  const QCommandLineOption database("database", "The database file (its address book).", "FILE");
  const QCommandLineOption snapshots("snapshots", "The folder PNG snapshots go to.", "FOLDER");
  const QCommandLineOption recordings("recordings", "The folder the companion records to.", "FOLDER");
  const QCommandLineOption simulate("simulate", "Start a simulated recorder and PTZ camera in this process.");
  const QCommandLineOption cameras("simulated-cameras", "How many PTZ cameras --simulate starts (default 1).", "COUNT", "1");
  const QCommandLineOption layout("layout", "Show 1, 4, 9 or 16 tiles.", "TILES");
  const QCommandLineOption connect_all("connect", "Connect every device of the address book at start.");
  const QCommandLineOption screenshot("screenshot", "Write the window as a PNG picture and exit.", "FILE");
  const QCommandLineOption after("after", "Seconds before --screenshot is taken (default 5).", "SECONDS", "5");
  parser.addOptions(
      {library_folder, database, snapshots, recordings, simulate, cameras, layout, connect_all, screenshot, after});
  parser.addPositionalArgument("devices", "ADDRESS[:PORT] of devices, or URL of ordinary RTSP or HTTP MJPEG cameras, to add to the address book when it lacks them.",
                               "[ADDRESS[:PORT]|URL...]");
  // Ends the process itself for --help and for options it does not know.
  parser.process(application);

  // Declared outside the try block because the screenshot callback and both handlers write to it.
  int status = 0;
  try {
    dvr::viewer::ViewerOptions options;
    options.library_folder = dvr::host::LibraryFolder(parser.value(library_folder).toStdString());
    // UserDatabase, which may copy the shipped file, runs only when no database was named.
    options.database = parser.isSet(database) ? parser.value(database).toStdString() : UserDatabase();
    options.snapshot_folder =
        parser.isSet(snapshots)
            ? parser.value(snapshots).toStdString()
            : QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).filePath("dvrviewer").toStdString();
    options.recording_folder =
        parser.isSet(recordings)
            ? parser.value(recordings).toStdString()
            : QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath("dvrviewer").toStdString();
    // Made before the window exists, so a folder that cannot be created stops the start. The
    // snapshot folder is made later, when a snapshot is written.
    if (!QDir().mkpath(QString::fromStdString(options.recording_folder))) {
      throw HostError(ExitCode::kFailure, "cannot create the recordings folder " + options.recording_folder);
    }
    std::unique_ptr<dvr::devsim::Simulator> simulator;  // outlives the window's connections to it
    dvr::viewer::ViewerWindow window(options);
    if (parser.isSet(layout)) {
      // The toolbar's action, so that the window shows and remembers it.
      QAction* tiles = window.findChild<QAction*>("layout" + parser.value(layout));
      // The window names its actions "layout" plus the tile count, so a count it does not offer
      // finds nothing.
      if (tiles == nullptr) throw HostError(ExitCode::kBadArguments, "--layout takes 1, 4, 9 or 16");
      // Triggering runs the same slot as a click, which sets the grid's layout and saves it.
      tiles->trigger();
    }
    if (parser.isSet(simulate)) {
      bool count_valid = false;
      const int count = parser.value(cameras).toInt(&count_valid);
      // Staying below kTileCount leaves at least one tile over for the simulated recorder.
      if (!count_valid || count < 1 || count >= dvr::viewer::kTileCount) {
        throw HostError(ExitCode::kBadArguments, "--simulated-cameras takes 1 to 15");
      }
      simulator = dvr::viewer::StartSimulatedDevices(window.book(), count);
      // Brings the simulated devices into the window's map before the positional devices are
      // checked against it and ConnectAll walks it.
      window.ReloadDevices();
    }
    for (const QString& device : parser.positionalArguments()) AddDevice(window, device.toStdString());
    // Comes after every addition, because ConnectAll goes through the map once. The logins run on
    // worker threads, so the window appears without waiting for them.
    if (parser.isSet(connect_all)) window.ConnectAll();
    window.show();
    if (parser.isSet(screenshot)) {
      bool seconds_valid = false;
      const double seconds = parser.value(after).toDouble(&seconds_valid);
      if (!seconds_valid || seconds < 0) throw HostError(ExitCode::kBadArguments, "--after takes a number of seconds");
      const QString file = parser.value(screenshot);
      // Fires once exec is running, 2500 ms from here for "--after 2.5". The captured references
      // stay valid because exec returns inside this same block.
      QTimer::singleShot(static_cast<int>(seconds * 1000), &window, [&window, &status, file] {
        if (!window.grab().save(file, "PNG")) {
          std::fprintf(stderr, "dvrviewer: cannot write %s\n", file.toLocal8Bit().constData());
          status = static_cast<int>(ExitCode::kFailure);
        }
        QCoreApplication::quit();
      });
    }
    const int result = application.exec();
    // A failed screenshot has already set its status, and the normal result of quit, 0, must not
    // replace it.
    if (status == 0) status = result;
  } catch (const HostError& error) {
    std::fprintf(stderr, "dvrviewer: %s\n", error.what());
    status = static_cast<int>(error.code());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dvrviewer: %s\n", error.what());
    status = static_cast<int>(ExitCode::kFailure);
  }
  // By now the try block has destroyed the window and the simulator, after an error as well as
  // after a normal end.
  dvr::host::ReleaseDrawingCaches();
  return status;
}
