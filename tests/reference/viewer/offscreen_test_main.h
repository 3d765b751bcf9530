// The main of a viewer Qt Test program: offscreen, with HOME and the XDG
// folders in a temporary folder (so QSettings and the user's files stay
// there), no sound device and no trace, then the test object's cases.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace dvr::viewer {

template <typename Test>
int RunOffscreenTest(int argc, char** argv, const char* application_name) {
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
