// Helpers of the reply parser tests: replies built from value lines, parse
// calls on std::string, and the traces the parser writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "devconfig/config_reply_parser.h"
#include "platform/trace.h"

namespace dvr::devconfig::test {

inline constexpr std::string_view kConfigTrace = "KMX: PasringConfigCgiToRec error. \n";
inline constexpr std::string_view kDetectionTrace = "KMX: (DVR.Detection.CH) error. \n";
inline constexpr std::string_view kOtherTrace = "KMX: PasringOtherCgiToRec error. \n";

// A text of fewer than max_length bytes of the alphabet, for the matcher
// and filter checks against a plain search.
inline std::string RandomText(std::mt19937& random, std::string_view alphabet, std::size_t max_length) {
  std::string text;
  const std::size_t length = random() % max_length;
  for (std::size_t index = 0; index < length; ++index) text += alphabet[random() % alphabet.size()];
  return text;
}

// "0", "OK" and the value lines, each ended by a line feed.
inline std::string Reply(const std::vector<std::string>& value_lines) {
  std::string reply = "0\nOK\n";
  for (const std::string& line : value_lines) reply += line + "\n";
  return reply;
}

inline std::string ConfigUrl(std::string_view category) {
  return "http://192.0.2.7:80/cgi-bin/user/Config.cgi?action=get&category=" + std::string(category);
}

inline int32_t Parse(const std::string& url, const std::string& reply, void* record, int32_t clear_flag = 1) {
  return ParseConfigReply(url.c_str(), reply.data(), static_cast<int32_t>(reply.size()), record, clear_flag);
}

// Captures the trace channel for the fixture's lifetime.
class ReplyParserTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::InstallTraceSink([this](std::string_view text) { traces_.emplace_back(text); });
  }
  void TearDown() override { platform::InstallTraceSink({}); }

  // How many traces end with the given text.
  std::size_t TracesOf(std::string_view text) const {
    std::size_t count = 0;
    for (const std::string& trace : traces_) {
      if (trace.starts_with("?#") && std::string_view(trace).ends_with(text)) ++count;
    }
    return count;
  }

  std::vector<std::string> traces_;
};

// Fills a record with a byte, to see afterwards what a parse touched.
template <typename Record>
void Fill(Record& record, uint8_t byte) {
  std::memset(&record, byte, sizeof record);
}

template <typename Record>
bool AllBytesAre(const Record& record, uint8_t byte) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (std::size_t index = 0; index < sizeof record; ++index) {
    if (bytes[index] != byte) return false;
  }
  return true;
}

}  // namespace dvr::devconfig::test
