#include "devconfig/ptz_click_to_centre.h"

namespace dvr::devconfig {
namespace {

// The fixed bytes of the frame: D0 and the command bytes 3C 52 before the
// position, 00 after it; the checksum is their sum with address and
// position. 01 ends the frame, 32 the data.
constexpr uint32_t kFixedByteSum = 0xD0 + 0x3C + 0x52 + 0x00;

}  // namespace

int EncodeClickToCentre(int32_t x, int32_t y, int32_t width, int32_t height, char* output, int32_t address) {
  if (output == nullptr || width < kClickGridColumns || height < kClickGridRows) return 0;
  const int32_t column = x / (width / kClickGridColumns);
  const int32_t row = y / (height / kClickGridRows);
  const uint32_t position = (static_cast<uint32_t>(row) & 0x0F) * 16 + (static_cast<uint32_t>(column) & 0x0F);
  const uint32_t address_byte = SerialAddressByte(address);

  SerialText text;
  text.AppendToken("07");
  text.AppendToken("D0");
  text.AppendLowerHex(address_byte);
  text.AppendToken("3C");
  text.AppendToken("52");
  text.AppendLowerHex(position);
  text.AppendToken("00");
  text.AppendLowerHex((address_byte + position + kFixedByteSum) & 0xFF);
  text.AppendToken("01");
  text.AppendToken("32");
  return text.CopyTo(output) ? 1 : 0;
}

}  // namespace dvr::devconfig
