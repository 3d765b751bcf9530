// DebugTrace: printf formatting, the 255-character bound, one text per call.
#include "common/debug_trace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/trace.h"

namespace dvr {
namespace {

// Collects the texts DebugTrace sends to the trace sink, so that the tests can check their content
// and their number.
class DebugTraceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The text is copied into a string because a string_view does not own its characters. The sink
    // captures this, so it must not stay installed longer than the fixture lives.
    platform::InstallTraceSink([this](std::string_view text) { texts_.emplace_back(text); });
  }
  // Removes the sink before the fixture, and texts_ with it, is destroyed.
  void TearDown() override { platform::InstallTraceSink({}); }

  std::vector<std::string> texts_;
};

TEST_F(DebugTraceTest, FormatsWithThePrintfRules) {
  DebugTrace("Login %d %s %04x %.2f", 3, "ok", 0xBEu, 1.5);
  DebugTrace("plain");
  // An empty text still reaches the sink as an entry of its own.
  DebugTrace("%s", "");
  EXPECT_EQ(texts_, (std::vector<std::string>{"Login 3 ok 00be 1.50", "plain", ""}));
}

TEST_F(DebugTraceTest, LongTextsAreCutTo255Characters) {
  constexpr std::size_t kLimit = 255;
  for (const std::size_t length : {kLimit - 1, kLimit, kLimit + 1, std::size_t{300}, std::size_t{5000}}) {
    SCOPED_TRACE(length);
    // The fixture is shared by all lengths, so earlier texts have to go before the count is
    // checked.
    texts_.clear();
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(static_cast<char>('a' + i % 26));
    }
    DebugTrace("%s", text.c_str());
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0], text.substr(0, kLimit));
  }
}

TEST_F(DebugTraceTest, CutAppliesToTheFormattedText) {
  const std::string tail(300, 'x');
  // "head 12345 " takes 11 characters, which leaves 244 of the 300 x's.
  DebugTrace("head %d %s", 12345, tail.c_str());
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0], ("head 12345 " + tail).substr(0, 255));
}

TEST_F(DebugTraceTest, AFailingSinkDoesNotReachTheCaller) {
  // Replaces the sink from SetUp. TearDown removes this one in the same way.
  platform::InstallTraceSink([](std::string_view) { throw std::runtime_error("sink failed"); });
  EXPECT_NO_THROW(DebugTrace("text %d", 1));
}

}  // namespace
}  // namespace dvr
