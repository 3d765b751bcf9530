// The single-record replies: firmware version, PTZ limits and position,
// login information.
#include "config_commands.h"
#include "devconfig/key_rows.h"
#include "devconfig/model_table.h"
#include "devconfig/other_cgi_readers.h"
#include "devconfig/reader_set.h"
#include "devconfig/row_reading.h"

namespace dvr::devconfig {
namespace {

// Each row ties the text before a value to one field of PropertiesSettings, so these rows suit
// only a record of that type.
constexpr KeyRow kFirmwareRows[] = {
    {.key = "Firmware-Version=", .reading = Reading::kText, .field = DVR_FIELD(PropertiesSettings, firmware_version)},
};
// The six keys are read as separate decimal rows, so the device may send them in whatever order
// and a limit it omits keeps the value the record already had.
constexpr KeyRow kPtzLimitRows[] = {
    {.key = "PanLLimit=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLimits, pan_left)},
    {.key = "PanRLimit=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLimits, pan_right)},
    {.key = "TiltULimit=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLimits, tilt_up)},
    {.key = "TiltDLimit=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLimits, tilt_down)},
    {.key = "ZoomWLimit=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLimits, zoom_wide)},
    {.key = "ZoomTLimit=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLimits, zoom_tele)},
};
constexpr KeyRow kPtzLocationRows[] = {
    {.key = "Location-Pan=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLocation, pan)},
    {.key = "Location-Tilt=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLocation, tilt)},
    {.key = "Location-Zoom=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLocation, zoom)},
    {.key = "Location-Focus=", .reading = Reading::kDecimal, .field = DVR_FIELD(PtzLocation, focus)},
};
// The model name row has no field: its value goes through the model table.
constexpr KeyRow kLoginInfoRows[] = {
    {.key = "Firmware-Version=", .reading = Reading::kText, .field = DVR_FIELD(LoginInfo, firmware_version)},
    {.key = "Stream-Format=", .reading = Reading::kText, .field = DVR_FIELD(LoginInfo, stream_format)},
    {.key = "Product-ID-Minor=", .reading = Reading::kIgnore},
};
// Position of the "Product-ID-Minor=" row in kLoginInfoRows. It must move with that row: otherwise
// the model name would go to ReadRow, and another row's value would be looked up as a model.
constexpr std::size_t kModelNameRow = 2;

// Starts with the line already taken from the reply, then pulls from rest until Next() gives
// nothing. Each line is offered to the whole key set, so no state passes between lines. The record
// must have the layout that the rows of keys were written for, since only a plain char pointer
// arrives here.
void ReadTable(const ReaderSet& keys, std::string_view first, ReplyLines& rest, char* record) {
  for (std::optional<std::string_view> line = first; line; line = rest.Next()) {
    keys.ForEachReader(*line, [&](const ReaderSpec&, const KeyRow& row, std::string_view value) {
      ReadRow(row, value, record, ReplyFamily::kOtherCgi);
    });
  }
}

}  // namespace

// Reads the first line only. The remaining lines are left untaken, so a version standing on a
// later line would not be found.
void ReadFirmwareVersion(std::string_view first, ReplyLines&, char* record) {
  ReadersOf<kFirmwareRows>().ForEachReader(first, [&](const ReaderSpec&, const KeyRow& row, std::string_view value) {
    ReadRow(row, value, record, ReplyFamily::kOtherCgi);
  });
}

void ReadPtzLimits(std::string_view first, ReplyLines& rest, char* record) {
  ReadTable(ReadersOf<kPtzLimitRows>(), first, rest, record);
}

void ReadPtzLocation(std::string_view first, ReplyLines& rest, char* record) {
  ReadTable(ReadersOf<kPtzLocationRows>(), first, rest, record);
}

// Follows the same loop as ReadTable but cannot use it, because one row needs a lookup instead of
// a plain field write. The record must be a LoginInfo.
void ReadLoginInfo(std::string_view first, ReplyLines& rest, char* record) {
  auto& info = *reinterpret_cast<LoginInfo*>(record);
  for (std::optional<std::string_view> line = first; line; line = rest.Next()) {
    ReadersOf<kLoginInfoRows>().ForEachReader(*line, [&](const ReaderSpec&, const KeyRow& row, std::string_view value) {
      // Rows are told apart by address, not by key text, which works only while the reader set
      // hands back the elements of kLoginInfoRows themselves.
      if (&row != &kLoginInfoRows[kModelNameRow]) {
        ReadRow(row, value, record, ReplyFamily::kOtherCgi);
        return;
      }
      // A model the table does not know leaves device_type as it was, so the caller's starting
      // value survives.
      const std::optional<uint16_t> code = DeviceTypeOfModel(value);
      if (code) info.device_type = *code;
    });
  }
}

}  // namespace dvr::devconfig
