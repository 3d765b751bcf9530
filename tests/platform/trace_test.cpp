/*
 * Checks where a trace text goes: to an installed sink, to standard error, to a file, or nowhere.
 * Tests of the setting change the environment variable, install an empty sink to make the channel
 * forget its last choice, and then write or query. That order matters, because the channel keeps
 * its choice for the whole process and a changed variable alone has no effect. Tests of a sink
 * install a callback that collects the texts and leave the variable alone.
 */
#include "platform/trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"

namespace platform {
namespace {

using dvr::test::ReadFile;
using dvr::test::TemporaryFolder;
using dvr::test::WriteFile;
using dvr::test::ScopedEnvironment;

constexpr const char* kSetting = "DVR_TRACE";

class TraceTest : public testing::Test {
 protected:
  // Each test starts and ends with the channel reading its setting afresh.
  void SetUp() override { InstallTraceSink({}); }
  // Sinks refer to locals of the test body, so none may stay installed for a later test.
  void TearDown() override { InstallTraceSink({}); }

  // What the channel writes to standard error while action runs.
  std::string StandardErrorDuring(const std::function<void()>& action) {
    // Works on the descriptor, so output is caught whether or not it passes through a stream. The
    // file name is the same for each call and O_TRUNC drops what an earlier call captured. The
    // action has to return normally, as the restore is a plain statement after it.
    const std::string path = folder_.File("stderr");
    const int capture = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Keeps the real standard error reachable while descriptor 2 points at the file.
    const int saved = dup(STDERR_FILENO);
    dup2(capture, STDERR_FILENO);
    action();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(capture);
    return ReadFile(path);
  }

  // A new fixture object is made for each test, so file names need to differ only within one test.
  TemporaryFolder folder_;
};

TEST_F(TraceTest, SinkCapturesEachTextUnchanged) {
  std::vector<std::string> texts;
  // The text is copied into a string, since the view is only relied on during the call.
  InstallTraceSink([&texts](std::string_view text) { texts.emplace_back(text); });
  TraceWrite("CH 3 Relogin interval time 6\n");
  TraceWrite("no line end");
  EXPECT_EQ(texts, (std::vector<std::string>{"CH 3 Relogin interval time 6\n", "no line end"}));
}

TEST_F(TraceTest, TextsAreCutToTheLimit) {
  std::vector<std::string> texts;
  InstallTraceSink([&texts](std::string_view text) { texts.emplace_back(text); });
  const std::string exact(kTraceTextLimit, 'e');
  // Five characters too long, with a tail unlike the filler: the result shows that the front is
  // kept and nothing is added to mark the cut.
  const std::string longer = std::string(kTraceTextLimit, 'a') + "bcdef";
  TraceWrite(exact);
  TraceWrite(longer);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], exact);
  EXPECT_EQ(texts[1], std::string(kTraceTextLimit, 'a'));
}

TEST_F(TraceTest, SettingChoosesStandardErrorOrNothing) {
  struct Case {
    const char* setting;  // nullptr: unset
    std::string expected;
  };
  // Unset and empty mean the same: no output.
  const Case cases[] = {{nullptr, ""}, {"", ""}, {"stderr", "to standard error\n"}};
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.setting == nullptr ? "unset" : test_case.setting);
    ScopedEnvironment setting(kSetting, test_case.setting);
    InstallTraceSink({});
    // The first text after the sink change comes inside the action, so the setting is read while
    // standard error is already redirected.
    EXPECT_EQ(StandardErrorDuring([] { TraceWrite("to standard error\n"); }), test_case.expected);
  }
}

