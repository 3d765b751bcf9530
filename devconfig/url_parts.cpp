// The URL parts: the path after the host, the "cgi" part (the path up to its
// "?", the whole path for "Login.cgi"), the "category" parameter, the PTZ
// kind from the "info" parameter.
#include "devconfig/url_parts.h"

#include <array>

#include "devconfig/key_matcher.h"
#include "devconfig/value_readings.h"

namespace dvr::devconfig {
namespace {

constexpr std::string_view kScheme = "http://";
constexpr std::string_view kLoginCgiName = "Login.cgi";
constexpr std::string_view kConfigCgiName = "Config.cgi";
constexpr std::string_view kCategoryPartName = "category";
constexpr std::string_view kInfoPartName = "info";

// The other CGIs in the order they are tried, with their indexes.
struct CgiName {
  std::string_view name;
  int32_t index;
};
// Table order is the match priority and differs from index order: "ipcam.cgi" stands before
// "param.cgi" but has index 3 against 2. Each row therefore carries its own index.
constexpr CgiName kOtherCgis[] = {
    {"PwdGrp.cgi", kPwdGrpCgi},     {"ipcam.cgi", kIpcamCgi},     {"param.cgi", kParamCgi},
    {"UserInfo.cgi", kUserInfoCgi}, {"Serial.cgi", kSerialCgi},   {"Firmware.cgi", kFirmwareCgi},
    {"System.cgi", kSystemCgi},     {"Time.cgi", kTimeCgi},       {"NetworkBk.cgi", kNetworkBkCgi},
    {"Factory.cgi", kFactoryCgi},   {"PTZ.cgi", kPtzCgi},         {"Preset.cgi", kPresetCgi},
    {"Cruise.cgi", kCruiseCgi},     {"Login.cgi", kLoginCgi},     {"Log.cgi", kLogCgi},
    {"Image.cgi", kImageCgi},
};

// Categories in index order; each compared over its own length.
constexpr std::string_view kCategories[kCategoryCount] = {
    "General", "Network", "Notification", "DVR", "Video", "Audio", "Properties", "Camera", "*",
};

// PTZ kinds in the order they are tried, over the value of "info=".
struct PtzKindName {
  std::string_view name;
  int32_t kind;
};
constexpr PtzKindName kPtzKinds[] = {{"ptz_limit", kPtzLimit}, {"location", kPtzLocation}, {"preset_list", kPtzPresetList}};

// Built on the first call and shared afterwards. Names go in by table position, so ReadUrlTarget
// can use a reported key directly as an index into kOtherCgis.
const KeyMatcher& OtherCgiMatcher() {
  static const KeyMatcher matcher = [] {
    std::array<std::string_view, std::size(kOtherCgis)> names{};
    for (std::size_t index = 0; index < names.size(); ++index) names[index] = kOtherCgis[index].name;
    return KeyMatcher(names);
  }();
  return matcher;
}

std::string_view PathOf(std::string_view url) {
  const std::size_t host_begin = url.starts_with(kScheme) ? kScheme.size() : 0;
  const std::size_t slash = url.find('/', host_begin);
  return slash == std::string_view::npos ? std::string_view() : url.substr(slash + 1);
}

// The value of the query parameter `name` ("name=value", at the start of the
// query or after an "&"), up to the next "&" or the end; empty when the
// query has no such parameter. Only a parameter's own name counts: the same
// text inside a value or in the host name is not a parameter.
std::optional<std::string_view> ParameterOf(std::string_view path, std::size_t query_begin, std::string_view name) {
  std::size_t begin = query_begin + 1;  // after the "?"
  while (begin < path.size()) {
    const std::size_t ampersand = path.find('&', begin);
    const std::size_t end = ampersand == std::string_view::npos ? path.size() : ampersand;
    const std::string_view parameter = path.substr(begin, end - begin);
    if (parameter.size() > name.size() && parameter.starts_with(name) && parameter[name.size()] == '=') {
      return parameter.substr(name.size() + 1);
    }
    if (ampersand == std::string_view::npos) break;
    begin = ampersand + 1;
  }
  return std::nullopt;
}

std::optional<int32_t> CategoryOf(std::string_view path, std::size_t query_begin) {
  const std::optional<std::string_view> value = ParameterOf(path, query_begin, kCategoryPartName);
  if (!value) return 0;
  if (static_cast<std::size_t>(value->data() - path.data()) + value->size() >= kUrlPartLimit) return std::nullopt;
  for (int32_t index = 0; index < kCategoryCount; ++index) {
    if (BeginsWithWord(*value, kCategories[index])) return index;
  }
  return std::nullopt;
}

int32_t PtzKindOf(std::string_view path, std::size_t query_begin) {
  const std::optional<std::string_view> value = ParameterOf(path, query_begin, kInfoPartName);
  if (!value) return kPtzNone;
  for (const PtzKindName& kind : kPtzKinds) {
    if (value->find(kind.name) != std::string_view::npos) return kind.kind;
  }
  return kPtzNone;
}

}  // namespace

std::optional<UrlTarget> ReadUrlTarget(std::string_view url) {
  const std::string_view path = PathOf(url);
  const std::size_t question = path.find('?');
  const std::size_t query_begin = question == std::string_view::npos ? path.size() : question;
  const std::string_view cgi_part = path.find(kLoginCgiName) != std::string_view::npos ? path : path.substr(0, query_begin);
  if (cgi_part.size() >= kUrlPartLimit) return std::nullopt;

  UrlTarget target;
  if (cgi_part.find(kConfigCgiName) != std::string_view::npos) {
    const std::optional<int32_t> category = CategoryOf(path, query_begin);
    if (!category) return std::nullopt;
    target.cgi = kConfigCgi;
    target.category = *category;
    return target;
  }

  std::size_t best = std::size(kOtherCgis);
  OtherCgiMatcher().ForEachMatch(cgi_part, [&](uint32_t key, std::size_t) {
    if (key < best) best = key;
  });
  if (best == std::size(kOtherCgis)) return std::nullopt;
  target.cgi = kOtherCgis[best].index;
  if (target.cgi == kPtzCgi) target.ptz_kind = PtzKindOf(path, query_begin);
  return target;
}

}  // namespace dvr::devconfig
