// Streamdesk driven as a host drives it: the built libStreamdesk.so loaded
// with dlopen, every export found by name, the test engine delivering on
// threads of its own, the test companion library, and the real
// libKeepbook.so with a database made in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "keepbook.h"
#include "tests/database/fixture/database_fixture.h"
#include "tests/database/system/keepbook_host.h"
#include "tests/live/system/streamdesk_host.h"
#include "tests/support/frame_sink.h"
#include "tests/support/loaded_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_capturist_client.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_live_engine.h"

namespace dvr::test {
namespace {

constexpr char kDeviceAddress[] = "192.168.7.21";
constexpr uint16_t kDevicePort = 8000;
constexpr char kUserName[] = "operator";
constexpr char kPassword[] = "not-logged";
constexpr unsigned short kFullVolume = 0xFFFF;
// The fixed order matters twice: tests compare the rows as a sequence, and LogRows runs the
// statement once per column and pairs the results by index.
constexpr char kLogStatement[] = "SELECT * FROM log ORDER BY ID";

struct LogRow {
  std::string event;
  std::string address;
  bool operator==(const LogRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LogRow& row) { return out << row.event << "@" << row.address; }

// Connects the loaded Streamdesk library to a test engine, a test companion, a test window and a
// real Keepbook database. A test acts as the host through the exports and as the engine through
// engine_, then looks at the window, the companion, the sink and the log table. SetUp opens the
// database before Streamdesk starts, and TearDown closes the two in the opposite order, because
// closing Streamdesk still writes Logout rows.
class StreamdeskHostTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("DVR_AUDIO_DEVICE", "null", 1);
    // The export pointers may be null if this fails, so it is checked before the first call
    // through them.
    ASSERT_TRUE(streamdesk_.ok()) << streamdesk_.error();
    ASSERT_TRUE(keepbook_.ok()) << keepbook_.error();
    ASSERT_NE(keepbook_module_.handle(), nullptr) << keepbook_module_.error();
    MakeDatabase(folder_.File("DvrData.mdb"));
    keepbook_->DBDllInitial((folder_.path() + "/").c_str(), folder_.File("DvrData.mdb").c_str());
    ASSERT_EQ(streamdesk_->LiveDllInitial(keepbook_module_.handle(), capturist_.handle(), engine_.engine()), 1);
    ASSERT_TRUE(engine_.registered()) << "LiveDllInitial registers the entry points with the engine";
    // Set last, so when an ASSERT above ends SetUp early, TearDown does not call LiveDllClose.
    live_ = true;
  }

  void TearDown() override {
    // Must come before DBDllClose, since the logouts made here are logged through Keepbook.
    if (live_) streamdesk_->LiveDllClose();
    keepbook_->DBDllClose();
  }

  static LoginParams DeviceParams() {
    // Zeroed first, so the fields not set below are 0. strcpy checks no length, so the constants
    // must fit the fields.
    LoginParams params{};
    std::strcpy(params.address, kDeviceAddress);
    params.port = kDevicePort;
    std::strcpy(params.user_name, kUserName);
    std::strcpy(params.password, kPassword);
    return params;
  }

  // Logs the device in with the test window and starts its stream with sink.
  int LoginAndRun() {
    LoginParams params = DeviceParams();
    const int sound_on = 0;
    const int slot = streamdesk_->Login(0, window_.handle(), &params, &sound_on, kFullVolume);
    // Slots count from 1, so a smaller result is a failed login; it is returned as it is and no
    // stream is started.
    if (slot < 1) return slot;
    const DvrFrameCallbackPair pair = sink_.pair();
    streamdesk_->StartRun(static_cast<unsigned char>(slot), &pair, nullptr);
    return slot;
  }

  // Delivers one picture for slot from an engine thread and waits for it.
  void DeliverPictureFromEngine(uint8_t slot, const TestPicture& picture) {
    // The lambda refers to this function's parameters, so the thread must be joined before
    // returning. The join also means a test can read the results right after this call.
    engine_.RunOnEngineThread([&] { engine_.DeliverPicture(slot, picture.frame()); });
    engine_.JoinEngineThreads();
  }

  std::vector<LogRow> LogRows() const {
    const auto events = QueryTexts(keepbook_.exports(), kLogStatement, "Event");
    const auto addresses = QueryTexts(keepbook_.exports(), kLogStatement, "IP");
    std::vector<LogRow> rows;
    // A failed query or columns of different length cannot be paired. The failure is recorded
    // here, so a test that expects no rows would not pass on the empty result.
    if (!events || !addresses || events->size() != addresses->size()) {
      ADD_FAILURE() << "cannot read the log table back";
      return rows;
    }
    for (std::size_t index = 0; index < events->size(); ++index) rows.push_back({(*events)[index], (*addresses)[index]});
    return rows;
  }

