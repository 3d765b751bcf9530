// Firmware.cgi, Time.cgi (the device clock), NetworkBk.cgi (disks and the
// recordings on them), Image.cgi (the recorder's output channel), the audio
// channel request and Log.cgi (the device's event log).
#include <cstdio>

#include "reference/devsim/cgi_requests.h"
#include "reference/devsim/cgi_support.h"
#include "reference/devsim/request_notes.h"

namespace dvr::devsim {

namespace {

// Indexed by CalendarTime::day_of_week, where 0 is Sunday, so the order must stay as it is.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int kDisks = 2;
// Caps list_num for the invented list only, so that a huge number cannot make the loop build an
// endless reply; a list of real recordings ends with the recordings themselves.
constexpr int kMaxSearchEntries = 1000;
constexpr auto kRecordingSpacing = std::chrono::minutes(10);

// Gives the form Time.cgi answers with, such as "2024/03/05 Tue 09:07:00"; the fields are
// zero-padded, so the width stays the same for four-digit years. The remainder by 7 keeps the
// weekday index within the table for any value that is not negative.
std::string SlashDate(const CalendarTime& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %s %02d:%02d:%02d", t.year, t.month, t.day,
                kWeekdays[t.day_of_week % 7], t.hour, t.minute, t.second);
  return text;
}

// Reads the five fields, lets DeviceClock::FromCalendar check their ranges, and only then moves
// the clock, so a refused request leaves the clock as it was. Seconds are not read from the
// request: they stay at CalendarTime's 0, and hour=9&minute=7 sets 09:07:00.
void SetClock(SimulatedDevice::Impl& device, HttpExchange& exchange, RequestNotes& notes) {
  const HttpRequest& request = exchange.request();
  CalendarTime time;
  const auto year = IntArgument(request, "year");
  const auto month = IntArgument(request, "month");
  const auto day = IntArgument(request, "day");
  const auto hour = IntArgument(request, "hour");
  const auto minute = IntArgument(request, "minute");
  if (!year || !month || !day || !hour || !minute) return ReplyError(exchange, kStatusBadRequest, "year, month, day, hour, minute");
  time.year = *year;
  time.month = *month;
  time.day = *day;
  time.hour = *hour;
  time.minute = *minute;
  DeviceClock::TimePoint when;
  if (!DeviceClock::FromCalendar(time, &when)) return ReplyError(exchange, kStatusBadRequest, "time out of range");
  // The clock is set before the event is added because AddEventLocked stamps the entry with
  // clock.Now(); the "Time set" entry therefore carries the new time, not the old one.
  device.clock.Set(when);
  // Handle copies the notes into the request's log entry, so the log shows the time that was set.
  notes.extra["clock"] = DeviceClock::Text(when);
  std::lock_guard lock(device.mutex);
  device.AddEventLocked(EventKind::ClockSet, 0, "Time set");
  ReplyOk(exchange);
}

// The device's time zone offset applied to the computer's UTC clock.
void SyncClock(SimulatedDevice::Impl& device, HttpExchange& exchange) {
  // Needed both for reading config and for AddEventLocked, which expects its caller to hold the
  // mutex.
  std::lock_guard lock(device.mutex);
  // The offset counts minutes: 120 puts the device two hours ahead of UTC. A missing key or a
  // value that is no number counts as 0, which leaves the device on UTC.
  const int offset = ParseInt(device.config.Get("Network.SNTP.GMTOffset").value_or("0")).value_or(0);
  device.clock.Set(std::chrono::system_clock::now() + std::chrono::minutes(offset));
  device.AddEventLocked(EventKind::ClockSet, 0, "Time synchronised");
  ReplyOk(exchange);
}

// The recordings on the disk, one "<name> <number> YYYY/MM/DD HH:MM:SS" line each.
std::string RecordedList(const DiskRecordings& recordings, int disk, int count) {
  std::string lines;
  // Only kRecordingDisk holds recordings, so another valid disk gives an empty list, not an error.
  if (disk != kRecordingDisk) return lines;
  for (const DiskRecording& recording : recordings.recordings()) {
    // Tested before a line is added, so a count of 0 or less lists nothing, and a count above the
    // number of recordings simply lists them all.
    if (count-- <= 0) break;
    const SYSTEMTIME& t = recording.start;
    char line[96];
    std::snprintf(line, sizeof line, "%s %d %04u/%02u/%02u %02u:%02u:%02u\n", recording.name.c_str(), recording.number,
                  t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    lines += line;
  }
  return lines;
}

// Checks the arguments, then answers from one of two sources: the recordings really made on the
// disk, or an invented list when device.recordings is null. The command argument must be present,
// but its value is not looked at.
void SearchList(SimulatedDevice::Impl& device, HttpExchange& exchange) {
  const HttpRequest& request = exchange.request();
  const auto disk = IntArgument(request, "hdd_num");
  const auto count = IntArgument(request, "list_num");
  if (!disk || !count || !request.Argument("command")) return ReplyError(exchange, kStatusBadRequest, "command, hdd_num, list_num");
  if (*disk < 1 || *disk > kDisks) return ReplyError(exchange, kStatusRefused, "no such disk");
  if (device.recordings != nullptr) return ReplyOk(exchange, RecordedList(*device.recordings, *disk, *count));
  // Without recordings made: recordings every ten minutes back from now, the channels in turn.
  std::string lines;
  const auto now = device.clock.Now();
  for (int i = 0; i < std::min(*count, kMaxSearchEntries); ++i) {
    // Entry i starts (i + 1) spacings before now, so the newest comes first: at 12:00 the list
    // begins 11:50, 11:40, 11:30. The clock is read once before the loop, which keeps the steps
    // exact.
    const CalendarTime t = DeviceClock::ToCalendar(now - kRecordingSpacing * (i + 1));
    char line[96];
    // Channels go round while the numbers keep rising: with four channels, i = 0..4 gives CH1 1,
    // CH2 2, CH3 3, CH4 4, CH1 5.
    std::snprintf(line, sizeof line, "CH%d %d %04d/%02d/%02d %02d:%02d:%02d\n", i % device.channels() + 1, i + 1,
                  t.year, t.month, t.day, t.hour, t.minute, t.second);
    lines += line;
  }
  ReplyOk(exchange, lines);
}

}  // namespace

void HandleFirmwareCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  const HttpRequest& request = exchange.request();
  // An argument that is absent compares unequal to any text, so a missing action or information is
  // refused just like a wrong one.
  if (request.Argument("action") != "get" || request.Argument("information") != "version") {
    return ReplyError(exchange, kStatusBadRequest, "unknown action");
  }
  std::lock_guard lock(device.mutex);
  ReplyOk(exchange, "Firmware-Version=" + device.config.Get("Properties.Firmware.Version.Application").value_or("") +
                        "\n");
}

