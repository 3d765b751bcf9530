// Log.cgi: the event log a simulated device fills with its own events,
// paged newest first, in the line form "<n> <kind> YYYY/MM/DD HH:MM:SS <channel> <text>".
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/http_fetch.h"

namespace dvr::devsim {
namespace {

using test::Fetch;

// Fields stand in the order the line form is scanned; those a bad line does not reach keep their
// zeros.
struct EventLine {
  int number = 0, kind = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int channel = 0;
  std::string text;
};

// The lines after the two status lines, each read as the event-log line form.
std::vector<EventLine> Events(SimulatedDevice& device, const std::string& command, int count) {
  const auto reply = Fetch(device.base_url() + "/cgi-bin/supervisor/Log.cgi?action=query&type=event_log&command=" +
                           command + "&log_num=" + std::to_string(count) + "&log_type=ALL");
  EXPECT_EQ(reply.body.substr(0, 5), "0\nOK\n") << reply.body;
  std::vector<EventLine> out;
  // Skips the five characters of "0\nOK\n", so the first line read is an event.
  std::istringstream lines(reply.body.substr(5));
  for (std::string line; std::getline(lines, line);) {
    EventLine e;
    char text[64] = "";
    // %63[^\n] takes the rest of the line with its spaces and leaves one byte of text for the
    // terminator. It needs at least one character, so an event without text would give 9 instead
    // of 10.
    const int read = std::sscanf(line.c_str(), "%d %d %d/%d/%d %d:%d:%d %d %63[^\n]", &e.number, &e.kind, &e.year,
                                 &e.month, &e.day, &e.hour, &e.minute, &e.second, &e.channel, text);
    EXPECT_EQ(read, 10) << line;
    e.text = text;
    out.push_back(e);
  }
  return out;
}

TEST(LogCgi, TheDevicesOwnEventsNewestFirst) {
  Simulator simulator;
  SimulatedDevice& camera = simulator.AddCamera();
  auto events = Events(camera, "latest", 18);
  // A fresh device has already logged one event of its own, and numbering starts at 1.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].number, 1);
  EXPECT_EQ(events[0].kind, 1);
  EXPECT_EQ(events[0].text, "Power on");

  test::FetchOptions wrong;
  // The user stays the default "admin", which the event text repeats. The default Basic login is
  // sent with the first request, so one Fetch makes one failed login.
  wrong.password = "nope";
  Fetch(camera.base_url() + "/kmx/device", wrong);
  Fetch(camera.base_url() + "/cgi-bin/supervisor/Time.cgi?action=set&year=2030&month=7&day=14&hour=9&minute=30");
  Fetch(camera.base_url() + "/cgi-bin/user/Config.cgi?action=set&General.DeviceTitle=Gate");
  // Going down adds no line: the five events expected below are power on, three from the requests
  // and one from the restore.
  camera.StopNetwork();
  ASSERT_TRUE(camera.RestoreNetwork());

  events = Events(camera, "latest", 18);
  ASSERT_EQ(events.size(), 5u);
  const std::pair<int, const char*> expected[] = {
      {6, "Network restored"}, {4, "Config changed"}, {3, "Time set"}, {2, "Login failed admin"}, {1, "Power on"}};
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Newest first means falling numbers: of five events, index 0 has number 5 and index 4 has
    // number 1.
    EXPECT_EQ(events[i].number, static_cast<int>(events.size() - i));
    EXPECT_EQ(events[i].kind, expected[i].first);
    EXPECT_EQ(events[i].text, expected[i].second);
  }
  // Taken at the device time, which the clock change moved.
  EXPECT_EQ(events[2].year, 2030);
  // Index 2 is the "Time set" event itself, so it already carries the new time and not the one
  // before the change.
  EXPECT_EQ(events[2].month, 7);
  EXPECT_EQ(events[2].hour, 9);
  EXPECT_EQ(events[2].minute, 30);
}

TEST(LogCgi, PagesBackwardAndForwardAndCleans) {
  Simulator simulator;
  SimulatedDevice& recorder = simulator.AddRecorder();
  for (int i = 0; i < 24; ++i) {
    Fetch(recorder.base_url() + "/cgi-bin/user/Config.cgi?action=set&DVR.Display.QuadSeqDuration=" + std::to_string(i));
  }
  // 25 events: power on and 24 changes.
  auto page = Events(recorder, "latest", 18);
  ASSERT_EQ(page.size(), 18u);
  EXPECT_EQ(page.front().number, 25);
  EXPECT_EQ(page.back().number, 8);
  // The device remembers where the last page ended. That page showed 25 down to 8, so only 7 to 1
  // are left, fewer than the 18 asked for.
  page = Events(recorder, "backward", 18);
  ASSERT_EQ(page.size(), 7u);
  EXPECT_EQ(page.front().number, 7);
  EXPECT_EQ(page.back().number, 1);
  // Past the oldest event the reply is still OK, with no lines.
  EXPECT_TRUE(Events(recorder, "backward", 18).empty());
  // Turning round at the old end gives a full page again, headed by 18 and not by the newest
  // event, 25.
  page = Events(recorder, "forward", 18);
  ASSERT_EQ(page.size(), 18u);
  EXPECT_EQ(page.front().number, 18);

  EXPECT_EQ(Fetch(recorder.base_url() + "/cgi-bin/supervisor/Log.cgi?action=query&type=event_log&command=clean").body,
            "0\nOK\n");
  // Cleaning leaves the log empty and adds no event about itself.
  EXPECT_TRUE(Events(recorder, "latest", 18).empty());
  // An unknown command is refused in the first body line, so the body is compared and not the HTTP
  // status.
  EXPECT_EQ(Fetch(recorder.base_url() +
                  "/cgi-bin/supervisor/Log.cgi?action=query&type=event_log&command=sideways&log_num=1&log_type=ALL")
                .body.substr(0, 3),
            "-1\n");
}

}  // namespace
}  // namespace dvr::devsim
