// What the viewer window tests share (each target defines DVR_TEST_LIB_DIR,
// DVR_TEST_DATABASE and DVR_TEST_OUTPUT_DIR): the viewer's options in a
// temporary folder, and what their main does.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "reference/host/database_session.h"
#include "reference/viewer/viewer_window.h"

namespace dvr::viewer {

// The staged libraries, a fresh copy of the shipped database, and the
// snapshots and recordings (made) in folder.
inline ViewerOptions TestViewerOptions(const QTemporaryDir& folder) {
  ViewerOptions options;
  options.library_folder = DVR_TEST_LIB_DIR;
  options.database = host::CopyDatabase(DVR_TEST_DATABASE, folder.path().toStdString());
  options.snapshot_folder = folder.filePath("snapshots").toStdString();
  options.recording_folder = folder.filePath("recordings").toStdString();
  QDir().mkpath(folder.filePath("recordings"));
  return options;
}

// The widget's picture as NAME.png beside the test results.
inline void SavePicture(QWidget* widget, const QString& name) {
  widget->grab().save(QDir(DVR_TEST_OUTPUT_DIR).filePath(name + ".png"), "PNG");
}

// HOME and the XDG folders in a temporary folder (so that QSettings and the
// viewer's own database copy land there), the offscreen platform, no sound
// device, and no database password or trace taken from the caller's
// environment; then runs Test.
template <typename Test>
int RunOffscreenTest(const char* application_name, int argc, char** argv) {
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
  QCoreApplication::setApplicationName(application_name);
  Test test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace dvr::viewer
