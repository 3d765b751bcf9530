// Fuzzes the configuration reply parser with the URLs of the request
// catalogue, each with a record of the layout it fills, allocated to its
// exact size so that any write past it is seen by the address sanitizer.
//
// Input: byte 0 chooses the URL (one past the catalogue: the URL is the
// input's text up to its first line feed, parsed for the status only),
// byte 1 is the byte the record starts filled with (its low bit is the
// clear flag), byte 2 with its low bit set passes no record; the rest is
// the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "config_commands.h"
#include "device_config.h"
#include "devconfig/config_reply_parser.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;

enum class Kind { kNone, kDiskInfo, kOther };

struct CatalogueUrl {
  const char* url;
  std::size_t record_size;  // 0: the status only
  Kind kind;
};

#define DVR_URL(path, record) {"http://192.0.2.7:80/cgi-bin/" path, sizeof(record), Kind::kOther}
#define DVR_SET(path) {"http://192.0.2.7:80/cgi-bin/" path, 0, Kind::kNone}

const CatalogueUrl kCatalogue[] = {
    DVR_URL("user/Config.cgi?action=get&category=*", DeviceConfig),
    DVR_URL("user/Config.cgi?action=get&category=General.*", GeneralSettings),
    DVR_URL("user/Config.cgi?action=get&category=Network.*", NetworkSettings),
    DVR_URL("user/Config.cgi?action=get&category=Notification.*", NotificationSettings),
    DVR_URL("user/Config.cgi?action=get&category=Video.*", VideoSettings),
    DVR_URL("user/Config.cgi?action=get&category=Camera.*", CameraSettings),
    DVR_URL("user/Config.cgi?action=get&category=DVR.*", DvrSettings),
    DVR_URL("user/Config.cgi?action=get&category=DVR.Camera.*", DvrSettings),
    DVR_URL("guest/UserInfo.cgi?action=get", OnlineUserList),
    DVR_URL("supervisor/PwdGrp.cgi?action=get&param=max_user", AccountSettings),
    DVR_URL("supervisor/PwdGrp.cgi?action=list", AccountSettings),
    DVR_URL("supervisor/Firmware.cgi?action=get&information=version", PropertiesSettings),
    DVR_URL("supervisor/Time.cgi?action=get", SYSTEMTIME),
    DVR_URL("supervisor/Log.cgi?action=query&type=event_log&command=latest&log_num=18&log_type=ALL", EventLogList),
    DVR_URL("supervisor/Log.cgi?action=query&type=event_log&command=backward&log_num=18&log_type=ALL", EventLogList),
    {"http://192.0.2.7:80/cgi-bin/supervisor/NetworkBk.cgi?action=query&type=hdd", sizeof(DiskInfo), Kind::kDiskInfo},
    {"http://192.0.2.7:80/cgi-bin/supervisor/NetworkBk.cgi?action=query&type=search_list&command=time&hdd_num=1&list_num=1&list_type=ALL",
     sizeof(DiskInfo), Kind::kDiskInfo},
    DVR_URL("user/PTZ.cgi?action=query&info=ptz_limit", PtzLimits),
    DVR_URL("user/PTZ.cgi?action=query&info=location", PtzLocation),
    DVR_URL("user/PTZ.cgi?action=query&info=preset_list", PresetList),
    DVR_URL("user/Config.cgi?action=get&category=Camera.Cruise.Seq3.AnchorNo", CameraSettings),
    DVR_URL("guest/Login.cgi?", LoginInfo),
    DVR_URL("user/Config.cgi?action=get&protocol=static&category=Network.*", NetworkSettings),
    DVR_SET("user/Config.cgi?action=set&General.DeviceTitle=Hall"),
    DVR_SET("user/PTZ.cgi?action=set&Mode=4&info=location&LocationP=10"),
    DVR_SET("user/Serial.cgi?action=write&device=MASTER&data=A0"),
    DVR_SET("user/Image.cgi?action=set&channel=2"),
    DVR_SET("supervisor/Time.cgi?action=set&year=2024&month=1&day=2&hour=3&minute=4"),
    DVR_SET("supervisor/PwdGrp.cgi?action=del&user=bob"),
    DVR_SET("supervisor/Preset.cgi?action=del&no=3"),
    DVR_SET("supervisor/Cruise.cgi?action=del_anchor&sequence=1&anchor_no=2"),
    DVR_SET("supervisor/Time.cgi?action=sync"),
    {"http://192.0.2.7:80/OPTION:SET_PARAMETER&audio_ch=1", 0, Kind::kNone},
};
constexpr std::size_t kCatalogueSize = sizeof kCatalogue / sizeof kCatalogue[0];
constexpr std::size_t kHeader = 3;

