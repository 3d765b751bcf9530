/*
 * Turns a reported model name into a device type code by a scan from the top, so row order decides
 * between several matches: "DR-04" gives 20, from DR-0400, although DR-0410 and later rows begin
 * with it too.
 */
#include "devconfig/model_table.h"

#include "devconfig/value_readings.h"

namespace dvr::devconfig {
namespace {

constexpr ModelRow kModels[] = {
    {"DR-1600", 17}, {"DR-1610", 18}, {"DR-0800", 19}, {"DR-0400", 20},
    {"DR-0410", 21}, {"IC-220", 22},  {"IC-230", 23},  {"SC-240", 24},
    {"SC-250", 25},  {"DR-0820", 26}, {"DR-0420", 27}, {"DR-0830", 28},
    {"DR-0430", 29}, {"DR-1630", 30}, {"DR-0431T", 31}, {"IC-320", 32},
};

}  // namespace

std::span<const ModelRow> ModelTable() { return kModels; }

std::optional<uint16_t> DeviceTypeOfModel(std::string_view reported_name) {
  if (reported_name.empty()) return std::nullopt;
  for (const ModelRow& row : kModels) {
    if (BeginsWithWord(row.name, reported_name)) return row.code;
  }
  return std::nullopt;
}

}  // namespace dvr::devconfig
