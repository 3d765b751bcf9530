// The readers of "Config.cgi" replies: one key table per section; under
// category "*" every line is offered to all nine, each into its section of
// the DeviceConfig.
#include <array>
#include <cstddef>
#include <cstring>

#include "device_config.h"
#include "devconfig/config_key_tables.h"
#include "devconfig/config_reply_parser.h"
#include "devconfig/planned_reading.h"
#include "devconfig/reader_set.h"
#include "devconfig/reply_lines.h"
#include "devconfig/row_reading.h"
#include "devconfig/url_parts.h"

namespace dvr::devconfig {
namespace {

// Ties a key table to its place in DeviceConfig. The size serves to clear the section when it is
// read on its own, the offset to find it when the whole record is read.
struct Section {
  std::span<const KeyRow> (*keys)();
  uint32_t size;
  uint32_t offset_in_device_config;
};

// By category index; the Account section is read only under "*".
constexpr Section kCategorySections[kAllCategories] = {
    {GeneralKeys, sizeof(GeneralSettings), offsetof(DeviceConfig, general)},
    {NetworkKeys, sizeof(NetworkSettings), offsetof(DeviceConfig, network)},
    {NotificationKeys, sizeof(NotificationSettings), offsetof(DeviceConfig, notification)},
    {DvrKeys, sizeof(DvrSettings), offsetof(DeviceConfig, dvr)},
    {VideoKeys, sizeof(VideoSettings), offsetof(DeviceConfig, video)},
    {AudioKeys, sizeof(AudioSettings), offsetof(DeviceConfig, audio)},
    {PropertiesKeys, sizeof(PropertiesSettings), offsetof(DeviceConfig, properties)},
    {CameraKeys, sizeof(CameraSettings), offsetof(DeviceConfig, camera)},
};
// Kept out of the table above because no category index selects it alone.
constexpr Section kAccountSection{AccountKeys, sizeof(AccountSettings), offsetof(DeviceConfig, account)};

// The nine sections follow the mask header.
constexpr std::size_t kSectionsOffset = offsetof(DeviceConfig, general);

// The order matters: CategoryReaders picks entries 0 to 7 by category index, and the account
// reader comes last.
std::vector<ReaderSpec> AllSectionReaders() {
  std::vector<ReaderSpec> readers;
  for (const Section& section : kCategorySections) readers.push_back({section.keys(), section.offset_in_device_config});
  readers.push_back({kAccountSection.keys(), kAccountSection.offset_in_device_config});
  return readers;
}

}  // namespace

const ReaderSet& ConfigCgiReaders(int32_t index) {
  static const std::array<ReaderSet, kCategoryCount> sets = [] {
    const std::vector<ReaderSpec> all = AllSectionReaders();
    return std::array<ReaderSet, kCategoryCount>{
        ReaderSet(all[0].rows), ReaderSet(all[1].rows), ReaderSet(all[2].rows),
        ReaderSet(all[3].rows), ReaderSet(all[4].rows), ReaderSet(all[5].rows),
        ReaderSet(all[6].rows), ReaderSet(all[7].rows), ReaderSet(std::span<const ReaderSpec>(all)),
    };
  }();
  return sets[static_cast<std::size_t>(index)];
}

int32_t ConfigReplyParser::PasringConfigCgiToRec(int32_t index, const char* reply, int32_t length, void* record,
                                                 int32_t clear_flag) {
  if (index < 0 || index >= kCategoryCount) return 0;
  ReplyLines lines(reply, length);
  const int32_t status = ReadStatusLines(lines);
  if (status != 1) return status;
  std::optional<std::string_view> line = lines.Next();
  if (!line || record == nullptr) return 1;

  char* base = static_cast<char*>(record);
  if (clear_flag != 0) {
    if (index == kAllCategories) {
      std::memset(base + kSectionsOffset, 0, sizeof(DeviceConfig) - kSectionsOffset);
    } else {
      std::memset(base, 0, kCategorySections[index].size);
    }
  }
  const ReaderSet& readers = ConfigCgiReaders(index);
  ReaderSet::Position position;
  for (; line; line = lines.Next()) {
    readers.ForEachReading(
        *line, lines.equals(), position,
        [&](const PlannedReading& planned) { ReadPlanned(planned, *line, base, ReplyFamily::kConfigCgi); },
        [&](const ReaderSpec& reader, const KeyRow& row, std::string_view value) {
          ReadRow(row, value, base + reader.record_offset, ReplyFamily::kConfigCgi);
        });
  }
  return 1;
}

}  // namespace dvr::devconfig
