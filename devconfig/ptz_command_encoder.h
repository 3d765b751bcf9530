// ConvertToCmdCode: fills a serial template's placeholders with the camera
// address and the two running checksums and writes the serial data text.
#pragma once

#include <cstdint>

#include "devconfig/ptz_serial_text.h"

namespace dvr::devconfig {

// Encodes packet part (0 the first, 1 the second of a two-packet template)
// of serial_template into output (kSerialDataCapacity bytes), with address
// (outside 1..255 taken as 0) and trailer written after the packet. Returns
// 1, or 0 with output untouched for a missing or empty template, a part
// other than 0 and 1 on a template with a section mark, part 1 without a
// second section, or a text that would not fit the output.
int ConvertToCmdCode(const char* serial_template, char* output, int32_t part, int32_t address, int32_t trailer);

}  // namespace dvr::devconfig
