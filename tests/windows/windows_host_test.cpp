// The three DLLs driven as a Windows host drives them: each loaded with
// LoadLibrary, every export of its list looked up by name with
// GetProcAddress, notifications posted to a real message-only window,
// Keepbook on a database made by the Linux build, Rewindle and Streamdesk
// with the test engines.
#include <gtest/gtest.h>

#include <windows.h>
#undef ReportEvent  // windows.h renames the test engine's own ReportEvent

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "keepbook.h"
#include "rewindle.h"
#include "streamdesk.h"
#include "tests/support/loaded_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_capturist_client.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_live_engine.h"
#include "tests/support/test_playback_engine.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

constexpr char kAddressPassword[] = "s3cret-pw";

struct Deliverable {
  const char* library;
  const char* export_list;
};

constexpr Deliverable kDeliverables[] = {
    {DVR_STREAMDESK_DLL, DVR_STREAMDESK_EXPORT_LIST},
    {DVR_REWINDLE_DLL, DVR_REWINDLE_EXPORT_LIST},
    {DVR_KEEPBOOK_DLL, DVR_KEEPBOOK_EXPORT_LIST},
};

// The names of an export list: one a line, comment lines start with '#'.
std::vector<std::string> ExportNames(const char* list) {
  std::ifstream in(list);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_')) names.push_back(line);
  }
  return names;
}

// A path as a Windows host writes it: drive, backslashes.
std::string WindowsPath(const std::string& path) {
  std::string result = fs::path(path).make_preferred().string();
  return result;
}

TEST(WindowsHostTest, EveryExportOfEachListIsFoundByNameAndInternalsAreNot) {
  for (const Deliverable& deliverable : kDeliverables) {
    const HMODULE module = LoadLibraryA(deliverable.library);
    ASSERT_NE(module, nullptr) << deliverable.library << ": error " << GetLastError();
    const std::vector<std::string> names = ExportNames(deliverable.export_list);
    ASSERT_FALSE(names.empty()) << deliverable.export_list;
    for (const std::string& name : names) {
      EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << deliverable.library << " lacks " << name;
    }
    // The private SQLCipher and the platform layer stay inside.
    EXPECT_EQ(GetProcAddress(module, "sqlite3_open_v2"), nullptr) << deliverable.library;
    EXPECT_EQ(GetProcAddress(module, "_ZN8platform10LoadModuleEPKc"), nullptr) << deliverable.library;
    FreeLibrary(module);
  }
}

// Keepbook's exports as a host binds them.
struct Keepbook {
  explicit Keepbook(const LoadedModule& module) {
    module.Require(&initial, "DBDllInitial");
    module.Require(&close, "DBDllClose");
    module.Require(&add_record, "DBAddRecord");
    module.Require(&execute, "DBExecuteSQL");
    module.Require(&open_table, "DBOpenTable");
    module.Require(&move_next, "DBMoveNext");
    module.Require(&integer, "DBGetIntItem");
    module.Require(&text, "DBGetStrItem");
    module.Require(&close_table, "DBCloseTable");
  }
  decltype(&::DBDllInitial) initial = nullptr;
  decltype(&::DBDllClose) close = nullptr;
  decltype(&::DBAddRecord) add_record = nullptr;
  decltype(&::DBExecuteSQL) execute = nullptr;
  decltype(&::DBOpenTable) open_table = nullptr;
  decltype(&::DBMoveNext) move_next = nullptr;
  decltype(&::DBGetIntItem) integer = nullptr;
  decltype(&::DBGetStrItem) text = nullptr;
  decltype(&::DBCloseTable) close_table = nullptr;
};

// Rewindle's exports as a host binds them.
struct Rewindle {
  explicit Rewindle(const LoadedModule& module) {
    module.Require(&initial, "PlaybackDllInitail");
    module.Require(&close, "PlaybackDllClose");
    module.Require(&register_window, "RegMsgHwnd");
    module.Require(&allocate, "PlaybackInitial");
    module.Require(&start, "PlaybackStart");
    module.Require(&marker, "_Z10fnRewindlev");
  }
  decltype(&::PlaybackDllInitail) initial = nullptr;
  decltype(&::PlaybackDllClose) close = nullptr;
  decltype(&::RegMsgHwnd) register_window = nullptr;
  decltype(&::PlaybackInitial) allocate = nullptr;
  decltype(&::PlaybackStart) start = nullptr;
  int (*marker)() = nullptr;
};

class WindowsKeepbookTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module_.handle(), nullptr) << module_.error();
    fs::copy_file(DVR_LINUX_DATABASE, database_);
  }

  // The database opened as a Windows host opens it: absolute paths with a
  // drive and backslashes.
  void Open() { keepbook_.initial((WindowsPath(folder_.path()) + "\\").c_str(), database_.c_str()); }

  TemporaryFolder folder_;
  const std::string database_ = WindowsPath(folder_.File("DvrData.mdb"));
  LoadedModule module_{DVR_KEEPBOOK_DLL};
  Keepbook keepbook_{module_};
};