// The query answers what a text written at that moment would do.
TEST_F(TraceTest, EnabledWhenATextWouldGoSomewhere) {
  struct Case {
    const char* setting;  // nullptr: unset
    bool enabled;
  };
  const std::string file = folder_.File("enabled.log");
  // The parent folder does not exist, so the file cannot be opened and the query has to say so
  // instead of trusting the setting.
  const std::string unopenable = folder_.File("missing-folder/trace.log");
  const Case cases[] = {{nullptr, false}, {"", false}, {"stderr", true}, {file.c_str(), true}, {unopenable.c_str(), false}};
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.setting == nullptr ? "unset" : test_case.setting);
    ScopedEnvironment setting(kSetting, test_case.setting);
    InstallTraceSink({});
    EXPECT_EQ(TraceEnabled(), test_case.enabled);
    EXPECT_EQ(TraceEnabled(), test_case.enabled);  // the answer kept from the first query
    // A sink receives every text whatever the setting says, until it is removed.
    InstallTraceSink([](std::string_view) {});
    EXPECT_TRUE(TraceEnabled());
    InstallTraceSink({});
    // The sink only hid the setting: once it is removed, the setting decides again.
    EXPECT_EQ(TraceEnabled(), test_case.enabled);
  }
}

// The setting is read at the first query or text after a sink change,
// whichever comes first, and the query agrees with the text written next.
TEST_F(TraceTest, EnabledFollowsASettingChangedBeforeTheNextSinkChange) {
  // Starts from an unset variable even if the test program was run with one.
  ScopedEnvironment off(kSetting, nullptr);
  InstallTraceSink({});
  EXPECT_FALSE(TraceEnabled());
  {
    ScopedEnvironment on(kSetting, "stderr");
    EXPECT_FALSE(TraceEnabled());  // read once, kept until the next sink change
    InstallTraceSink({});
    // Here a text, not a query, is what makes the channel read the setting.
    EXPECT_EQ(StandardErrorDuring([] { TraceWrite("written\n"); }), "written\n");
    EXPECT_TRUE(TraceEnabled());
  }
  // The variable is unset again as the inner guard has gone, but the channel still holds the
  // standard error choice until this call.
  InstallTraceSink({});
  EXPECT_FALSE(TraceEnabled());
}

TEST_F(TraceTest, FileSettingAppendsEachTextWhole) {
  const std::string path = folder_.File("trace.log");
  // Existing content shows that the file is appended to, not truncated.
  WriteFile(path, "earlier\n");
  chmod(path.c_str(), 0600);
  ScopedEnvironment setting(kSetting, path.c_str());
  InstallTraceSink({});
  TraceWrite("first\n");
  TraceWrite(std::string(kTraceTextLimit + 10, 'x'));
  TraceWrite("second\n");
  // The long text loses its ten extra characters and gets no line end, so "second" follows
  // directly on the last x.
  EXPECT_EQ(ReadFile(path), "earlier\nfirst\n" + std::string(kTraceTextLimit, 'x') + "second\n");
}

TEST_F(TraceTest, FileIsCreatedPrivate) {
  const std::string path = folder_.File("new-trace.log");
  ScopedEnvironment setting(kSetting, path.c_str());
  InstallTraceSink({});
  TraceWrite("created\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The mask removes the file type bits. A file created with 0666 under the common umask 022 would
  // show 0644 here and fail.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(path), "created\n");
}

// Texts from several threads never interleave: the file is a sequence of
// whole texts.
TEST_F(TraceTest, ConcurrentTextsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kTextsPerThread = 200;
  constexpr std::size_t kTextLength = 200;
  const std::string path = folder_.File("concurrent.log");
  ScopedEnvironment setting(kSetting, path.c_str());
  InstallTraceSink({});
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kThreads; ++writer) {
    writers.emplace_back([writer] {
      // 199 letters and a line end make 200 bytes, with a letter of its own for each thread: a to
      // d.
      const std::string text = std::string(kTextLength - 1, static_cast<char>('a' + writer)) + "\n";
      for (int count = 0; count < kTextsPerThread; ++count) TraceWrite(text);
    });
  }
  for (std::thread& writer : writers) writer.join();

  const std::string written = ReadFile(path);
  // 4 * 200 * 200 = 160,000 bytes, so no text was lost or cut. The loop below relies on this to
  // step in whole texts.
  ASSERT_EQ(written.size(), kThreads * kTextsPerThread * kTextLength);
  for (std::size_t start = 0; start < written.size(); start += kTextLength) {
    const std::string text = written.substr(start, kTextLength);
    // The first letter tells which thread wrote the text and the rest has to match it. The order
    // of the threads is left open.
    ASSERT_EQ(text, std::string(kTextLength - 1, text[0]) + "\n") << "at " << start;
  }
}

}  // namespace
}  // namespace platform
