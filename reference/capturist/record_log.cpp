/*
 * Packs a recording's start time, device address and file path into one fixed-layout record and
 * hands it to the DBAddRecord function looked up beforehand in the Keepbook module.
 */
#include "reference/capturist/record_log.h"

#include <cstddef>
#include <cstring>

#include "common/recording_files.h"
#include "common/text.h"
#include "platform/module.h"

namespace dvr::capturist {
namespace {

// The record of kinds 4..6: start time, device address, file path.
constexpr std::size_t kStartTimeOffset = 0;
constexpr std::size_t kAddressOffset = 16;
constexpr std::size_t kAddressField = 32;
constexpr std::size_t kPathOffset = 48;
constexpr std::size_t kRecordSize = kPathOffset + kPathBuffer;
constexpr unsigned int kFirstRecordLogKind = 4;
constexpr int kLastRecordEvent = 3;

}  // namespace

AddRecordFunction FindAddRecord(void* keepbook_module) {
  return platform::FindFunction<AddRecordFunction>(keepbook_module, "DBAddRecord");
}

void AddRecordLogRow(AddRecordFunction add_record, int record_event, const SYSTEMTIME& start_time,
                     const char* address, const std::string& path) {
  if (add_record == nullptr || record_event < 1 || record_event > kLastRecordEvent) return;
  // Zeroed first, so bytes that no copy below writes reach the callee as zero.
  char record[kRecordSize] = {};
  std::memcpy(record + kStartTimeOffset, &start_time, sizeof start_time);
  CopyText(record + kAddressOffset, kAddressField, address);
  CopyText(record + kPathOffset, kPathBuffer, path.c_str());
  // Events 1, 2 and 3 become kinds 4, 5 and 6: event 2 gives 4 + (2 - 1) = 5. The range check
  // above keeps the subtraction from going below zero.
  add_record(kFirstRecordLogKind + static_cast<unsigned int>(record_event - 1), record);
}

}  // namespace dvr::capturist
