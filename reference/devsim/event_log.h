// A device's own event log: what happened to it (power on, failed logins,
// clock and configuration changes, users, presets, serial errors, network
// restored), numbered from 1, with the device time. Log.cgi pages through it.
// Not thread-safe; the device's lock guards it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reference/devsim/device_clock.h"

namespace dvr::devsim {

enum class EventKind : int {
  PowerOn = 1,
  LoginFailed = 2,
  ClockSet = 3,
  ConfigChanged = 4,
  UserChanged = 5,
  NetworkRestored = 6,
  PresetChanged = 7,
  SerialRejected = 8,
  CruiseChanged = 9,
};

struct EventEntry {
  int number = 0;
  EventKind kind = EventKind::PowerOn;
  CalendarTime time;
  int channel = 0;
  std::string text;  // at most kEventTextLimit characters
};

inline constexpr std::size_t kEventTextLimit = 31;
inline constexpr std::size_t kEventLogCapacity = 1000;  // the oldest go first

class EventLog {
 public:
  void Add(EventKind kind, DeviceClock::TimePoint when, int channel, std::string_view text);
  void Clear();

  // Pages of up to count entries, newest first: Latest starts at the newest
  // entry, Backward goes on to older ones, Forward back to newer ones.
  std::vector<EventEntry> Latest(std::size_t count);
  std::vector<EventEntry> Backward(std::size_t count);
  std::vector<EventEntry> Forward(std::size_t count);

  const std::vector<EventEntry>& entries() const { return entries_; }

 private:
  std::vector<EventEntry> Page(std::size_t newest_index_plus_one, std::size_t count);

  std::vector<EventEntry> entries_;  // oldest first
  int next_number_ = 1;
  std::size_t page_top_ = 0;     // index + 1 of the newest entry of the last page
  std::size_t page_bottom_ = 0;  // index of its oldest entry
};

// "<number> <kind> YYYY/MM/DD HH:MM:SS <channel> <text>"
std::string EventLine(const EventEntry& entry);

}  // namespace dvr::devsim
