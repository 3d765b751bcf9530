// Exports called from inside the host's callbacks: those that would wait for
// a callback refuse at once and change nothing, the others do their work.
// Every call from a callback runs on a thread of its own under a time limit,
// so that one that never returns ends the test program instead of hanging it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/playback/playback_fixture.h"

namespace dvr::test {
namespace {

using Op = PlaybackOperation;

// The callback that the export is called from.
enum class Inside {
  kPlayStatus,  // code 0, for a picture, on an engine thread
  kRawFrame,    // for a picture, on an engine thread
  kOpenFailed,  // code 8, inside PlaybackPlayNext of the host
};

const char* NameOf(Inside inside) {
  switch (inside) {
    case Inside::kPlayStatus: return "PlayStatus";
    case Inside::kRawFrame: return "RawFrame";
    case Inside::kOpenFailed: return "OpenFailed";
  }
  return "?";
}

// The channels of each case: own plays a.kmx of a, b, c; other plays x.kmx of x, y.
struct Channels {
  int own = 0;
  PlaybackChannel* own_record = nullptr;
  int other = 0;
  std::string path_c;
  std::string path_y;
};

// What the export returned and wrote, to compare with the expected values.
using Outcome = std::vector<int>;
using Call = std::function<Outcome(const Channels&)>;

// Marks the values of a picture handed in from inside a callback.
constexpr int32_t kNestedPictureMark = 77;

class CallbackReentryTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    const DvrFrameCallbackPair frames{&OnFrame, reinterpret_cast<uintptr_t>(this)};
    PlaybackSetCallback(&frames);
    const DvrPlayStatusCallbackPair status{&OnStatus, reinterpret_cast<uintptr_t>(this)};
    PlaybackSetPlayCallback(&status);
    channels_.own = StartChannel({"a.kmx", "b.kmx", "c.kmx"});
    channels_.own_record = Record(channels_.own);
    channels_.other = StartChannel({"x.kmx", "y.kmx"});
    channels_.path_c = Path("c.kmx");
    channels_.path_y = Path("y.kmx");
    engine_.ClearCalls();
    window_.Clear();
  }

  // Calls call once from inside the next callback of kind and gives what it
  // returned; then runs afterwards on the callback's thread. The picture
  // callbacks come for a picture of the own channel; the open failure comes
  // while PlaybackPlayNext on the own channel walks past b.kmx, which the
  // engine refuses, to c.kmx.
  Outcome CallInside(Inside kind, Call call, const std::function<void()>& afterwards = [] {}) {
    inside_ = kind;
    call_ = std::move(call);
    armed_ = true;
    RunWithinTimeLimit([this, kind, afterwards] {
      if (kind == Inside::kOpenFailed) {
        engine_.SetOpenResult(Path("b.kmx"), 0);
        walk_result_ = PlaybackPlayNext(channels_.own, 0, nullptr);
      } else {
        TestEngineFrame picture;
        picture.frame.play_time.wSecond = 1;
        engine_.DeliverPicture(static_cast<uint8_t>(channels_.own), picture.frame);
      }
      afterwards();
    });
    EXPECT_FALSE(armed_) << "the callback did not come";
    return outcome_;
  }

