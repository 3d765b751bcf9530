// The records a host passes to DBAddRecord, filled from plain values.
#pragma once

#include <cstdint>
#include <string>

#include "dvr_records.h"
#include "keepbook.h"

namespace dvr::test {

// Kind 8: a download-log row for file_path from address.
KeepbookDownloadLog DownloadLogRecord(const std::string& address, const std::string& file_path);
// Kinds 4 to 6: a record-log row.
KeepbookRecordLog RecordLogRecord(const SYSTEMTIME& start_time, const std::string& address,
                                  const std::string& file_path);
// Kind 7: an address-book row (the LoginParams layout).
LoginParams AddressBookRecord(const std::string& address, uint16_t port, const std::string& user_name,
                              const std::string& password);

}  // namespace dvr::test