// The host's side of the disk list: walk it both ways, then free each node.
void TakeNodes(DiskInfo& disks) {
  int32_t count = 0;
  SearchListNode* previous = nullptr;
  for (SearchListNode* node = disks.first_node; node != nullptr; node = node->next) {
    Check(node->previous == previous);
    Check(std::memchr(node->name, '\0', sizeof node->name) != nullptr);
    previous = node;
    ++count;
  }
  Check(previous == disks.last_node);
  Check(count == disks.search_entry_count);
  for (SearchListNode* node = disks.first_node; node != nullptr;) {
    SearchListNode* next = node->next;
    std::free(node);
    node = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::size_t choice = data[0] % (kCatalogueSize + 1);
  const uint8_t fill = data[1];
  const int32_t clear_flag = fill & 1;
  const bool with_record = (data[2] & 1) == 0;
  const char* body = reinterpret_cast<const char*>(data + kHeader);
  std::size_t body_size = size - kHeader;

  if (choice == kCatalogueSize) {
    const void* line_end = std::memchr(body, '\n', body_size);
    const std::size_t url_size = line_end == nullptr ? body_size : static_cast<std::size_t>(static_cast<const char*>(line_end) - body);
    const std::string url(body, url_size);
    const std::size_t reply_begin = line_end == nullptr ? body_size : url_size + 1;
    const auto reply = std::make_unique<char[]>(body_size - reply_begin + 1);
    std::memcpy(reply.get(), body + reply_begin, body_size - reply_begin);
    dvr::devconfig::ParseConfigReply(url.c_str(), reply.get(), static_cast<int32_t>(body_size - reply_begin), nullptr, clear_flag);
    return 0;
  }

  // The reply in a buffer of exactly its size: it is not NUL-terminated.
  const auto reply = std::make_unique<char[]>(body_size);
  if (body_size > 0) std::memcpy(reply.get(), body, body_size);
  const CatalogueUrl& entry = kCatalogue[choice];
  std::unique_ptr<unsigned char[]> record;
  if (with_record && entry.record_size > 0) {
    record = std::make_unique<unsigned char[]>(entry.record_size);
    std::memset(record.get(), fill, entry.record_size);
    if (entry.kind == Kind::kDiskInfo && clear_flag == 0) {
      // Without the clear flag the list goes on from the record's nodes,
      // which are the host's: this record holds none. With it, the fill
      // bytes stand for the addresses of nodes the host has freed, which an
      // accepted reply must replace whatever it holds.
      auto* disks = reinterpret_cast<DiskInfo*>(record.get());
      disks->first_node = nullptr;
      disks->last_node = nullptr;
      disks->search_entry_count = 0;
    }
  }
  std::unique_ptr<unsigned char[]> before;
  if (record != nullptr) {
    before = std::make_unique<unsigned char[]>(entry.record_size);
    std::memcpy(before.get(), record.get(), entry.record_size);
  }
  const int32_t result =
      dvr::devconfig::ParseConfigReply(entry.url, reply.get(), static_cast<int32_t>(body_size), record.get(), clear_flag);
  if (record != nullptr && entry.kind == Kind::kDiskInfo) {
    if (result == 1) {
      TakeNodes(*reinterpret_cast<DiskInfo*>(record.get()));
    } else {
      Check(std::memcmp(record.get(), before.get(), entry.record_size) == 0);
    }
  }
  return 0;
}
