// ConfigReplyParser: checks the status lines of a device's CGI reply and
// reads its key=value lines into the record that the request URL fills.
// Which reader runs and which record layout applies is decided from the URL
// alone: the CGI name in its path, the category of a "Config.cgi" request,
// and for "PTZ.cgi" the kind of information asked for. No state is kept
// between calls; any number of parses may run at once on different records.
#pragma once

#include <cstdint>

namespace dvr::devconfig {

class ReaderSet;

// The reply buffer every configuration request is read into.
inline constexpr int32_t kReplyBufferCapacity = 30720;

// The record each URL fills (the caller passes one of that layout):
//   Config.cgi, by category: General GeneralSettings, Network NetworkSettings,
//     Notification NotificationSettings, DVR DvrSettings, Video VideoSettings,
//     Audio AudioSettings, Properties PropertiesSettings, Camera
//     CameraSettings, * DeviceConfig (no category: General);
//   PwdGrp.cgi AccountSettings, UserInfo.cgi OnlineUserList, Firmware.cgi
//   PropertiesSettings, Time.cgi SYSTEMTIME, NetworkBk.cgi DiskInfo, Login.cgi
//   LoginInfo, Log.cgi EventLogList, PTZ.cgi with ptz_limit PtzLimits, with
//   location PtzLocation, with preset_list PresetList (at least
//   CONFIG_PRESET_LIST_ENTRIES entries); every other CGI only the status.
class ConfigReplyParser {
 public:
  // url: the request URL as sent, beginning with "http://". reply, length:
  // the bytes received, not NUL-terminated. record: the record the URL's
  // query fills, or null for the status only. clear_flag: nonzero clears
  // the record before reading (only when the reply has value lines).
  // Returns 1 on success, the device's status number when its first line is
  // not "0" (callers count any value above 0 as success), 0 for a reply
  // without "OK", an unknown CGI or category or a URL part beyond the first
  // 1023 characters of the path. Never throws.
  int32_t Parse(const char* url, const char* reply, int32_t length, void* record, int32_t clear_flag);

 private:
  int32_t PasringConfigCgiToRec(int32_t index, const char* reply, int32_t length, void* record, int32_t clear_flag);
  int32_t PasringOtherCgiToRec(int32_t index, const char* reply, int32_t length, void* record, int32_t clear_flag);

  int32_t ptz_information_kind_ = 0;
};

// The reader set a "Config.cgi" reply of the category at `index` is read
// with (kAllCategories: the nine sections at their DeviceConfig offsets).
const ReaderSet& ConfigCgiReaders(int32_t index);

// Creates a parser for one reply, parses it and discards the parser.
int32_t ParseConfigReply(const char* url, const char* reply, int32_t length, void* record, int32_t clear_flag);

}  // namespace dvr::devconfig
