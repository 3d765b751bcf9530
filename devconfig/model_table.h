// The model table: the model name a device reports and its device type
// code, one row for each code 17 to 32.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dvr::devconfig {

inline constexpr std::size_t kModelNameField = 64;

struct ModelRow {
  char name[kModelNameField];
  uint16_t code;
};
static_assert(sizeof(ModelRow) == 66, "a model row is the 64-byte name and the 16-bit code");

std::span<const ModelRow> ModelTable();

// The code of the first row whose name begins with the reported name,
// compared without regard to case. An empty name matches no row.
std::optional<uint16_t> DeviceTypeOfModel(std::string_view reported_name);

}  // namespace dvr::devconfig
