// The overlay texts of the FrameRecord: recorders of type 31 and every
// other device.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "live/host_messages.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

using dvr::test::PrintTo;

// Shared by the plain and the table-driven tests here. A derived test logs in with sink_ so that
// Show can read back what the host received.
class OverlayTest : public LiveTest {
 protected:
  // Nothing is waited for: the picture is delivered on the calling thread, and the record must be
  // in sink_ when DeliverPicture returns. A picture that is stopped on its way would leave no new
  // record to read.
  FrameRecord Show(uint8_t slot, const TestPicture& picture) {
    engine_.DeliverPicture(slot, picture.frame());
    return sink_.Last().record;
  }
  FrameSink sink_;
};

// One row for a device other than type 31. A null second_text and an empty one are different
// cases: with the title "Gate" the first gives "Gate", the second "Gate\r".
struct CameraOverlay {
  const char* name;
  uint16_t device_type;
  uint8_t title_switch;
  const char* camera_title;
  const char* second_text;  // nullptr: the second-text flag is 0
  const char* expected;
};

class CameraOverlayTest : public OverlayTest, public testing::WithParamInterface<CameraOverlay> {};

TEST_P(CameraOverlayTest, FirstTextIsTheCameraTitleAndTheSecondText) {
  const CameraOverlay& test = GetParam();
  const uint8_t slot = LoginRunning(sink_, {.device_type = test.device_type});
  // Title and switch are written after login, through the pointer to the slot's parameters, so the
  // text must be built from their values at delivery and not from those at login.
  GetLoginParams(slot)->title_switch = test.title_switch;
  std::strcpy(GetLoginParams(slot)->camera_title, test.camera_title);
  TestPicture picture;
  if (test.second_text != nullptr) picture.SetSecondText(test.second_text);
  picture.SetTime(SampleTime());  // only type 31 shows the time
  const FrameRecord record = Show(slot, picture);
  EXPECT_EQ(std::string(record.overlay_text_1), test.expected);
  EXPECT_STREQ(record.overlay_text_2, "");
}

// The "\r" belongs to a title that is shown and followed by a flagged second text. A title that is
// empty or switched off brings none, so "" and "Car" give "Car", while "Gate" and a flagged empty
// text still give "Gate\r".
INSTANTIATE_TEST_SUITE_P(
    Texts, CameraOverlayTest,
    testing::Values(CameraOverlay{"TitleAlone", 24, 1, "Gate", nullptr, "Gate"},
                    CameraOverlay{"TitleAndSecond", 24, 1, "Gate", "Car", "Gate\rCar"},
                    CameraOverlay{"TitleSwitchedOff", 24, 0, "Gate", "Car", "Car"},
                    CameraOverlay{"EmptyTitle", 25, 1, "", "Car", "Car"},
                    CameraOverlay{"EmptySecondText", 22, 1, "Gate", "", "Gate\r"},
                    CameraOverlay{"Nothing", 20, 0, "Gate", nullptr, ""},
                    CameraOverlay{"UnknownDevice", 0, 1, "Lobby", "Lift", "Lobby\rLift"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayTest, UnterminatedTextsStayWithinTheirFields) {
  const uint8_t slot = LoginRunning(sink_, {.device_type = kTitledCameraType});
  LoginParams* params = GetLoginParams(slot);
  params->title_switch = 1;
  std::memset(params->camera_title, 'T', sizeof params->camera_title);
  TestPicture picture;
  // Flag and bytes are set by hand so that the field holds no terminator at all. A copy that
  // looked for one would run on into whatever follows the field.
  picture.frame().second_text_flag = 1;
  std::memset(picture.frame().second_text, 'S', sizeof picture.frame().second_text);
  const FrameRecord record = Show(slot, picture);
  EXPECT_EQ(std::string(record.overlay_text_1),
            std::string(DVR_CAMERA_TITLE_FIELD, 'T') + "\r" + std::string(LIVE_FRAME_TEXT_FIELD, 'S'));
}

TEST_F(OverlayTest, AChannelNumberIsShownAndAnnouncedOnceAfterPicturesWithout) {
  const uint8_t slot = LoginRunning(sink_);
  TestPicture picture;
  std::vector<std::string> shown;
  // The first 2 is announced, the second is not, the 0 arms the announcement again and the next 2
  // is announced. 13 follows 2 directly, so it is shown but not announced although the number
  // changed. -1 shows nothing, like 0. That makes two posts for seven pictures.
  for (const int32_t channel : {0, 2, 2, 0, 2, 13, -1}) {
    picture.SetChannelNumber(channel);
    shown.emplace_back(Show(slot, picture).overlay_text_2);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"", "CH2", "CH2", "", "CH2", "CH13", ""}));
  const std::vector<PostedMessage> posts = window_.Messages(live::kMessageStatus, live::kStatusChannelNumber);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].lparam, slot);
}

TEST_F(OverlayTest, WithoutWindowTheChannelNumberIsStillRemembered) {
  const uint8_t slot = LoginRunning(sink_, {.with_window = false});
  TestPicture picture;
  picture.SetChannelNumber(4);
  EXPECT_STREQ(Show(slot, picture).overlay_text_2, "CH4");
  // This is a flag, not the number: channel 4 leaves 1 in it. It must be set even though there was
  // no window to post to.
  EXPECT_EQ(Connection(slot)->channel_number_seen.load(), 1);
  EXPECT_EQ(window_.Messages().size(), 0u);
}

