// The list replies: device time, disks and recordings found, event log and
// preset list.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config_commands.h"
#include "devconfig/line_text.h"
#include "devconfig/other_cgi_readers.h"
#include "devconfig/parse_trace.h"
#include "devconfig/value_readings.h"

namespace dvr::devconfig {
namespace {

// Turns the lines of a list reply into the caller's record. A reader gets the first line already
// fetched, pulls the others from ReplyLines until none are left or its array is full, and casts
// the raw record to its own layout. The disk and event log readers continue from counters kept in
// the record, so an uncleared record is appended to. The preset reader starts again at entry 0,
// and the time reader overwrites its one value with each readable line.
constexpr std::string_view kActiveKey = "ACTIVE=";
constexpr std::string_view kDiskKey = "HDD=";
constexpr std::string_view kPresetWord = "Preset";
constexpr std::string_view kPresetPrefix = "Preset.";
constexpr std::string_view kPresetNameKey = ".Name=";

// The third SYSTEMTIME member is the day of the week; it is stored as 0 and not worked out from
// the date. Milliseconds are 0 as well.
void StoreDate(SYSTEMTIME& time, unsigned short year, unsigned short month, unsigned short day, unsigned short hour,
               unsigned short minute, unsigned short second) {
  time = SYSTEMTIME{year, month, 0, day, hour, minute, second, 0};
}

void ReadSearchNode(std::string_view line, DiskInfo& disks) {
  // The zero fill gives the node a null next pointer, which ends the list. The node belongs to the
  // record's list and has to be released with free. When allocation fails the line is dropped and
  // the count stays as it was.
  auto* node = static_cast<SearchListNode*>(std::calloc(1, sizeof(SearchListNode)));
  if (node == nullptr) return;
  unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Fields after the first mismatch keep their zeros, and the node is linked in all the same.
  std::sscanf(LineText(line).c_str(), "%15s %d %hu/%hu/%hu %hu:%hu:%hu", node->name, &node->number, &year, &month, &day,
              &hour, &minute, &second);
  StoreDate(node->time, year, month, day, hour, minute, second);
  node->previous = disks.last_node;
  if (disks.last_node != nullptr) {
    disks.last_node->next = node;
  } else {
    disks.first_node = node;
  }
  disks.last_node = node;
  ++disks.search_entry_count;
}

}  // namespace

void ReadDeviceTime(std::string_view first, ReplyLines& rest, char* record) {
  auto& time = *reinterpret_cast<SYSTEMTIME*>(record);
  for (std::optional<std::string_view> line = first; line; line = rest.Next()) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The weekday word is skipped by %*s and not counted, so "2024/5/6 Mon 7:08:09" gives 6.
    // Without that word %*s would swallow the time, leaving 3, and the line is skipped.
    if (std::sscanf(LineText(*line).c_str(), "%d/%d/%d %*s %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) {
      TraceParse(TraceText::kConfigLine, TracePlace::kOtherLineUnreadable);
      continue;
    }
    StoreDate(time, static_cast<unsigned short>(year), static_cast<unsigned short>(month), static_cast<unsigned short>(day),
              static_cast<unsigned short>(hour), static_cast<unsigned short>(minute), static_cast<unsigned short>(second));
  }
}

void ReadDiskInfo(std::string_view first, ReplyLines& rest, char* record) {
  auto& disks = *reinterpret_cast<DiskInfo*>(record);
  for (std::optional<std::string_view> line = first; line; line = rest.Next()) {
    if (line->starts_with(kActiveKey)) {
      const std::optional<int32_t> active = ReadDecimal(line->substr(kActiveKey.size()));
      if (active) {
        disks.active_disk = *active;
      } else {
        TraceParse(TraceText::kConfigLine, TracePlace::kNumberUnreadable);
      }
      continue;
    }
    if (line->starts_with(kDiskKey)) {
      const std::optional<int32_t> disk = ReadDecimal(line->substr(kDiskKey.size()));
      if (!disk) {
        TraceParse(TraceText::kConfigLine, TracePlace::kNumberUnreadable);
      } else if (disks.disk_count >= 0 && disks.disk_count < CONFIG_DISKS) {
        // Disks beyond CONFIG_DISKS are dropped, but reading goes on because search lines may
        // follow.
        disks.disks[disks.disk_count++] = *disk;
      }
      continue;
    }
    // Whatever carries neither key is taken as a search result.
    ReadSearchNode(*line, disks);
  }
}

void ReadEventLog(std::string_view first, ReplyLines& rest, char* record) {
  auto& log = *reinterpret_cast<EventLogList*>(record);
  for (std::optional<std::string_view> line = first; line; line = rest.Next()) {
    if (log.count < 0 || log.count >= CONFIG_EVENT_LOG_ENTRIES) return;
    // The entry is counted before its line is scanned, so an unreadable line uses up an entry too.
    EventLogEntry& entry = log.entries[log.count++];
    unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The last conversion takes the rest of the line, spaces included, up to 31 characters.
    std::sscanf(LineText(*line).c_str(), "%d %d %hu/%hu/%hu %hu:%hu:%hu %d %31[^\n]", &entry.first_number,
                &entry.second_number, &year, &month, &day, &hour, &minute, &second, &entry.third_number, entry.text);
    StoreDate(entry.time, year, month, day, hour, minute, second);
  }
}

void ReadPresetList(std::string_view first, ReplyLines& rest, char* record) {
  auto& list = *reinterpret_cast<PresetList*>(record);
  std::size_t next_entry = 0;
  for (std::optional<std::string_view> line = first; line && next_entry < CONFIG_PRESET_LIST_ENTRIES; line = rest.Next()) {
    if (line->find(kPresetWord) == std::string_view::npos || !line->starts_with(kPresetPrefix)) continue;
    std::size_t consumed = 0;
    const std::string_view after_prefix = line->substr(kPresetPrefix.size());
    // For "Preset.3.Name=Gate" this reads 3 from "3.Name=Gate" and consumes 1 character, leaving
    // ".Name=Gate".
    const std::optional<int32_t> number = ReadDecimal(after_prefix, &consumed);
    if (!number) continue;
    const std::string_view after_number = after_prefix.substr(consumed);
    // A preset with an empty name is passed over without using up an entry, so the stored entries
    // stay contiguous.
    if (!after_number.starts_with(kPresetNameKey) || after_number.size() == kPresetNameKey.size()) continue;
    PresetEntry& entry = list.entries[next_entry++];
    entry.number = *number;
    StoreText(after_number.substr(kPresetNameKey.size()), entry.name, sizeof entry.name);
  }
}

}  // namespace dvr::devconfig
