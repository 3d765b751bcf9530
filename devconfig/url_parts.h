// The parts of a request URL that decide how its reply is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dvr::devconfig {

// Parts lying 1024 or more characters into the path are not taken.
inline constexpr std::size_t kUrlPartLimit = 1024;

// CGI indexes, in the order of the CGI name table.
enum CgiIndex : int32_t {
  kConfigCgi = 0, kPwdGrpCgi = 1, kParamCgi = 2, kIpcamCgi = 3, kUserInfoCgi = 4, kSerialCgi = 5,
  kFirmwareCgi = 6, kSystemCgi = 7, kTimeCgi = 8, kNetworkBkCgi = 9, kFactoryCgi = 10, kPtzCgi = 11,
  kPresetCgi = 12, kCruiseCgi = 13, kLoginCgi = 14, kLogCgi = 15, kImageCgi = 16,
};

// Category indexes of "Config.cgi".
inline constexpr int32_t kAllCategories = 8;
inline constexpr int32_t kCategoryCount = 9;

// PTZ information kinds.
enum PtzInformationKind : int32_t { kPtzNone = 0, kPtzLimit = 1, kPtzLocation = 2, kPtzPresetList = 3 };

struct UrlTarget {
  int32_t cgi = 0;
  int32_t category = 0;        // Config.cgi only
  int32_t ptz_kind = kPtzNone; // PTZ.cgi only
};

// Empty when the URL names no known CGI or category, or a part lies beyond
// the limit.
std::optional<UrlTarget> ReadUrlTarget(std::string_view url);

}  // namespace dvr::devconfig
