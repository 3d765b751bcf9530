/*
 * Maps a request path to the function that answers it. FindCgi tries the audio channel prefix
 * first, then requires the CGI folder and looks the file name up in a fixed table. The caller
 * receives a function pointer, or nullptr, and makes the call itself.
 */
#include "reference/devsim/cgi_requests.h"

namespace dvr::devsim {

namespace {

constexpr std::string_view kCgiFolder = "/cgi-bin/";
constexpr std::string_view kAudioChannelPath = "/OPTION:SET_PARAMETER&";

struct CgiRoute {
  std::string_view name;
  RequestHandler handler;
};

constexpr CgiRoute kCgiRoutes[] = {
    {"Config.cgi", &HandleConfigCgi},   {"PwdGrp.cgi", &HandlePwdGrpCgi},       {"UserInfo.cgi", &HandleUserInfoCgi},
    {"Login.cgi", &HandleLoginCgi},     {"Firmware.cgi", &HandleFirmwareCgi},   {"Time.cgi", &HandleTimeCgi},
    {"NetworkBk.cgi", &HandleNetworkBkCgi}, {"Image.cgi", &HandleImageCgi},     {"Log.cgi", &HandleLogCgi},
    {"PTZ.cgi", &HandlePtzCgi},         {"Preset.cgi", &HandlePresetCgi},       {"Cruise.cgi", &HandleCruiseCgi},
    {"Serial.cgi", &HandleSerialCgi},
};

}  // namespace

RequestHandler FindCgi(std::string_view path) {
  if (path.rfind(kAudioChannelPath, 0) == 0) return &HandleAudioChannel;
  if (path.rfind(kCgiFolder, 0) != 0) return nullptr;
  // Only the part after the last slash is compared, so "/cgi-bin/area/Time.cgi" is looked up as
  // "Time.cgi".
  const std::string_view name = path.substr(path.rfind('/') + 1);
  for (const CgiRoute& route : kCgiRoutes) {
    if (route.name == name) return route.handler;
  }
  return nullptr;
}

}  // namespace dvr::devsim