// The compaction pass runs when the folder and the database's name together
// name the file: the database given by its name in the current folder.
class WindowsCompactionTest : public WindowsKeepbookTest {
 protected:
  void SetUp() override {
    WindowsKeepbookTest::SetUp();
    started_in_ = fs::current_path();
    fs::current_path(folder_.path());
    std::ofstream(scratch_, std::ios::binary) << "left by a pass that died";
  }
  void TearDown() override { fs::current_path(started_in_); }

  bool OpenByName() {
    keepbook_.initial((WindowsPath(folder_.path()) + "\\").c_str(), "DvrData.mdb");
    const bool opened = keepbook_.open_table("SELECT * FROM dbversion") == 1;
    keepbook_.close_table();
    keepbook_.close();
    return opened;
  }

  // A living pass holds the scratch file's claim: its lock on the byte far
  // past any database's end.
  static bool HoldClaim(HANDLE file) {
    OVERLAPPED where{};
    where.OffsetHigh = 0x7FFFFFFF;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
  }

  fs::path started_in_;
  const std::string scratch_ = folder_.File("DvrData3.mdb");
};

TEST_F(WindowsCompactionTest, AScratchFileThatNoPassHoldsIsRemovedAndThePassRuns) {
  ASSERT_TRUE(OpenByName()) << "the database did not open";
  EXPECT_FALSE(fs::exists(scratch_)) << "the dead pass's scratch file stays";
}

