// Showing and hiding channels, the sound rule, the sound switch and the volume.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "playback/audio_output.h"
#include "playback/playback_state.h"
#include "tests/playback/playback_fixture.h"

namespace dvr::test {
namespace {

using Op = PlaybackOperation;
using DisplayCall = std::pair<int32_t, int32_t>;  // channel, flags

// Drives the library's calls for showing, hiding, sound and volume against a recording engine and
// checks what the engine is told. The flags of a display call carry the result: 3 is a picture
// with sound, 2 a picture without, 0 hidden. At most one channel has the sound;
// Library().audio_channel holds its number, or 0 for none, and is checked together with the calls.
// HiddenChannels gives tests a common start in which nothing is shown and no earlier call is left
// in the record.
class DisplaySoundTest : public PlaybackTest {
 protected:
  // Display and DisplayDownload calls as (channel, flags), in order.
  std::vector<DisplayCall> DisplayCalls() const {
    std::vector<DisplayCall> calls;
    for (const auto& call : engine_.Calls()) {
      if (call.operation == Op::kDisplay || call.operation == Op::kDisplayDownload) {
        calls.emplace_back(call.channel, call.arguments.at(0));
      }
    }
    return calls;
  }
  // count started channels with sound, all hidden, no audio channel.
  std::vector<int> HiddenChannels(int count) {
    std::vector<int> channels;
    for (int index = 0; index < count; ++index) channels.push_back(StartChannel({"s" + std::to_string(index) + ".kmx"}, kStreamWithSound));
    PlaybackSwitchdisplay(0, 1, 0, 0);
    playback::Library().audio_channel = 0;
    // Cleared last, because hiding the channels makes display calls of its own.
    engine_.ClearCalls();
    return channels;
  }
};

TEST_F(DisplaySoundTest, ShowAllGivesTheSoundToTheFirstChannelOnly) {
  const std::vector<int> channels = HiddenChannels(3);
  // Channel 0 stands for all channels here. The first one shown takes the sound and becomes the
  // audio channel, so the next two get 2 instead of 3.
  PlaybackSwitchdisplay(1, 0, 0, 1);
  EXPECT_EQ(DisplayCalls(), (std::vector<DisplayCall>{{channels[0], 3}, {channels[1], 2}, {channels[2], 2}}));
  for (int channel : channels) EXPECT_EQ(Record(channel)->displayed, 1);
  EXPECT_EQ(playback::Library().audio_channel, channels[0]);
  engine_.ClearCalls();
  PlaybackSwitchdisplay(1, 0, 0, 1);
  EXPECT_TRUE(DisplayCalls().empty()) << "displayed channels are left alone";
}

TEST_F(DisplaySoundTest, ShowAllReachesChannelsAboveAReleasedOne) {
  const std::vector<int> channels = HiddenChannels(3);
  // Leaves a gap: two channels are in use, but the highest number is still that of the third. A
  // loop bounded by the number of channels in use would end before channels[2].
  PlaybackStop(channels[1], 1);
  engine_.ClearCalls();
  // With the last argument 0 no channel is given the sound, so even the first gets 2.
  PlaybackSwitchdisplay(1, 0, 0, 0);
  EXPECT_EQ(DisplayCalls(), (std::vector<DisplayCall>{{channels[0], 2}, {channels[2], 2}}));
}

TEST_F(DisplaySoundTest, ShowingOneChannelAloneHidesTheOthers) {
  const std::vector<int> channels = HiddenChannels(3);
  // A first argument of 1 adds a channel to those already shown, so both of these are visible
  // before the call under test.
  PlaybackSwitchdisplay(1, 0, static_cast<uint8_t>(channels[0]), 0);
  PlaybackSwitchdisplay(1, 0, static_cast<uint8_t>(channels[2]), 0);
  engine_.ClearCalls();
  // A first argument of 0 shows the channel alone. The calls go out in channel order, hides and
  // show mixed, and the channel gets the sound although the last argument is 0.
  PlaybackSwitchdisplay(0, 0, static_cast<uint8_t>(channels[1]), 0);
  EXPECT_EQ(DisplayCalls(), (std::vector<DisplayCall>{{channels[0], 0}, {channels[1], 3}, {channels[2], 0}}));
  EXPECT_EQ(playback::Library().audio_channel, channels[1]);
  EXPECT_EQ(Record(channels[0])->displayed, 0);
  EXPECT_EQ(Record(channels[1])->displayed, 1);
}

TEST_F(DisplaySoundTest, HidingTakesTheSoundAway) {
  const std::vector<int> channels = HiddenChannels(2);
  PlaybackSwitchdisplay(1, 0, 0, 1);
  engine_.ClearCalls();
  // The hidden channel held the sound. The other one stays on screen but does not inherit it, so
  // there is a single call and the audio channel falls back to 0.
  PlaybackSwitchdisplay(0, 1, static_cast<uint8_t>(channels[0]), 0);
  EXPECT_EQ(DisplayCalls(), (std::vector<DisplayCall>{{channels[0], 0}}));
  EXPECT_EQ(playback::Library().audio_channel, 0);
  PlaybackSwitchdisplay(0, 1, static_cast<uint8_t>(channels[0]), 0);
  EXPECT_EQ(DisplayCalls().size(), 1u) << "a hidden channel is not hidden again";
  // Channel 0 names nothing to show alone, so what is still displayed is hidden; by now that is
  // channels[1].
  PlaybackSwitchdisplay(0, 0, 0, 0);
  EXPECT_EQ(DisplayCalls(), (std::vector<DisplayCall>{{channels[0], 0}, {channels[1], 0}}));
}

TEST_F(DisplaySoundTest, DownloadChannelFollowsTheSameRule) {
  const std::vector<int> channels = HiddenChannels(1);
  DownloadRequest request{};
  ASSERT_EQ(PlaybackDLStart(nullptr, &request, 0, 0), 1);
  PlaybackSwitchdisplay(0, 1, 0, 0);
  engine_.ClearCalls();
  PlaybackSwitchdisplay(0, 0, REWINDLE_DOWNLOAD_CHANNEL, 1);
  EXPECT_EQ(DisplayCalls(), (std::vector<DisplayCall>{{REWINDLE_DOWNLOAD_CHANNEL, 3}}));
  EXPECT_EQ(playback::Library().audio_channel, REWINDLE_DOWNLOAD_CHANNEL);
  // The download channel is dealt with after the file channels, so its hide is the last call.
  PlaybackSwitchdisplay(0, 0, static_cast<uint8_t>(channels[0]), 1);
  EXPECT_EQ(DisplayCalls().back(), (DisplayCall{REWINDLE_DOWNLOAD_CHANNEL, 0}));
  // One show and one hide, both through the download channel's own display operation.
  EXPECT_EQ(engine_.Count(Op::kDisplayDownload), 2);
}

TEST_F(DisplaySoundTest, SwitchAudioMovesTheSound) {
  const std::vector<int> channels = HiddenChannels(2);
  const int silent = StartChannel({"quiet.kmx"}, kStreamWithoutSound);
  engine_.ClearCalls();
  PlaybackSwitchAudio(static_cast<uint8_t>(channels[0]), 1, 0);
  PlaybackSwitchAudio(static_cast<uint8_t>(channels[1]), 1, 0);
  PlaybackSwitchAudio(static_cast<uint8_t>(silent), 1, 0);
  EXPECT_EQ(DisplayCalls(), (std::vector<DisplayCall>{{channels[0], 3}, {channels[1], 3}}))
      << "the previous audio channel is not told; a file without sound gets nothing";
  EXPECT_EQ(playback::Library().audio_channel, channels[1]);
  PlaybackSwitchAudio(static_cast<uint8_t>(channels[0]), 0, 0);
  EXPECT_EQ(DisplayCalls().size(), 2u) << "not the audio channel: nothing happens";
  // Taking the sound from the audio channel itself sends 2, so the picture stays. The call also
  // leaves the library-wide switch off.
  PlaybackSwitchAudio(static_cast<uint8_t>(channels[1]), 0, 1);
  EXPECT_EQ(DisplayCalls().back(), (DisplayCall{channels[1], 2}));
  EXPECT_EQ(playback::Library().audio_channel, 0);
  EXPECT_EQ(playback::Library().audio_switch, 0) << "remembered";
}

TEST_F(DisplaySoundTest, AudioSwitchOffOpensFilesWithoutSound) {
  PlaybackSwitchAudio(0, 0, 0);
  EXPECT_EQ(playback::Library().audio_switch, 0);
  const int channel = AddChannel({"a.kmx"}, kStreamWithSound);
  // Asks for the sound, but the switch turned off above wins: the file is opened with 2, where the
  // same start with the switch on passes 1.
  const int make_audio = 1;
  ASSERT_EQ(PlaybackStart(channel, nullptr, &make_audio, 0, 1), 1);
  EXPECT_EQ(engine_.LastCall(Op::kOpenFile, channel)->open_params.sound, 2);
  engine_.ClearCalls();
  PlaybackSwitchdisplay(0, 1, 0, 0);
  PlaybackSwitchdisplay(0, 0, static_cast<uint8_t>(channel), 1);
  EXPECT_EQ(DisplayCalls().back(), (DisplayCall{channel, 2})) << "shown alone, still without sound";
}

TEST_F(DisplaySoundTest, VolumeTakesTheLowSixteenBitsForBothSides) {
  SetAudioVolume(0xABCD1234u);
  // The low half 0x1234 is copied to both sides and the high half 0xABCD is dropped.
  EXPECT_EQ(playback::AudioOutputVolume(), 0x12341234u);
  SetVolumeCtrl(0);
  SetAudioVolume(0x00005555u);
  EXPECT_EQ(playback::AudioOutputVolume(), 0x55555555u);
  const int channel = AddChannel({"a.kmx"});
  // The fourth argument is a volume too and follows the same rule: 0x10002222 becomes 0x22222222.
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0x10002222u, 1), 1);
  EXPECT_EQ(playback::AudioOutputVolume(), 0x22222222u);
}

}  // namespace
}  // namespace dvr::test