// Reading takes no device.mutex, as the clock is thread-safe by itself; SetClock and SyncClock
// lock it for the event they add.
void HandleTimeCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes& notes) {
  const auto action = exchange.request().Argument("action");
  if (action == "get") return ReplyOk(exchange, SlashDate(DeviceClock::ToCalendar(device.clock.Now())) + "\n");
  if (action == "set") return SetClock(device, exchange, notes);
  if (action == "sync") return SyncClock(device, exchange);
  ReplyError(exchange, kStatusBadRequest, "unknown action");
}

void HandleNetworkBkCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  const HttpRequest& request = exchange.request();
  if (request.Argument("action") != "query") return ReplyError(exchange, kStatusBadRequest, "unknown action");
  // Tested before the type, so a camera gets the refused status for every query, including one
  // with an unknown type.
  if (device.kind != DeviceKind::Recorder) return ReplyError(exchange, kStatusRefused, "no disks");
  const auto type = request.Argument("type");
  if (type == "hdd") {
    std::string lines = "ACTIVE=1\n";
    for (int disk = 1; disk <= kDisks; ++disk) lines += "HDD=" + std::to_string(disk) + "\n";
    return ReplyOk(exchange, lines);
  }
  if (type == "search_list") return SearchList(device, exchange);
  ReplyError(exchange, kStatusBadRequest, "unknown type");
}

// Chooses the channel that Compose shows full screen on the recorder's output. Channel 0 is
// refused here, so this request cannot bring back the four-way split; HandleCommand can, with
// value 0.
void HandleImageCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  const HttpRequest& request = exchange.request();
  const auto channel = IntArgument(request, "channel");
  if (request.Argument("action") != "set" || !channel) return ReplyError(exchange, kStatusBadRequest, "action=set&channel");
  if (*channel < 1 || *channel > device.channels()) return ReplyError(exchange, kStatusRefused, "no such channel");
  std::lock_guard lock(device.mutex);
  // A camera has no output to switch: its channel 1 passes the check and is answered with OK, but
  // nothing changes.
  if (device.kind == DeviceKind::Recorder) device.display_view = *channel;
  ReplyOk(exchange);
}

void HandleAudioChannel(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  // The whole request is the path: /OPTION:SET_PARAMETER&audio_ch=<n>
  const std::string_view path = exchange.request().path;
  // The number is cut out of the path by hand, as it does not arrive as a request argument. The 9
  // below is the length of "audio_ch=" and must change with it. The last occurrence counts, and
  // text that is no number ends in the same refusal as a missing one.
  const std::size_t equals = path.rfind("audio_ch=");
  const auto channel = equals == std::string_view::npos ? std::nullopt : ParseInt(path.substr(equals + 9));
  // 0 is accepted as well as the real channels, unlike in HandleImageCgi.
  if (!channel || *channel < 0 || *channel > device.channels()) return ReplyError(exchange, kStatusBadRequest, "audio_ch");
  std::lock_guard lock(device.mutex);
  device.config.Set("Audio.ActiveChannel", std::to_string(*channel));
  ReplyOk(exchange);
}

void HandleLogCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  const HttpRequest& request = exchange.request();
  if (request.Argument("action") != "query" || request.Argument("type") != "event_log") {
    return ReplyError(exchange, kStatusBadRequest, "action=query&type=event_log");
  }
  const auto command = request.Argument("command");
  // Held to the end, so that clearing or reading the events cannot mix with a handler on another
  // connection adding one.
  std::lock_guard lock(device.mutex);
  // Handled before log_num is read, because cleaning needs no count.
  if (command == "clean") {
    device.events.Clear();
    return ReplyOk(exchange);
  }
  const auto count = IntArgument(request, "log_num");
  // Rejecting values below 1 also protects the cast below, where a negative number would turn into
  // an enormous unsigned count.
  if (!count || *count < 1) return ReplyError(exchange, kStatusBadRequest, "log_num");
  std::vector<EventEntry> page;
  const std::size_t wanted = static_cast<std::size_t>(*count);
  if (command == "latest") {
    page = device.events.Latest(wanted);
  } else if (command == "backward") {
    page = device.events.Backward(wanted);
  } else if (command == "forward") {
    page = device.events.Forward(wanted);
  } else {
    return ReplyError(exchange, kStatusBadRequest, "unknown command");
  }
  std::string lines;
  for (const EventEntry& entry : page) lines += EventLine(entry) + "\n";
  ReplyOk(exchange, lines);
}

}  // namespace dvr::devsim
