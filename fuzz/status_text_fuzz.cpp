// Fuzzes ParseStatusText in both modes. The first byte of the input is the
// separator, the rest is the text (up to its first NUL).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/status_text.h"
#include "dvr_records.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;

constexpr uint8_t kLastResult = dvr::kStatusDownloadEnd;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = static_cast<char>(data[0]);
  // The text in a buffer of exactly its size, so that any read past its end
  // is seen by the address sanitizer.
  const std::size_t length = size - 1;
  const auto text = std::make_unique<char[]>(length + 1);
  std::memcpy(text.get(), data + 1, length);
  text[length] = '\0';

  const auto info = std::make_unique<DownloadInfo>();
  const uint8_t download = dvr::ParseStatusText(text.get(), separator, dvr::StatusTextMode::Download, info.get());
  Check(download <= kLastResult && info->result == download);
  Check(std::memchr(info->file_path, '\0', sizeof(info->file_path)) != nullptr);

  const auto percent = std::make_unique<int32_t>(0);
  const uint8_t repair = dvr::ParseStatusText(text.get(), separator, dvr::StatusTextMode::Repair, percent.get());
  Check(repair <= kLastResult);
  return 0;
}
