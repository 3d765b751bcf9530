// Fuzzes what a simulated device reads from outside: the input up to its
// first line feed is a request text (path and query), the rest the data
// text of a serial write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reference/devsim/http_request.h"
#include "reference/devsim/request_log.h"
#include "reference/devsim/serial_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view uri = input.substr(0, line_end);
  const std::string_view serial = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);

  dvr::devsim::HttpRequest request;
  dvr::devsim::SplitUri(uri, &request);
  Check(request.path.size() <= uri.size());
  for (const auto& [key, value] : request.query) Check(key.size() + value.size() < uri.size());
  const std::string masked = dvr::devsim::MaskPasswords(uri);
  if (uri.find('?') == std::string_view::npos) Check(masked == uri);

  const dvr::devsim::SerialReading reading = dvr::devsim::ReadSerialData(serial);
  if (reading.verdict != dvr::devsim::SerialVerdict::Malformed) {
    Check(reading.marker == 0x23 || reading.marker == 0x32);
    Check(reading.trailer >= 0 && reading.trailer <= 0xFF);
  }
  if (reading.verdict == dvr::devsim::SerialVerdict::Ok && reading.command.action == dvr::devsim::SerialAction::CentreOn) {
    Check(reading.command.grid_column < 16 && reading.command.grid_row < 16);
  }
  return 0;
}
