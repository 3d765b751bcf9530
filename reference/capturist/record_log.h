// The "recordlog" row of a recording file, written through Keepbook's
// DBAddRecord (kinds 4..6: record event 1..3).
#pragma once

#include <string>

#include "dvr_types.h"

namespace dvr::capturist {

using AddRecordFunction = int (*)(unsigned int kind, const void* record);

// DBAddRecord of the module, or nullptr when the module or the name is missing.
AddRecordFunction FindAddRecord(void* keepbook_module);

// Adds the row; nothing when add_record is nullptr or record_event is not 1..3.
void AddRecordLogRow(AddRecordFunction add_record, int record_event, const SYSTEMTIME& start_time,
                     const char* address, const std::string& path);

}  // namespace dvr::capturist
