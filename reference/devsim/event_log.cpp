/*
 * Keeps a bounded list of device events and a reading position in it. Page is the one place that
 * cuts out a page and stores its bounds; Latest, Backward and Forward only choose where it starts,
 * so each call depends on the one before.
 */
#include "reference/devsim/event_log.h"

#include <algorithm>
#include <cstdio>

namespace dvr::devsim {

void EventLog::Add(EventKind kind, DeviceClock::TimePoint when, int channel, std::string_view text) {
  if (entries_.size() == kEventLogCapacity) entries_.erase(entries_.begin());
  entries_.push_back({next_number_++, kind, DeviceClock::ToCalendar(when), channel,
                      std::string(text.substr(0, kEventTextLimit))});
}

// Numbering is not reset, so entries added after a clear go on from the last number.
void EventLog::Clear() {
  entries_.clear();
  page_top_ = page_bottom_ = 0;
}

std::vector<EventEntry> EventLog::Page(std::size_t top, std::size_t count) {
  top = std::min(top, entries_.size());
  // With 10 entries, Latest(4) gives indexes 9 to 6 and Backward(4) then gives 5 to 2; the
  // subtraction is guarded because the sizes are unsigned.
  const std::size_t bottom = top > count ? top - count : 0;
  page_top_ = top;
  page_bottom_ = bottom;
  return {entries_.rbegin() + static_cast<std::ptrdiff_t>(entries_.size() - top),
          entries_.rbegin() + static_cast<std::ptrdiff_t>(entries_.size() - bottom)};
}

std::vector<EventEntry> EventLog::Latest(std::size_t count) { return Page(entries_.size(), count); }

std::vector<EventEntry> EventLog::Backward(std::size_t count) {
  // Both marks are 0 before the first page and after Clear, so paging then starts at the newest
  // entry.
  if (page_bottom_ == 0 && page_top_ == 0) return Latest(count);
  return Page(page_bottom_, count);
}

// Page clamps the top, so near the newest end the page stays full and overlaps the previous one.
std::vector<EventEntry> EventLog::Forward(std::size_t count) { return Page(std::min(page_top_, entries_.size()) + count, count); }

std::string EventLine(const EventEntry& entry) {
  char line[128];
  std::snprintf(line, sizeof line, "%d %d %04d/%02d/%02d %02d:%02d:%02d %d %s", entry.number,
                static_cast<int>(entry.kind), entry.time.year, entry.time.month, entry.time.day, entry.time.hour,
                entry.time.minute, entry.time.second, entry.channel, entry.text.c_str());
  return line;
}

}  // namespace dvr::devsim
