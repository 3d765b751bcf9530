// The readers of the replies of the CGIs other than "Config.cgi". Each reads
// every value line of one reply into its record, starting with `first`.
#pragma once

#include <string_view>

#include "devconfig/reply_lines.h"

namespace dvr::devconfig {

void ReadUserList(std::string_view first, ReplyLines& rest, char* record);      // AccountSettings
void ReadOnlineUsers(std::string_view first, ReplyLines& rest, char* record);   // OnlineUserList
void ReadFirmwareVersion(std::string_view first, ReplyLines& rest, char* record); // PropertiesSettings
void ReadDeviceTime(std::string_view first, ReplyLines& rest, char* record);    // SYSTEMTIME
void ReadDiskInfo(std::string_view first, ReplyLines& rest, char* record);      // DiskInfo
void ReadPtzLimits(std::string_view first, ReplyLines& rest, char* record);     // PtzLimits
void ReadPtzLocation(std::string_view first, ReplyLines& rest, char* record);   // PtzLocation
void ReadPresetList(std::string_view first, ReplyLines& rest, char* record);    // PresetList
void ReadLoginInfo(std::string_view first, ReplyLines& rest, char* record);     // LoginInfo
void ReadEventLog(std::string_view first, ReplyLines& rest, char* record);      // EventLogList

}  // namespace dvr::devconfig