  // The channels as SetUp left them, or for kOpenFailed as the walk leaves
  // them, with nothing released, reopened or started besides.
  void ExpectNothingElseChanged(Inside kind) {
    EXPECT_EQ(PlaybackGetCount(), 2) << "both channels are still there";
    EXPECT_EQ(ListPaths(channels_.own), (std::vector<std::string>{Path("a.kmx"), Path("b.kmx"), Path("c.kmx")}));
    ASSERT_NE(PlaybackGetFileName(channels_.other), nullptr);
    EXPECT_STREQ(PlaybackGetFileName(channels_.other), Path("x.kmx").c_str());
    EXPECT_EQ(Record(channels_.other)->opened, 1);
    EXPECT_EQ(engine_.Count(Op::kOpenFile, channels_.other), 0);
    EXPECT_EQ(engine_.Count(Op::kCloseFile, channels_.other), 0);
    EXPECT_EQ(engine_.Count(Op::kStartDownload), 0);
    EXPECT_NE(Record(channels_.own)->frame_values[0], kNestedPictureMark) << "no picture was taken in";
    ASSERT_NE(PlaybackGetFileName(channels_.own), nullptr);
    EXPECT_EQ(Record(channels_.own)->opened, 1);
    if (kind == Inside::kOpenFailed) {
      EXPECT_EQ(walk_result_, 1) << "the walk went on to the next file";
      EXPECT_STREQ(PlaybackGetFileName(channels_.own), Path("c.kmx").c_str());
      EXPECT_EQ(engine_.OpenedPaths(channels_.own), (std::vector<std::string>{Path("b.kmx"), Path("c.kmx")}));
      EXPECT_EQ(engine_.Count(Op::kCloseFile, channels_.own), 1);
      EXPECT_EQ(window_.Messages(REWINDLE_MSG_PLAYBACK).size(), 1u) << "only the file change is posted";
    } else {
      EXPECT_STREQ(PlaybackGetFileName(channels_.own), Path("a.kmx").c_str());
      EXPECT_EQ(engine_.Count(Op::kOpenFile), 0);
      EXPECT_EQ(engine_.Count(Op::kCloseFile), 0);
      EXPECT_TRUE(window_.Messages(REWINDLE_MSG_PLAYBACK).empty());
    }
  }

  Channels channels_;

 private:
  // Runs work on an engine thread and waits for it. A call that never
  // returns cannot be joined: the program stops with a message instead.
  void RunWithinTimeLimit(std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    engine_.RunOnEngineThread([work = std::move(work), done] {
      work();
      done->set_value();
    });
    if (finished.wait_for(kDefaultWait) == std::future_status::timeout) {
      const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
      std::fprintf(stderr, "%s.%s: a call from inside a callback never returned\n", test->test_suite_name(),
                   test->name());
      std::abort();
    }
  }

  void RunIfArmed(Inside kind) {
    if (kind != inside_ || !armed_) return;
    armed_ = false;
    outcome_ = call_(channels_);
  }

  static void OnFrame(uintptr_t user, const void*) {
    reinterpret_cast<CallbackReentryTest*>(user)->RunIfArmed(Inside::kRawFrame);
  }
  static void OnStatus(uintptr_t user, int32_t, int32_t code, const void*) {
    reinterpret_cast<CallbackReentryTest*>(user)->RunIfArmed(code == REWINDLE_STATUS_OPEN_FAILED
                                                                 ? Inside::kOpenFailed
                                                                 : Inside::kPlayStatus);
  }

  // Set by the test thread before the callback's thread starts, read back
  // after it has finished.
  Inside inside_ = Inside::kPlayStatus;
  Call call_;
  bool armed_ = false;
  Outcome outcome_;
  int walk_result_ = -1;
};

struct RefusedCase {
  const char* name;
  Call call;
  Outcome refused;
};

// One row of a table of calls, called from inside one kind of callback.
template <typename Row>
struct InsideParam {
  const Row* row;
  Inside inside;
};

template <typename Row>
void PrintTo(const InsideParam<Row>& param, std::ostream* out) {
  *out << param.row->name << " in " << NameOf(param.inside);
}

template <typename Row>
std::string ParamName(const testing::TestParamInfo<InsideParam<Row>>& info) {
  return std::string(NameOf(info.param.inside)) + "_" + info.param.row->name;
}

// Every row of rows in each kind of callback.
template <typename Row, std::size_t count>
std::vector<InsideParam<Row>> EveryRowInside(const Row (&rows)[count], std::initializer_list<Inside> kinds) {
  std::vector<InsideParam<Row>> params;
  for (Inside inside : kinds) {
    for (const Row& row : rows) params.push_back({&row, inside});
  }
  return params;
}

