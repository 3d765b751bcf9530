// The table of PTZ moves that the viewer's pad and dvrhost send, checked
// row by row against the serial templates as written in the test data of
// the library's template table (tests/devconfig/data/ptz_templates.tsv):
// each move's template, encoded as the library encodes it, is read by the
// simulated device as that move (or stop), and in every protocol row the
// preset calls and the store and clear keys are what the table says.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "devconfig/ptz_command_encoder.h"
#include "devconfig/ptz_serial_text.h"
#include "reference/devsim/serial_decoder.h"
#include "reference/host/ptz_moves.h"

namespace dvr::host {
namespace {

using devsim::SerialAction;

constexpr int kAddress = 1;
constexpr int kSpeed = 10;

// protocol, command -> template, from the test data.
std::map<std::pair<int, int>, std::string> Templates() {
  std::map<std::pair<int, int>, std::string> templates;
  std::ifstream in(DVR_TEST_PTZ_TEMPLATES);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cells(line);
    std::string protocol, command, text;
    std::getline(cells, protocol, '\t');
    std::getline(cells, command, '\t');
    std::getline(cells, text);
    templates[{std::stoi(protocol), std::stoi(command)}] = text;
  }
  return templates;
}

// What the device reads from the library's serial data of the template.
devsim::SerialReading DeviceReading(const std::string& serial_template) {
  char data[devconfig::kSerialDataCapacity] = {};
  EXPECT_EQ(devconfig::ConvertToCmdCode(serial_template.c_str(), data, 0, kAddress, kSpeed), 1) << serial_template;
  return devsim::ReadSerialData(data);
}

int Sign(int value) { return (value > 0) - (value < 0); }

// The direction of each move in pan, tilt, zoom, focus and iris (tilt grows
// downwards, zoom towards tele, focus towards far, iris towards open).
struct Direction {
  PtzMove move;
  devsim::PtzVelocity signs;
};
constexpr Direction kDirections[] = {
    {PtzMove::kPanLeft, {-1, 0, 0, 0, 0}},   {PtzMove::kPanRight, {1, 0, 0, 0, 0}},
    {PtzMove::kTiltUp, {0, -1, 0, 0, 0}},    {PtzMove::kTiltDown, {0, 1, 0, 0, 0}},
    {PtzMove::kUpLeft, {-1, -1, 0, 0, 0}},   {PtzMove::kUpRight, {1, -1, 0, 0, 0}},
    {PtzMove::kDownLeft, {-1, 1, 0, 0, 0}},  {PtzMove::kDownRight, {1, 1, 0, 0, 0}},
    {PtzMove::kZoomIn, {0, 0, 1, 0, 0}},     {PtzMove::kZoomOut, {0, 0, -1, 0, 0}},
    {PtzMove::kFocusNear, {0, 0, 0, -1, 0}}, {PtzMove::kFocusFar, {0, 0, 0, 1, 0}},
    {PtzMove::kIrisOpen, {0, 0, 0, 0, 1}},   {PtzMove::kIrisClose, {0, 0, 0, 0, -1}},
};

TEST(PtzMovesTest, EachMovesTemplateIsReadByTheDeviceAsThatMove) {
  const auto templates = Templates();
  ASSERT_EQ(templates.size(), 6u * 81u) << DVR_TEST_PTZ_TEMPLATES;
  for (const PtzProtocolMoves& row : kPtzProtocolMoves) {
    for (const Direction& direction : kDirections) {
      const std::optional<int> command = PtzCommandOf(row.protocol, direction.move);
      if (!command) continue;
      const std::string name = "protocol " + std::to_string(row.protocol) + " " + std::string(PtzMoveName(direction.move));
      const devsim::SerialReading reading = DeviceReading(templates.at({row.protocol, *command}));
      ASSERT_EQ(reading.verdict, devsim::SerialVerdict::Ok) << name << ": " << reading.reason;
      EXPECT_EQ(reading.command.action, SerialAction::Move) << name;
      const devsim::PtzVelocity& velocity = reading.command.velocity;
      EXPECT_EQ(Sign(velocity.pan), direction.signs.pan) << name;
      EXPECT_EQ(Sign(velocity.tilt), direction.signs.tilt) << name;
      EXPECT_EQ(Sign(velocity.zoom), direction.signs.zoom) << name;
      EXPECT_EQ(Sign(velocity.focus), direction.signs.focus) << name;
      EXPECT_EQ(Sign(velocity.iris), direction.signs.iris) << name;
    }
    const std::optional<int> stop = PtzCommandOf(row.protocol, PtzMove::kStop);
    ASSERT_TRUE(stop.has_value()) << "protocol " << row.protocol;
    EXPECT_EQ(DeviceReading(templates.at({row.protocol, *stop})).command.action, SerialAction::Stop)
        << "protocol " << row.protocol;
  }
}

TEST(PtzMovesTest, EveryRowCallsPresetsAndHoldsTheStoreAndClearKeys) {
  const auto templates = Templates();
  for (const PtzProtocolMoves& row : kPtzProtocolMoves) {
    SCOPED_TRACE("protocol " + std::to_string(row.protocol));
    for (int preset = 1; preset <= kSerialPresets; ++preset) {
      const devsim::SerialReading call = DeviceReading(templates.at({row.protocol, preset - 1}));
      EXPECT_EQ(call.command.action, SerialAction::GoToPreset) << preset;
      EXPECT_EQ(call.command.preset, preset);
    }
    EXPECT_EQ(DeviceReading(templates.at({row.protocol, kStorePresetKey})).command.action, SerialAction::StorePresetKey);
    EXPECT_EQ(DeviceReading(templates.at({row.protocol, kClearPresetKey})).command.action, SerialAction::ClearPresetKey);
  }
}

}  // namespace
}  // namespace dvr::host
