// The line split of a reply, which finds each line's end (a line feed, a NUL
// or the given length) and its first "=" in one pass sixteen bytes at a
// time, against a plain split: the reply up to its first NUL, cut at each
// line feed, empty lines dropped, std::string_view::find for the "=".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devconfig/reply_lines.h"

namespace dvr::devconfig::test {
namespace {

using Lines = std::vector<std::pair<std::string, std::size_t>>;  // each line and where its first "=" lies

Lines PlainSplit(std::string_view reply) {
  std::string_view rest = reply.substr(0, strnlen(reply.data(), reply.size()));
  Lines lines;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (!line.empty()) lines.emplace_back(std::string(line), line.find('='));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return lines;
}

// The reply is copied into a buffer of exactly its length, so that a read
// past the end shows under AddressSanitizer.
Lines Split(std::string_view reply) {
  const auto buffer = std::make_unique<char[]>(reply.size());
  std::memcpy(buffer.get(), reply.data(), reply.size());
  ReplyLines split(buffer.get(), static_cast<int32_t>(reply.size()));
  Lines lines;
  while (const std::optional<std::string_view> line = split.Next()) lines.emplace_back(std::string(*line), split.equals());
  return lines;
}

TEST(ReplyLinesTest, LineEndsAndEqualsSignsAroundTheSixteenByteSteps) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "",
      "\n\n\n",
      "a=1",
      "0\nOK\nGeneral.Language=English\n",
      "General.TurboStep=3\n\nGeneral.Maxlog=1000",                        // an empty line, no final line feed
      std::string(15, 'k') + "=\n" + std::string(16, 'k') + "\n=",          // "=" as the last byte of a step, and alone
      std::string(16, 'k') + "=v\n" + std::string(30, 'k') + "=\n",         // "=" first in the second step, last in the second
      std::string(31, 'k') + "\n" + std::string(32, 'k') + "=" + std::string(40, 'v') + "\n",
      std::string(15, 'k') + "\n=after\n",                                  // the "=" after a line end in the same step
      "key=1\0hidden=2\n"s,                                                 // a NUL ends the reply
      std::string(16, 'k') + "\0"s + "=\n",                                 // a NUL first in a step, "=" after it
      "\0key=1\n"s,
      "a=b=c\n==\n" + std::string(47, '=') + "\n",                          // only the first "=" counts
      std::string(100, 'k'),                                                // no line end, no "="
      "x\r\ny=\r\n",
  };
  for (const std::string& reply : cases) {
    EXPECT_EQ(Split(reply), PlainSplit(reply)) << '"' << reply << '"';
  }
}

TEST(ReplyLinesTest, RandomRepliesOfFewDistinctBytes) {
  std::mt19937 random(8);
  const char bytes[] = {'k', 'k', 'k', 'k', '=', '\n', '\0'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof bytes - 1);
  std::uniform_int_distribution<std::size_t> length(0, 90);
  for (int round = 0; round < 3000; ++round) {
    std::string reply(length(random), 'k');
    for (char& byte : reply) byte = bytes[pick(random)];
    // Most replies have no NUL, so that the lines after the first step count too.
    if (round % 2 == 0) std::replace(reply.begin(), reply.end(), '\0', 'k');
    ASSERT_EQ(Split(reply), PlainSplit(reply)) << "round " << round;
  }
}

TEST(ReplyLinesTest, NoReplyOrNoLengthGivesNoLines) {
  ReplyLines none(nullptr, 10);
  EXPECT_FALSE(none.Next().has_value());
  ReplyLines empty("key=1\n", 0);
  EXPECT_FALSE(empty.Next().has_value());
  ReplyLines negative("key=1\n", -1);
  EXPECT_FALSE(negative.Next().has_value());
}

}  // namespace
}  // namespace dvr::devconfig::test