// The calls of the table: each gives the result and what it wrote through
// its flag argument (set to -1 beforehand).
Outcome PlayNextOn(int channel) {
  int at_end = -1;
  const int result = PlaybackPlayNext(channel, 0, &at_end);
  return {result, at_end};
}

Outcome PlayLastOn(int channel) {
  int at_start = -1;
  const int result = PlaybackPlayLast(channel, &at_start);
  return {result, at_start};
}

Outcome ChangeFileOn(int channel, const std::string& path) {
  int failed = -1;
  const int result = PlaybackChangeFile(channel, path.c_str(), &failed);
  return {result, failed};
}

Outcome ReleaseOn(int channel) {
  PlaybackStop(channel, 1);
  return {};
}

Outcome HandleErrorOn(int channel, unsigned int event) {
  PlaybackHandleError(static_cast<uint8_t>(channel), event);
  return {};
}

const RefusedCase kRefusedCases[] = {
    {"PlayNext", [](const Channels& c) { return PlayNextOn(c.own); }, {0, 0}},
    {"PlayLastWithWrapAround",
     [](const Channels& c) {
       c.own_record->wrap_around = 1;  // from a.kmx back to c.kmx
       return PlayLastOn(c.own);
     },
     {0, 0}},
    {"Start", [](const Channels& c) { return Outcome{PlaybackStart(c.own, nullptr, nullptr, 0, 1)}; }, {0}},
    {"ChangeFile", [](const Channels& c) { return ChangeFileOn(c.own, c.path_c); }, {0, -1}},
    {"StopWithRelease", [](const Channels& c) { return ReleaseOn(c.own); }, {}},
    {"HandleErrorForwardEnd", [](const Channels& c) { return HandleErrorOn(c.own, 1); }, {}},
    {"HandleErrorBackwardBegin", [](const Channels& c) { return HandleErrorOn(c.own, 2); }, {}},
    {"HandleErrorBrokenFile", [](const Channels& c) { return HandleErrorOn(c.own, 4); }, {}},
    {"DownloadStart",
     [](const Channels&) {
       DownloadRequest request{};
       return Outcome{PlaybackDLStart(nullptr, &request, 0, 0)};
     },
     {0}},
    {"DllClose", [](const Channels&) { return Outcome{PlaybackDllClose()}; }, {0}},
    {"RawImage",
     [](const Channels& c) {
       TestEngineFrame picture;
       picture.frame.values[0] = kNestedPictureMark;
       return Outcome{KMXPB_GetRawImage(static_cast<uint8_t>(c.own), reinterpret_cast<long>(&picture.frame), 0)};
     },
     {0}},
    {"PlayNextOfAnotherChannel", [](const Channels& c) { return PlayNextOn(c.other); }, {0, 0}},
    {"ChangeFileOfAnotherChannel", [](const Channels& c) { return ChangeFileOn(c.other, c.path_y); }, {0, -1}},
    {"StopWithReleaseOfAnotherChannel", [](const Channels& c) { return ReleaseOn(c.other); }, {}},
};

class RefusedFromCallbackTest : public CallbackReentryTest,
                                public testing::WithParamInterface<InsideParam<RefusedCase>> {};

TEST_P(RefusedFromCallbackTest, FailsAtOnceAndChangesNothing) {
  const InsideParam<RefusedCase>& param = GetParam();
  EXPECT_EQ(CallInside(param.inside, param.row->call), param.row->refused);
  ExpectNothingElseChanged(param.inside);
}

INSTANTIATE_TEST_SUITE_P(Exports, RefusedFromCallbackTest,
                         testing::ValuesIn(EveryRowInside(kRefusedCases, {Inside::kPlayStatus, Inside::kRawFrame,
                                                                          Inside::kOpenFailed})),
                         ParamName<RefusedCase>);

