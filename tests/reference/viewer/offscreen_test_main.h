// What the main of a viewer window test does: HOME and the XDG folders in a
// temporary folder (so that QSettings and the viewer's own database copy
// land there), the offscreen platform, no sound device, and no database
// password or trace taken from the caller's environment; then it runs Test.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace dvr::viewer {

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