  // Declared first and so destroyed last, after the members that hold the libraries using the
  // database in it.
  TemporaryFolder folder_;
  StreamdeskHost streamdesk_;
  KeepbookHost keepbook_{KeepbookLibraryPath()};
  // Streamdesk needs a module handle for Keepbook. Loading the same path again gives the library
  // that is already loaded, so Streamdesk logs into the database opened through keepbook_.
  LoadedModule keepbook_module_{KeepbookLibraryPath()};
  TestCapturistClient capturist_;
  TestLiveEngine engine_;
  TestHostWindow window_;
  FrameSink sink_;
  // True while a successful LiveDllInitial still needs its LiveDllClose.
  bool live_ = false;
};

TEST_F(StreamdeskHostTest, PlainExportsAnswerBeforeAnyConnection) {
  EXPECT_EQ(streamdesk_->fnStreamdesk(), 42);
  // This export is a variable, so the lookup gives its address and the value is read through the
  // pointer.
  EXPECT_EQ(*streamdesk_->nStreamdesk, 0);
  EXPECT_EQ(streamdesk_->GetLoginParams(1), nullptr);
  EXPECT_EQ(streamdesk_->GetLoginParams(17), nullptr);
  EXPECT_EQ(streamdesk_->Logout(1), 0);
  EXPECT_EQ(streamdesk_->bHasAudio(1), 0);
  // The one registration was made by LiveDllInitial in SetUp; the calls above add none.
  EXPECT_EQ(engine_.Count(EngineOperation::kRegisterCallbacks), 1);
}

TEST_F(StreamdeskHostTest, LoginConnectsTellsTheCompanionAndLogsLogin) {
  const int slot = LoginAndRun();
  ASSERT_EQ(slot, 1);

  const std::optional<EngineCall> connect = engine_.LastCall(EngineOperation::kConnect, 1);
  ASSERT_TRUE(connect.has_value());
  ASSERT_NE(connect->block, nullptr);
  EXPECT_STREQ(connect->block->address, kDeviceAddress);
  EXPECT_STREQ(connect->block->user_name, kUserName);
  EXPECT_EQ(connect->block->port, kDevicePort);
  // 0 marks a first login; the connect made after a break carries 1.
  EXPECT_EQ(connect->block->relogin_marker, 0);
  EXPECT_EQ(engine_.Count(EngineOperation::kStart, 1), 1);

  ASSERT_EQ(capturist_.InitialCount(), 1);
  const TestCapturistCall initial = capturist_.InitialAt(0);
  EXPECT_EQ(initial.slot, 1);
  EXPECT_STREQ(initial.address, kDeviceAddress);
  EXPECT_STREQ(initial.name, "Live1");
  EXPECT_EQ(initial.flag, 1) << "the second option byte is 0";

  const LoginParams* kept = streamdesk_->GetLoginParams(1);
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept->address, kDeviceAddress);
  EXPECT_EQ(LogRows(), (std::vector<LogRow>{{"Login", kDeviceAddress}}));
}

TEST_F(StreamdeskHostTest, PicturesReachTheImageCallbackWithTheirFrameRecord) {
  ASSERT_EQ(LoginAndRun(), 1);
  // The recording field of the frame record is expected to follow this state of the companion.
  capturist_.SetRecording(1, 1);
  TestPicture picture(352, 240);
  // Three different values, so that fields swapped in the record would show.
  picture.frame().byte_105 = 5;
  picture.frame().byte_108 = 8;
  picture.frame().byte_112 = 12;
  // Channel number 2 should appear as the overlay text "CH2" and as one status message to the
  // window.
  picture.SetFirstText("cam text").SetChannelNumber(2);

  DeliverPictureFromEngine(1, picture);

  ASSERT_EQ(sink_.Count(), 1);
  const ReceivedFrame frame = sink_.Last();
  EXPECT_NE(frame.thread, std::this_thread::get_id()) << "the callback runs on the engine's thread";
  EXPECT_EQ(frame.record.source, 1);
  EXPECT_EQ(frame.name, "Live1");
  EXPECT_EQ(frame.record.pixels, picture.pixels().data()) << "the record carries the engine's own pixels";
  EXPECT_EQ(frame.record.width, 352);
  EXPECT_EQ(frame.record.height, 240);
  EXPECT_EQ(frame.record.one, 1);
  EXPECT_EQ(frame.record.picture_option, 1);
  EXPECT_EQ(frame.record.recording, 1);
  EXPECT_EQ(frame.record.frame_byte_105, 5);
  EXPECT_EQ(frame.record.frame_byte_108, 8);
  EXPECT_EQ(frame.record.frame_byte_112, 12);
  EXPECT_EQ(frame.record.first_text_flag, 1);
  EXPECT_STREQ(frame.record.first_text, "cam text");
  EXPECT_STREQ(frame.record.overlay_text_2, "CH2");
  EXPECT_EQ(window_.Count(STREAMDESK_MSG_STATUS, STREAMDESK_STATUS_CHANNEL_NUMBER), 1);
}