TEST_F(CallbackReentryTest, TheRefusalEndsWithTheCallback) {
  int after_callback = -1;
  const Outcome inside =
      CallInside(Inside::kPlayStatus, [](const Channels& c) { return Outcome{PlaybackPlayNext(c.own, 0, nullptr)}; },
                 [&] { after_callback = PlaybackPlayNext(channels_.own, 0, nullptr); });
  EXPECT_EQ(inside, Outcome{0});
  EXPECT_EQ(after_callback, 1) << "the same thread, outside the callback";
  EXPECT_STREQ(PlaybackGetFileName(channels_.own), Path("b.kmx").c_str());
}

// Exports that wait for no callback work from inside one.
struct AllowedCase {
  const char* name;
  Call call;
  Outcome result;
  // What the export did, checked on the test thread afterwards.
  std::function<void(const Channels&, const TestPlaybackEngine&, const TestHostWindow&)> check;
};

const AllowedCase kAllowedCases[] = {
    {"Pause", [](const Channels& c) { return Outcome{PlaybackPause(c.own)}; }, {1},
     [](const Channels& c, const TestPlaybackEngine& engine, const TestHostWindow&) {
       EXPECT_EQ(engine.Triples(c.own), (std::vector<std::array<int32_t, 3>>{{1, 255, 255}}));
     }},
    {"StopKeepingTheFile",
     [](const Channels& c) {
       PlaybackStop(c.own, 0);
       return Outcome{};
     },
     {},
     [](const Channels& c, const TestPlaybackEngine& engine, const TestHostWindow&) {
       EXPECT_EQ(engine.Count(Op::kHold, c.own), 1);
       EXPECT_EQ(engine.Count(Op::kCloseFile), 0);
     }},
    {"HandleErrorHalt", [](const Channels& c) { return HandleErrorOn(c.own, 3); }, {},
     [](const Channels& c, const TestPlaybackEngine&, const TestHostWindow& window) {
       EXPECT_EQ(window.Count(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_HALTED), 1);
       unsigned char state = 0;
       PlaybackGetStatus(c.own, &state, nullptr, nullptr);
       EXPECT_EQ(state, REWINDLE_STATE_HALTED);
     }},
    {"HideAnotherChannel",
     [](const Channels& c) {
       PlaybackSwitchdisplay(0, 1, static_cast<uint8_t>(c.other), 0);
       return Outcome{};
     },
     {},
     [](const Channels& c, const TestPlaybackEngine& engine, const TestHostWindow&) {
       const auto display = engine.LastCall(Op::kDisplay, c.other);
       ASSERT_TRUE(display.has_value());
       EXPECT_EQ(display->arguments.at(0), 0);
     }},
    {"NewChannel",
     [](const Channels&) {
       int channel = 0;
       const PlaybackChannel* record = PlaybackInitial(1, &channel, REWINDLE_KIND_RECORD_LOG, 0);
       return Outcome{record != nullptr ? 1 : 0, channel};
     },
     {1, 3},
     [](const Channels&, const TestPlaybackEngine&, const TestHostWindow&) { EXPECT_EQ(PlaybackGetCount(), 3); }},
    {"DownloadInfo",
     [](const Channels&) {
       DownloadInfo info{};
       return Outcome{PlaybackGetDownloadInfo(&info)};
     },
     {1}, [](const Channels&, const TestPlaybackEngine&, const TestHostWindow&) {}},
};

class AllowedFromCallbackTest : public CallbackReentryTest,
                                public testing::WithParamInterface<InsideParam<AllowedCase>> {};

TEST_P(AllowedFromCallbackTest, DoesItsWork) {
  const InsideParam<AllowedCase>& param = GetParam();
  EXPECT_EQ(CallInside(param.inside, param.row->call), param.row->result);
  param.row->check(channels_, engine_, window_);
}

INSTANTIATE_TEST_SUITE_P(Exports, AllowedFromCallbackTest,
                         testing::ValuesIn(EveryRowInside(kAllowedCases, {Inside::kPlayStatus, Inside::kRawFrame})),
                         ParamName<AllowedCase>);

}  // namespace
}  // namespace dvr::test
