// PasringOtherCgiToRec: status lines, the clear rule of each record, then
// the record's reader.
#include <cstddef>
#include <cstring>

#include "config_commands.h"
#include "devconfig/config_reply_parser.h"
#include "devconfig/other_cgi_readers.h"
#include "devconfig/reply_lines.h"
#include "devconfig/url_parts.h"

namespace dvr::devconfig {
namespace {

using LinesReader = void (*)(std::string_view first, ReplyLines& rest, char* record);

enum class ClearRule {
  kWhole,                  // cleared when the clear flag is set
  kKeepMaximumUserCount,   // as kWhole, but the maximum user count stays
  kWholeAndSearchCount,    // as kWhole, even for a reply without value lines; the search entry count is 0 in any case
  kAlways,                 // cleared in any case
  kNever,
};

// How one kind of reply is handled. read and size must belong to the same record type: the record
// arrives as an untyped pointer, and Clear wipes size bytes of it.
struct OtherReader {
  LinesReader read;
  std::size_t size;
  ClearRule clear;
};

// Clear casts the record to AccountSettings for this rule and to DiskInfo for
// kWholeAndSearchCount, so neither rule fits a reader of another record type.
constexpr OtherReader kUserListReader{ReadUserList, sizeof(AccountSettings), ClearRule::kKeepMaximumUserCount};
constexpr OtherReader kOnlineUsersReader{ReadOnlineUsers, sizeof(OnlineUserList), ClearRule::kWhole};
constexpr OtherReader kFirmwareReader{ReadFirmwareVersion, sizeof(PropertiesSettings), ClearRule::kWhole};
constexpr OtherReader kDeviceTimeReader{ReadDeviceTime, sizeof(SYSTEMTIME), ClearRule::kWhole};
constexpr OtherReader kDisksReader{ReadDiskInfo, sizeof(DiskInfo), ClearRule::kWholeAndSearchCount};
constexpr OtherReader kPtzLimitsReader{ReadPtzLimits, sizeof(PtzLimits), ClearRule::kWhole};
constexpr OtherReader kPtzLocationReader{ReadPtzLocation, sizeof(PtzLocation), ClearRule::kAlways};
constexpr OtherReader kPresetListReader{ReadPresetList, sizeof(PresetList), ClearRule::kNever};
constexpr OtherReader kLoginInfoReader{ReadLoginInfo, sizeof(LoginInfo), ClearRule::kWhole};
constexpr OtherReader kEventLogReader{ReadEventLog, sizeof(EventLogList), ClearRule::kWhole};

// Gives the reader for a reply, or null when there is none. ptz_kind counts only for kPtzCgi,
// whose replies go into one of three record types.
const OtherReader* ReaderFor(int32_t index, int32_t ptz_kind) {
  switch (index) {
    case kPwdGrpCgi: return &kUserListReader;
    case kUserInfoCgi: return &kOnlineUsersReader;
    case kFirmwareCgi: return &kFirmwareReader;
    case kTimeCgi: return &kDeviceTimeReader;
    case kNetworkBkCgi: return &kDisksReader;
    case kLoginCgi: return &kLoginInfoReader;
    case kLogCgi: return &kEventLogReader;
    case kPtzCgi:
      if (ptz_kind == kPtzLimit) return &kPtzLimitsReader;
      if (ptz_kind == kPtzLocation) return &kPtzLocationReader;
      if (ptz_kind == kPtzPresetList) return &kPresetListReader;
      return nullptr;
    default: return nullptr;
  }
}

void Clear(const OtherReader& reader, char* record, bool clear_flag) {
  switch (reader.clear) {
    case ClearRule::kWhole:
      if (clear_flag) std::memset(record, 0, reader.size);
      return;
    case ClearRule::kKeepMaximumUserCount: {
      if (!clear_flag) return;
      auto* users = reinterpret_cast<AccountSettings*>(record);
      // Saved first, because the memset covers this field as well.
      const int32_t maximum = users->maximum_user_count;
      std::memset(record, 0, reader.size);
      users->maximum_user_count = maximum;
      return;
    }
    case ClearRule::kWholeAndSearchCount:
      if (clear_flag) std::memset(record, 0, reader.size);
      reinterpret_cast<DiskInfo*>(record)->search_entry_count = 0;
      return;
    case ClearRule::kAlways:
      std::memset(record, 0, reader.size);
      return;
    case ClearRule::kNever:
      return;
  }
}

}  // namespace

int32_t ConfigReplyParser::PasringOtherCgiToRec(int32_t index, const char* reply, int32_t length, void* record,
                                                int32_t clear_flag) {
  ReplyLines lines(reply, length);
  const int32_t status = ReadStatusLines(lines);
  if (status != 1) return status;
  const std::optional<std::string_view> first = lines.Next();
  if (record == nullptr) return 1;
  const OtherReader* reader = ReaderFor(index, ptz_information_kind_);
  if (reader == nullptr) return 1;
  // A search list is started anew by every accepted reply, one without lines
  // too, so that the host never keeps the addresses of nodes it has freed.
  if (!first && reader->clear != ClearRule::kWholeAndSearchCount) return 1;
  char* target = static_cast<char*>(record);
  Clear(*reader, target, clear_flag != 0);
  if (first) reader->read(*first, lines, target);
  return 1;
}

}  // namespace dvr::devconfig