// One row for a type 31 recorder. view 1 lists all four titles, 2 to 5 pick a single one, and
// other values show none. first is the expected time line, second the expected titles.
struct RecorderOverlay {
  const char* name;
  uint8_t title_switch;
  uint8_t view;
  std::array<const char*, 4> titles;
  int32_t date_format;
  bool with_time;
  const char* first;
  const char* second;
};

class RecorderOverlayTest : public OverlayTest, public testing::WithParamInterface<RecorderOverlay> {};

TEST_P(RecorderOverlayTest, ShowsTheTimeAndTheChannelTitles) {
  const RecorderOverlay& test = GetParam();
  const uint8_t slot = LoginRunning(sink_, {.device_type = kTitleRecorderType});
  TitleOverlay& overlay = *Connection(slot)->title_overlay;
  overlay.title_switch = test.title_switch;
  overlay.view = test.view;
  for (size_t i = 0; i < test.titles.size(); ++i) std::strcpy(overlay.titles[i], test.titles[i]);
  overlay.date_format = test.date_format;
  // The camera texts of other devices do not apply.
  GetLoginParams(slot)->title_switch = 1;
  std::strcpy(GetLoginParams(slot)->camera_title, "Camera");
  TestPicture picture;
  if (test.with_time) picture.SetTime(SampleTime());
  // Both are set to show that a recorder ignores them: no expected text contains "second" or
  // "CH3", and no channel number is announced.
  picture.SetSecondText("second").SetChannelNumber(3);
  const FrameRecord record = Show(slot, picture);
  EXPECT_EQ(std::string(record.overlay_text_1), test.first);
  EXPECT_EQ(std::string(record.overlay_text_2), test.second);
  EXPECT_EQ(window_.Count(live::kMessageStatus, live::kStatusChannelNumber), 0);
}

constexpr std::array<const char*, 4> kTitles = {"Door", "Yard", "Hall", "Gate"};

// In view 1 each title is followed by "\r", the last and the empty ones too, so "A", "", "C", ""
// give "A\r\rC\r\r". From 2 to 5 the title at index view - 2 stands alone: view 4 gives "Hall".
// Formats 0 and 1 have their own order, and any other, such as -7, puts the day first like 2.
// Switching the titles off leaves the time line in place.
INSTANTIATE_TEST_SUITE_P(
    Views, RecorderOverlayTest,
    testing::Values(
        RecorderOverlay{"YearMonthDay", 1, 1, kTitles, 0, true, "2024/Mar/15 10:20:30 (Fri)", "Door\rYard\rHall\rGate\r"},
        RecorderOverlay{"MonthDayYear", 1, 1, kTitles, 1, true, "Mar/15/2024 10:20:30 (Fri)", "Door\rYard\rHall\rGate\r"},
        RecorderOverlay{"DayMonthYear", 1, 1, kTitles, 2, true, "15/Mar/2024 10:20:30 (Fri)", "Door\rYard\rHall\rGate\r"},
        RecorderOverlay{"OtherFormat", 1, 1, kTitles, -7, true, "15/Mar/2024 10:20:30 (Fri)", "Door\rYard\rHall\rGate\r"},
        RecorderOverlay{"NoTime", 1, 1, kTitles, 0, false, "", "Door\rYard\rHall\rGate\r"},
        RecorderOverlay{"EmptyTitles", 1, 1, {"A", "", "C", ""}, 0, false, "", "A\r\rC\r\r"},
        RecorderOverlay{"ChannelOne", 1, 2, kTitles, 0, false, "", "Door"},
        RecorderOverlay{"ChannelThree", 1, 4, kTitles, 0, false, "", "Hall"},
        RecorderOverlay{"ChannelFour", 1, 5, kTitles, 0, false, "", "Gate"},
        RecorderOverlay{"NoView", 1, 0, kTitles, 0, false, "", ""},
        RecorderOverlay{"ViewTooHigh", 1, 6, kTitles, 0, false, "", ""},
        RecorderOverlay{"TitlesOff", 0, 1, kTitles, 0, true, "2024/Mar/15 10:20:30 (Fri)", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The four titles lie one after another, so without terminators a read of the first as a C string
// would run through the rest. Each must be cut at its field length. The view is not set here: the
// one a recorder has after login must already list all four.
TEST_F(OverlayTest, FullRecorderTitlesStayWithinTheText) {
  const uint8_t slot = LoginRunning(sink_, {.device_type = kTitleRecorderType});
  TitleOverlay& overlay = *Connection(slot)->title_overlay;
  overlay.title_switch = 1;
  std::memset(overlay.titles, 'X', sizeof overlay.titles);  // no terminators
  TestPicture picture;
  const std::string title(LIVE_OVERLAY_TITLE_FIELD, 'X');
  EXPECT_EQ(std::string(Show(slot, picture).overlay_text_2), title + "\r" + title + "\r" + title + "\r" + title + "\r");
}

}  // namespace
}  // namespace dvr::test
