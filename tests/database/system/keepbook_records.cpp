/*
 * Builds each record by value from a value-initialised struct, so a field not assigned here keeps
 * its zero value. Text passes through one bounded copy, which silently shortens a string too long
 * for its field.
 */
#include "tests/database/system/keepbook_records.h"

#include <cstdio>

namespace dvr::test {

namespace {

// A bounded, always terminated copy into a fixed-width text field.
template <std::size_t Size>
void CopyText(char (&field)[Size], const std::string& text) {
  // Stores at most Size - 1 characters and a terminator, so a 16-byte field holds 15. The "%s"
  // keeps percent signs in text from acting as conversions.
  std::snprintf(field, Size, "%s", text.c_str());
}

// The third member is the weekday counted from Sunday as 0: 17 May 2024 is a Friday, hence 5.
constexpr SYSTEMTIME kDownloadLogTime{2024, 5, 5, 17, 8, 30, 0, 0};
constexpr SYSTEMTIME kDownloadStartTime{2024, 5, 5, 17, 8, 0, 0, 0};
constexpr const char kDownloadHostName[] = "system-test-dvr";

}  // namespace

KeepbookDownloadLog DownloadLogRecord(const std::string& address, const std::string& file_path) {
  KeepbookDownloadLog record{};
  record.log_time = kDownloadLogTime;
  record.start_time = kDownloadStartTime;
  CopyText(record.address, address);
  CopyText(record.host_name, kDownloadHostName);
  CopyText(record.file_path, file_path);
  return record;
}

KeepbookRecordLog RecordLogRecord(const SYSTEMTIME& start_time, const std::string& address,
                                  const std::string& file_path) {
  KeepbookRecordLog record{};
  record.start_time = start_time;
  CopyText(record.address, address);
  CopyText(record.file_path, file_path);
  return record;
}

LoginParams AddressBookRecord(const std::string& address, uint16_t port, const std::string& user_name,
                              const std::string& password) {
  LoginParams record{};
  CopyText(record.address, address);
  record.port = port;
  CopyText(record.user_name, user_name);
  CopyText(record.password, password);
  return record;
}

}  // namespace dvr::test