TEST_F(StreamdeskHostTest, CompressedFramesReachTheCompanionAsHeaderAndExtra) {
  ASSERT_EQ(LoginAndRun(), 1);
  TestBits bits;
  engine_.RunOnEngineThread([&] { engine_.DeliverBits(1, bits.bits()); });
  engine_.JoinEngineThreads();

  ASSERT_EQ(capturist_.BitsCount(1), 1);
  const TestCapturistBits handed = capturist_.LastBits(1);
  // Compares addresses, not contents: the companion gets the engine's own buffer and no copy.
  EXPECT_EQ(handed.data, bits.data().data());
  BitsHeader header;
  // The companion keeps header and extra as raw bytes, so they are copied into the typed structs
  // before their fields are read.
  std::memcpy(&header, handed.header, sizeof header);
  EXPECT_EQ(header.value_4, bits.bits().value_4);
  EXPECT_EQ(header.value_32, bits.bits().value_32);
  EXPECT_EQ(header.value_34, bits.bits().value_34);
  EXPECT_EQ(header.value_128, bits.bits().value_128);
  EXPECT_EQ(header.byte_11, bits.bits().byte_11);
  EXPECT_EQ(header.byte_10, bits.bits().byte_10);
  EXPECT_EQ(header.kind, bits.bits().kind);
  EXPECT_EQ(header.byte_12, bits.bits().byte_12);
  EXPECT_EQ(header.value_132, bits.bits().value_132);
  BitsExtra extra;
  std::memcpy(&extra, handed.extra, sizeof extra);
  EXPECT_EQ(std::memcmp(&extra.value_86, bits.bits().value_86, sizeof extra.value_86), 0);
  EXPECT_EQ(extra.byte_30, bits.bits().byte_30);
  EXPECT_EQ(extra.byte_20, bits.bits().byte_20);
  EXPECT_EQ(extra.byte_16, bits.bits().byte_16);
  EXPECT_EQ(std::memcmp(&extra.frame_time, &bits.bits().frame_time, sizeof extra.frame_time), 0);
  EXPECT_EQ(std::memcmp(extra.value_96, bits.bits().value_96, sizeof extra.value_96), 0);
}