TEST_F(WindowsCompactionTest, AScratchFileThatALivingPassHoldsStays) {
  const HANDLE held = CreateFileA(scratch_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(HoldClaim(held));
  EXPECT_TRUE(OpenByName()) << "the database did not open";
  CloseHandle(held);
  ASSERT_TRUE(fs::exists(scratch_)) << "the living pass's scratch file was removed";
  std::ifstream in(scratch_, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "left by a pass that died");
}

TEST_F(WindowsKeepbookTest, ADatabaseMadeByTheLinuxBuildOpensAtItsWindowsPathAndTakesWrites) {
  ASSERT_EQ(database_.substr(1, 2), ":\\") << database_;
  Open();
  ASSERT_EQ(keepbook_.open_table("SELECT * FROM dbversion"), 1) << "the database did not open";
  int version = 0;
  EXPECT_EQ(keepbook_.integer("version", &version), 1);
  EXPECT_EQ(version, 4);
  keepbook_.close_table();
  EXPECT_EQ(keepbook_.execute("INSERT INTO log (ID, Event, IP) VALUES (7, 'Written on Windows', '10.1.2.3')"), 1);
  // The address-book password is sealed with DPAPI (read_on_linux.sh sees
  // only the sealed form in the file).
  LoginParams login{};
  std::strcpy(login.address, "10.9.9.9");
  std::strcpy(login.password, kAddressPassword);
  EXPECT_EQ(keepbook_.add_record(KEEPBOOK_ADDRESS_BOOK, &login), 1);
  keepbook_.close();

  // Opened again, the row is there (the upkeep at opening renumbers the log).
  Open();
  ASSERT_EQ(keepbook_.open_table("SELECT * FROM log WHERE IP = '10.1.2.3'"), 1);
  char event[256] = {};
  EXPECT_EQ(keepbook_.text("Event", event), 1);
  EXPECT_STREQ(event, "Written on Windows");
  keepbook_.close_table();
  ASSERT_EQ(keepbook_.open_table("SELECT * FROM addressbook"), 1);
  char password[256] = {};
  EXPECT_EQ(keepbook_.text("Password", password), 1);
  EXPECT_STREQ(password, kAddressPassword) << "the sealed password reads back in clear";
  keepbook_.close_table();
  keepbook_.close();
  EXPECT_FALSE(fs::exists(folder_.File("DvrData3.mdb"))) << "the compaction's scratch file is left";

  // Handed back for the Linux build to read (windows_database_opens_on_linux).
  fs::copy_file(database_, DVR_WINDOWS_WRITTEN_DATABASE, fs::copy_options::overwrite_existing);
}

// Windows file names ignore ASCII letter case and nothing else: a recording
// that cannot be read marks the record-log rows of its path in any ASCII
// case, and no row whose path differs in another byte (a Latin-1 letter and
// its capital are other files to the mark).
TEST_F(WindowsKeepbookTest, AnUnreadableRecordingMarksItsRowsInAnyAsciiCaseOnly) {
  struct Row {
    const char* name;
    bool marked;
  };
  const Row rows[] = {
      {"Cam1.kmx", true},      {"cam1.kmx", true},      {"CAM1.KMX", true},      {"Cam2.kmx", false},
      {"caf\xE9.kmx", true},   {"CAF\xE9.KMX", true},   {"caf\xC9.kmx", false},  {"caf\xE8.kmx", false},
      {"caf\xFF.kmx", false},  {"50%_a.kmx", true},     {"50XXa.kmx", false},
  };
  const char* const unreadable[] = {"Cam1.kmx", "caf\xE9.kmx", "50%_A"};
  // The names' bytes as they stand (a path object would take them for text
  // of some code page and convert them).
  const std::string folder = WindowsPath(folder_.path()) + "\\";
  Open();
  std::vector<int> expected;
  int id = 0;
  for (const Row& row : rows) {
    const std::string statement = "INSERT INTO recordlog (ID, IP, FileURL, ErrorMark) VALUES (" +
                                  std::to_string(++id) + ", '10.0.0.1', '" + folder + row.name + "', 0)";
    ASSERT_EQ(keepbook_.execute(statement.c_str()), 1) << statement;
    if (row.marked) expected.push_back(id);
  }

  LoadedModule module(DVR_REWINDLE_DLL);
  ASSERT_NE(module.handle(), nullptr) << module.error();
  const Rewindle rewindle(module);
  TestPlaybackEngine engine;
  ASSERT_EQ(rewindle.initial(module_.handle(), engine.engine()), 1);
  for (const char* name : unreadable) {
    int channel = 0;
    PlaybackChannel* record = rewindle.allocate(1, &channel, REWINDLE_KIND_RECORD_LOG, 0);
    ASSERT_NE(record, nullptr);
    std::strcpy(record->nodes[0]->path, (folder + name).c_str());
    EXPECT_EQ(rewindle.start(channel, nullptr, nullptr, 0, 1), 0) << name;
  }
  rewindle.close();

  const int count = keepbook_.open_table("SELECT ID FROM recordlog WHERE ErrorMark = 1 ORDER BY ID");
  std::vector<int> marked;
  for (int row = 0; row < count; ++row) {
    int value = 0;
    EXPECT_EQ(keepbook_.integer("ID", &value), 1);
    marked.push_back(value);
    keepbook_.move_next();
  }
  keepbook_.close_table();
  keepbook_.close();
  EXPECT_EQ(marked, expected);
}

TEST(WindowsStreamdeskTest, TheTestEngineLogsInAndABreakIsPostedToTheWindow) {
  LoadedModule streamdesk(DVR_STREAMDESK_DLL);
  ASSERT_NE(streamdesk.handle(), nullptr) << streamdesk.error();
  decltype(&::LiveDllInitial) initial = nullptr;
  decltype(&::LiveDllClose) close = nullptr;
  decltype(&::Login) login = nullptr;
  decltype(&::GetLoginParams) login_params = nullptr;
  int (*call_error)(int, int, int, int) = nullptr;
  streamdesk.Require(&initial, "LiveDllInitial");
  streamdesk.Require(&close, "LiveDllClose");
  streamdesk.Require(&login, "Login");
  streamdesk.Require(&login_params, "GetLoginParams");
  streamdesk.Require(&call_error, "_Z16KMX_GetCallErroriiii");

  TestCapturistClient capturist;
  TestLiveEngine engine;
  TestHostWindow window;
  ASSERT_EQ(initial(nullptr, capturist.handle(), engine.engine()), 1);
  ASSERT_TRUE(engine.registered());
  LoginParams params{};
  std::strcpy(params.address, "192.168.7.21");
  params.port = 8000;
  std::strcpy(params.user_name, "operator");
  const int sound_on = 0;
  ASSERT_EQ(login(0, window.handle(), &params, &sound_on, 0xFFFF), 1);
  EXPECT_EQ(capturist.InitialCount(), 1) << "Capturist.dll beside the library was told of the connection";

  engine.RunOnEngineThread([&] { engine.ReportError(1, -1); });
  engine.JoinEngineThreads();
  ASSERT_TRUE(window.WaitFor(STREAMDESK_MSG_CONNECTION_BROKEN, 1)) << "no break posted to the window";
  EXPECT_EQ(window.Messages(STREAMDESK_MSG_CONNECTION_BROKEN).at(0).lparam,
            reinterpret_cast<intptr_t>(login_params(1)));
  close();
}

TEST(WindowsRewindleTest, EngineEventsArePostedToTheRegisteredWindow) {
  LoadedModule module(DVR_REWINDLE_DLL);
  ASSERT_NE(module.handle(), nullptr) << module.error();
  const Rewindle rewindle(module);
  EXPECT_EQ(rewindle.marker(), 42);

  TestPlaybackEngine engine;
  TestHostWindow window;
  ASSERT_EQ(rewindle.initial(nullptr, engine.engine()), 1);
  ASSERT_TRUE(engine.registered());
  rewindle.register_window(window.handle());
  EXPECT_EQ(engine.ReportEvent(2, 9), 0);
  ASSERT_EQ(window.Count(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_ENGINE_EVENT), 1);
  EXPECT_EQ(window.Messages(REWINDLE_MSG_PLAYBACK).at(0).lparam, (2 << 16) | 9);
  rewindle.close();
}

}  // namespace
}  // namespace dvr::test
