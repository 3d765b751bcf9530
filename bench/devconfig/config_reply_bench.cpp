// Throughput of the configuration reply parser on a 1 MiB reply to the
// all-categories query, next to a bare memchr line split of the same bytes
// and libinih reading the same text as key=value lines. Prints MB/s (the
// best of several passes) and the two ratios, and, to show where the
// parser's time goes, the same reply split and each line looked up among
// the keys without reading any value.
#include <ini.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/devconfig/full_configuration_reply.h"
#include "device_config.h"
#include "devconfig/config_reply_parser.h"
#include "devconfig/planned_reading.h"
#include "devconfig/reader_set.h"
#include "devconfig/reply_lines.h"
#include "devconfig/url_parts.h"

namespace {

// The least size asked for, 1,048,576 bytes; the reply is built from whole blocks and can be
// longer, so the rates use reply.size().
constexpr std::size_t kReplySize = 1 << 20;
constexpr int kPasses = 20;
constexpr const char* kAllCategoriesUrl = "http://192.0.2.7:80/cgi-bin/user/Config.cgi?action=get&category=*";

// Keeps a result alive so that the work is not optimised away.
volatile std::size_t sink;

// Takes the fastest pass, since interruptions by other work can only add time. The huge starting
// value makes the first pass replace it.
template <typename Work>
double BestSeconds(Work&& work) {
  double best = 1e30;
  for (int pass = 0; pass < kPasses; ++pass) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    best = std::min(best, elapsed.count());
  }
  return best;
}

// Counts non-empty lines and their bytes, the least work that any line-based parser must do. Both
// counts go into the result so that neither can be optimised out: "a", an empty line and "bc" give
// 2 lines + 3 bytes = 5.
std::size_t SplitLines(const std::string& text) {
  std::size_t lines = 0;
  std::size_t bytes = 0;
  const char* position = text.data();
  const char* const end = position + text.size();
  while (position < end) {
    const void* found = std::memchr(position, '\n', static_cast<std::size_t>(end - position));
    const char* line_end = found == nullptr ? end : static_cast<const char*>(found);
    if (line_end != position) {
      ++lines;
      bytes += static_cast<std::size_t>(line_end - position);
    }
    // After a last line without a newline this moves beyond end, which stops the loop.
    position = line_end + 1;
  }
  return lines + bytes;
}

// What the parser does before it reads a value: the line split, the lookup
// of each line's beginning and the check of the rest for further keys.
std::size_t LookUpLines(const std::string& text) {
  const dvr::devconfig::ReaderSet& readers = dvr::devconfig::ConfigCgiReaders(dvr::devconfig::kAllCategories);
  dvr::devconfig::ReplyLines lines(text.data(), static_cast<int32_t>(text.size()));
  dvr::devconfig::ReaderSet::Position position;
  std::size_t found = 0;
  for (std::optional<std::string_view> line = lines.Next(); line; line = lines.Next()) {
    readers.ForEachReading(
        *line, lines.equals(), position, [&](const dvr::devconfig::PlannedReading& planned) { found += planned.value_begin; },
        [&](const dvr::devconfig::ReaderSpec&, const dvr::devconfig::KeyRow&, std::string_view value) {
          found += value.size();
        });
  }
  return found;
}

// Measuring both strings makes libinih's result matter. The handler must return non-zero, because
// libinih takes 0 as an error on that line.
int CountPair(void* user, const char*, const char* name, const char* value) {
  *static_cast<std::size_t*>(user) += std::strlen(name) + std::strlen(value);
  return 1;
}

// Megabytes here are decimal: 1,048,576 bytes in 1 ms are 1048.6 MB/s.
double MegabytesPerSecond(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

}  // namespace

int main() {
  const std::string reply = dvr::bench::FullConfigurationReply(kReplySize);
  const auto config = std::make_unique<DeviceConfig>();

  int32_t parse_result = 0;
  const double parser = BestSeconds([&] {
    parse_result = dvr::devconfig::ParseConfigReply(kAllCategoriesUrl, reply.data(), static_cast<int32_t>(reply.size()),
                                                    config.get(), 1);
  });
  if (parse_result != 1 || std::strcmp(config->camera.title, "Gate PTZ") != 0 || config->dvr.camera_channels[15].hue != 128) {
    std::fprintf(stderr, "the parser did not read the reply (result %d)\n", parse_result);
    return 1;
  }

  const double split = BestSeconds([&] { sink = SplitLines(reply); });

  const double lookup = BestSeconds([&] { sink = LookUpLines(reply); });

  int inih_result = 0;
  const double inih = BestSeconds([&] {
    std::size_t total = 0;
    inih_result = ini_parse_string(reply.c_str(), CountPair, &total);
    sink = total;
  });

  const double parser_rate = MegabytesPerSecond(reply.size(), parser);
  const double split_rate = MegabytesPerSecond(reply.size(), split);
  const double inih_rate = MegabytesPerSecond(reply.size(), inih);
  std::printf("reply: %zu bytes, category=*, best of %d passes\n", reply.size(), kPasses);
  std::printf("ConfigReplyParser   %8.1f MB/s  %8.3f ms\n", parser_rate, parser * 1e3);
  std::printf("memchr line split   %8.1f MB/s  %8.3f ms\n", split_rate, split * 1e3);
  std::printf("lines looked up      %8.1f MB/s  %8.3f ms  (split, keys found, no value read)\n",
              MegabytesPerSecond(reply.size(), lookup), lookup * 1e3);
  std::printf("libinih             %8.1f MB/s  %8.3f ms  (ini_parse_string result %d)\n", inih_rate, inih * 1e3, inih_result);
  std::printf("parser time / line split time: %.2f (goal: at most 3)\n", parser / split);
  std::printf("lookup time / line split time: %.2f\n", lookup / split);
  std::printf("libinih time / parser time:    %.2f (goal: above 1)\n", inih / parser);
  return 0;
}