TEST_F(StreamdeskHostTest, BreakPostsAndLogsLogoutThenReloginRestoresTheStream) {
  ASSERT_EQ(LoginAndRun(), 1);
  // Fetched before the break. Both messages must carry this same pointer, so the login record has
  // to stay in place while the connection is down and after it returns.
  LoginParams* kept = streamdesk_->GetLoginParams(1);

  engine_.RunOnEngineThread([&] { engine_.ReportError(1, -1); });
  engine_.JoinEngineThreads();

  ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_CONNECTION_BROKEN, 1));
  EXPECT_EQ(window_.Messages(STREAMDESK_MSG_CONNECTION_BROKEN).at(0).lparam, reinterpret_cast<intptr_t>(kept));
  ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_RELOGIN_DONE, 1)) << "the relogin worker reconnects at once";
  EXPECT_EQ(window_.Messages(STREAMDESK_MSG_RELOGIN_DONE).at(0).lparam, reinterpret_cast<intptr_t>(kept));
  // The latest connect for slot 1 is the relogin, because the message awaited above is posted
  // after it.
  const std::optional<EngineCall> relogin = engine_.LastCall(EngineOperation::kConnect, 1);
  ASSERT_TRUE(relogin.has_value());
  EXPECT_EQ(relogin->block->relogin_marker, 1);
  EXPECT_STREQ(relogin->block->address, kDeviceAddress);
  EXPECT_NE(relogin->thread, std::this_thread::get_id());
  EXPECT_EQ(capturist_.InitialCount(), 1) << "a relogin is not a new connection";

  // The worker calls StartRun after the relogin, so the stream flows again
  // to the callback registered before the break. It posts 2025 before
  // StartRun: deliver until a picture gets through.
  TestPicture picture;
  // Limits the wait: if no picture gets through, the loop ends here and the ASSERT after it
  // reports the failure.
  const auto give_up = std::chrono::steady_clock::now() + kDefaultWait;
  while (sink_.Count() == 0 && std::chrono::steady_clock::now() < give_up) {
    DeliverPictureFromEngine(1, picture);
    if (sink_.Count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(sink_.Count(), 1) << "pictures flow again after the relogin";
  EXPECT_EQ(sink_.Last().name, "Live1");

  // The break itself logs a Logout and the relogin a second Login, though the host called neither
  // function again.
  EXPECT_EQ(LogRows(), (std::vector<LogRow>{{"Login", kDeviceAddress}, {"Logout", kDeviceAddress},
                                            {"Login", kDeviceAddress}}));
}

TEST_F(StreamdeskHostTest, LogoutDisconnectsLogsAndFreesTheSlot) {
  ASSERT_EQ(LoginAndRun(), 1);
  EXPECT_EQ(streamdesk_->Logout(1), 1);
  EXPECT_EQ(engine_.Count(EngineOperation::kDisconnect, 1), 1);
  EXPECT_EQ(streamdesk_->GetLoginParams(1), nullptr);
  // The slot is already free, so a second logout answers 0; the log check at the end shows that it
  // adds no row either.
  EXPECT_EQ(streamdesk_->Logout(1), 0);
  EXPECT_EQ(window_.Count(STREAMDESK_MSG_CONNECTION_BROKEN), 0) << "a logout posts nothing";

  TestPicture picture;
  // A picture that the engine still delivers for the freed slot must not reach the callback.
  DeliverPictureFromEngine(1, picture);
  EXPECT_EQ(sink_.Count(), 0);
  EXPECT_EQ(LogRows(), (std::vector<LogRow>{{"Login", kDeviceAddress}, {"Logout", kDeviceAddress}}));
}

TEST_F(StreamdeskHostTest, CloseLogsOutEveryConnectionIncludingDisconnectedOnes) {
  engine_.SetResult(EngineOperation::kConnect, 1);
  ASSERT_EQ(LoginAndRun(), 1);
  ASSERT_EQ(LoginAndRun(), 2);
  // Applies to slot 2 alone and must come after both logins but before the error. Otherwise the
  // relogin worker could reconnect slot 2 and it would not be disconnected at the close.
  engine_.SetResult(EngineOperation::kConnect, 0, 2);
  engine_.ReportError(2, -2);
  ASSERT_TRUE(window_.WaitFor(STREAMDESK_MSG_CONNECTION_BROKEN, 2));

  streamdesk_->LiveDllClose();
  // The library is closed already, so TearDown must not close it again.
  live_ = false;

  const std::vector<LogRow> rows = LogRows();
  const auto logouts = std::count(rows.begin(), rows.end(), LogRow{"Logout", kDeviceAddress});
  // Slot 2 is logged out twice, once at its break and once at the close although it was
  // disconnected by then; slot 1 adds the third row.
  EXPECT_EQ(logouts, 3) << "the break of 2 and the two logouts at close";
  EXPECT_EQ(engine_.Count(EngineOperation::kDisconnect, 1), 1);
}

TEST_F(StreamdeskHostTest, MotionCopyFillsTheHostBufferAndSetsTheEvent) {
  ASSERT_EQ(LoginAndRun(), 1);
  TestPicture picture(352, 240);
  // No size is passed to SetMotionSettingSwitch, so the buffer must be able to hold the whole
  // picture.
  std::vector<uint8_t> buffer(picture.pixels().size(), 0);
  TestHostEvent event;
  ASSERT_NE(streamdesk_->SetMotionSettingSwitch(1, 1, buffer.data(), event.handle()), 0);

  DeliverPictureFromEngine(1, picture);

  EXPECT_EQ(event.SetCount(), 1);
  EXPECT_EQ(buffer, picture.pixels());
  ASSERT_NE(streamdesk_->SetMotionSettingSwitch(1, 0, nullptr, nullptr), 0);
  // Cleared after switching off, so that a copy made by the second delivery would show as bytes
  // other than 0. The event count must stay at 1 as well.
  std::fill(buffer.begin(), buffer.end(), 0);
  DeliverPictureFromEngine(1, picture);
  EXPECT_EQ(event.SetCount(), 1);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()));
}

}  // namespace
}  // namespace dvr::test
