// PTZ.cgi (limits, position, preset names, moves, click-to-centre,
// calibration), Preset.cgi and Cruise.cgi of a PTZ camera.
#include <algorithm>
#include <cstdio>

#include "reference/devsim/cgi_requests.h"
#include "reference/devsim/cgi_support.h"
#include "reference/devsim/request_notes.h"

namespace dvr::devsim {

namespace {

constexpr int kZoomStep = 100;         // zoom units a click-to-centre zoom moves
constexpr std::string_view kCalibrationSteps[] = {"start", "storage", "exit"};
constexpr std::size_t kPresetNameLimit = 15;
constexpr std::size_t kSequenceNameLimit = 15;

// Head positions are asked for at a point in time, so they use the steady clock, which does not
// jump when the computer's time is set.
std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

void Query(SimulatedDevice::Impl& device, HttpExchange& exchange, PtzMotion& head) {
  const auto info = exchange.request().Argument("info");
  if (info == "ptz_limit") {
    // The six labels with their line ends take 70 characters and six ints at most 66, so the text
    // and its closing zero fit. Recount when adding a line.
    char lines[192];
    std::snprintf(lines, sizeof lines,
                  "PanLLimit=%d\nPanRLimit=%d\nTiltULimit=%d\nTiltDLimit=%d\nZoomWLimit=%d\nZoomTLimit=%d\n",
                  kPtzRange.pan_left, kPtzRange.pan_right, kPtzRange.tilt_up, kPtzRange.tilt_down,
                  kPtzRange.zoom_wide, kPtzRange.zoom_tele);
    return ReplyOk(exchange, lines);
  }
  if (info == "location") {
    const PtzPosition p = head.At(Now());
    char lines[160];
    std::snprintf(lines, sizeof lines, "Location-Pan=%d\nLocation-Tilt=%d\nLocation-Zoom=%d\nLocation-Focus=%d\n",
                  p.pan, p.tilt, p.zoom, p.focus);
    return ReplyOk(exchange, lines);
  }
  if (info == "preset_list") {
    std::string lines;
    // The map is ordered by number, so the lines come in ascending order and unused numbers are
    // simply absent. An empty list is still an OK reply.
    for (const auto& [number, preset] : device.lists.presets) {
      lines += "Preset." + std::to_string(number) + ".Name=" + preset.name + "\n";
    }
    return ReplyOk(exchange, lines);
  }
  ReplyError(exchange, kStatusBadRequest, "unknown info");
}

// Turns the head so that the clicked point comes to the middle, zooming in or out when asked.
void CentreOn(HttpExchange& exchange, PtzMotion& head) {
  const HttpRequest& request = exchange.request();
  const auto x = IntArgument(request, "PointX");
  const auto y = IntArgument(request, "PointY");
  int width = 0, height = 0;
  const auto resolution = request.Argument("Resolution");
  // sscanf must fill both numbers, as in "640x480". Zero sizes are refused here because width and
  // height are divisors below.
  if (!x || !y || !resolution || std::sscanf(resolution->c_str(), "%dx%d", &width, &height) != 2 || width <= 0 ||
      height <= 0) {
    return ReplyError(exchange, kStatusBadRequest, "PointX, PointY, Resolution");
  }
  PtzPosition p = head.At(Now());
  // The offset from the middle is scaled to the field of view. In a picture 640 wide, PointX 480
  // gives (480 - 320) / 640, a quarter of the field added to pan; PointX 0 takes away half of it.
  // Multiplying before dividing matters, since the integer quotient alone would be 0.
  p.pan += (*x - width / 2) * kFieldOfViewPan / width;
  p.tilt += (*y - height / 2) * kFieldOfViewTilt / height;
  const auto direction = request.Argument("Direction");
  // Without a direction, or with any other word, the zoom stays as it is and the head only turns.
  if (direction == "zoom_in") p.zoom += kZoomStep;
  if (direction == "zoom_out") p.zoom -= kZoomStep;
  head.GoTo(p, Now());
  ReplyOk(exchange);
}

void SetPtz(HttpExchange& exchange, PtzMotion& head, RequestNotes& notes) {
  const HttpRequest& request = exchange.request();
  // A calibration argument is looked at before info and ends the request: the step is noted for
  // the log and the head does not move.
  if (const auto step = request.Argument("calibration")) {
    if (std::find(std::begin(kCalibrationSteps), std::end(kCalibrationSteps), *step) == std::end(kCalibrationSteps)) {
      return ReplyError(exchange, kStatusBadRequest, "calibration");
    }
    notes.extra["calibration"] = *step;
    return ReplyOk(exchange);
  }
  const auto info = request.Argument("info");
  if (info == "coordinates") return CentreOn(exchange, head);
  if (info != "location") return ReplyError(exchange, kStatusBadRequest, "unknown info");
  const auto mode = IntArgument(request, "Mode");
  // Starts from where the head is now, so that Mode 4, which gives only a pan, keeps the current
  // tilt, zoom and focus. Mode 2 replaces all four and needs every one of them.
  PtzPosition p = head.At(Now());
  const auto pan = IntArgument(request, "LocationP");
  if (mode == 4 && pan) {
    p.pan = *pan;
  } else if (mode == 2 && pan) {
    const auto tilt = IntArgument(request, "LocationT");
    const auto zoom = IntArgument(request, "LocationZ");
    const auto focus = IntArgument(request, "LocationF");
    if (!tilt || !zoom || !focus) return ReplyError(exchange, kStatusBadRequest, "LocationT, LocationZ, LocationF");
    p = {*pan, *tilt, *zoom, *focus};
  } else {
    return ReplyError(exchange, kStatusBadRequest, "Mode and LocationP");
  }
  head.GoTo(p, Now());
  ReplyOk(exchange);
}

// name, pan, tilt, zoom, focus of a preset request; a value not given keeps the preset's.
std::optional<std::string> ReadPreset(const HttpRequest& request, Preset* preset, bool all_needed) {
  if (const auto name = request.Argument("name")) preset->name = name->substr(0, kPresetNameLimit);
  // The two arrays run in parallel: entry i of names is the argument that fills entry i of fields,
  // so both must keep the same order.
  int* fields[] = {&preset->position.pan, &preset->position.tilt, &preset->position.zoom, &preset->position.focus};
  const char* names[] = {"pan", "tilt", "zoom", "focus"};
  for (std::size_t i = 0; i < 4; ++i) {
    // A value that is present but not a number is an error even when all_needed is false; only an
    // argument that is absent altogether keeps the old value.
    if (const auto value = IntArgument(request, names[i])) {
      *fields[i] = *value;
    } else if (all_needed || HasArgument(request, names[i])) {
      return std::string("bad or missing ") + names[i];
    }
  }
  if (all_needed && !HasArgument(request, "name")) return "name";
  // Out-of-range values are not refused but pulled to the nearest limit, so what gets stored is a
  // position within the head's range.
  preset->position = ClampToRange(preset->position);
  return std::nullopt;
}

// Reads up to limit numbers separated by semicolons and returns how many there were: "16;8;4"
// gives 3 and "16;8" gives 2. With a limit of 3, a semicolon after the third number leaves the
// loop without a return inside it, so "16;8;4;2" is refused instead of cut short.
std::optional<int> SpeedList(std::string_view text, int* speeds, int limit) {
  int count = 0;
  while (count < limit) {
    const std::size_t semicolon = text.find(';');
    const auto value = ParseInt(text.substr(0, semicolon));
    if (!value) return std::nullopt;
    speeds[count++] = *value;
    if (semicolon == std::string_view::npos) return count;
    text.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

// Reads preset_no, dwell_time and speed into the anchor; the reason when one is wrong.
std::optional<std::string> ReadAnchor(const HttpRequest& request, CruiseAnchor* anchor, bool all_needed) {
  const auto preset = IntArgument(request, "preset_no");
  // The preset number is needed for an update as well as for a new anchor. Only its range is
  // checked, so an anchor may name a preset that is not stored.
  if (!preset || *preset < 1 || *preset > kMaxPresets) return "preset_no";
  anchor->preset = *preset;
  if (const auto dwell = IntArgument(request, "dwell_time")) {
    anchor->dwell_time = *dwell;
  } else if (all_needed || HasArgument(request, "dwell_time")) {
    return "dwell_time";
  }
  if (const auto speed = request.Argument("speed")) {
    // Filled with the anchor's present speeds first, so a shorter list on an update changes only
    // the leading ones: "20" sets pan and keeps tilt and zoom.
    int speeds[3] = {anchor->pan_speed, anchor->tilt_speed, anchor->zoom_speed};
    const auto count = SpeedList(*speed, speeds, 3);
    if (!count || (all_needed && *count != 3)) return "speed";
    anchor->pan_speed = speeds[0];
    anchor->tilt_speed = speeds[1];
    anchor->zoom_speed = speeds[2];
  } else if (all_needed) {
    return "speed";
  }
  return std::nullopt;
}

void AnchorCommand(SimulatedDevice::Impl& device, HttpExchange& exchange, std::string_view action) {
  const HttpRequest& request = exchange.request();
  const auto sequence = IntArgument(request, "sequence");
  if (!sequence || *sequence < 1 || *sequence > kSequences) return ReplyError(exchange, kStatusBadRequest, "sequence");
  auto& anchors = device.lists.anchors[static_cast<std::size_t>(*sequence - 1)];
  const auto number = IntArgument(request, "anchor_no");
  const bool numbered = action != "add_anchor";
  // The comparison adds 1 to the limit for an insert, which may also go behind the last anchor.
  // With three anchors, insert takes 1 to 4 while update and delete take 1 to 3; in an empty
  // sequence only insert at 1 passes.
  if (numbered && (!number || *number < 1 || *number > static_cast<int>(anchors.size()) + (action == "insert_anchor"))) {
    return ReplyError(exchange, kStatusRefused, "no such anchor");
  }
  // Anchor numbers count from 1, hence the minus 1. For add_anchor this is just the beginning and
  // is not used as the place to insert.
  const auto at = anchors.begin() + (numbered ? *number - 1 : 0);
  if (action == "del_anchor") {
    anchors.erase(at);
  } else if (action == "update_anchor") {
    if (const auto reason = ReadAnchor(request, &*at, false)) return ReplyError(exchange, kStatusBadRequest, *reason);
  } else {
    if (static_cast<int>(anchors.size()) >= kMaxAnchors) return ReplyError(exchange, kStatusRefused, "sequence full");
    // Begins with the struct's defaults, which is where focus_speed comes from, as ReadAnchor does
    // not read it. The anchor goes into the list only after every argument was accepted.
    CruiseAnchor anchor;
    if (const auto reason = ReadAnchor(request, &anchor, true)) return ReplyError(exchange, kStatusBadRequest, *reason);
    anchors.insert(action == "add_anchor" ? anchors.end() : at, anchor);
  }
  // The configuration holds its own copy of the sequence as text lines, so it has to be rewritten
  // after each change to the list.
  WriteSequence(device.lists, *sequence, &device.config);
  device.AddEventLocked(EventKind::CruiseChanged, 0, "Cruise changed");
  ReplyOk(exchange);
}

// The cruise settings: mode, a sequence's name, the active sequence, the autopan limits and speed, smart sorting.
void CruiseSettings(SimulatedDevice::Impl& device, HttpExchange& exchange) {
  const HttpRequest& request = exchange.request();
  KeyValueStore& config = device.config;
  // Accepted settings are collected here and written after the whole query has been checked, so an
  // error in a late argument leaves the earlier ones unapplied.
  std::vector<std::pair<std::string, std::string>> changes;
  std::optional<int> named_sequence;
  for (const auto& [key, value] : request.query) {
    if (key == "mode") {
      if (value != "AutoPan" && value != "Sequence") return ReplyError(exchange, kStatusBadRequest, "mode");
      changes.emplace_back("Camera.Cruise.Mode", value);
    } else if (key == "sequence") {
      named_sequence = ParseInt(value);
      if (!named_sequence || *named_sequence < 1 || *named_sequence > kSequences) return ReplyError(exchange, kStatusBadRequest, "sequence");
    } else if (key == "name") {
      // Arguments are taken in the order of the query, so the sequence has to come before its
      // name; "name=A&sequence=2" is refused.
      if (!named_sequence) return ReplyError(exchange, kStatusBadRequest, "name needs a sequence");
    } else if (key == "activeseq") {
      const auto active = ParseInt(value);
      if (!active || *active < 1 || *active > kSequences) return ReplyError(exchange, kStatusBadRequest, "activeseq");
      changes.emplace_back("Camera.Cruise.ActiveSeq", value);
    } else if (key == "action") {
      // The action by itself adds no change, so a request with nothing but action=autopan ends as
      // "nothing to set".
      if (value != "autopan") return ReplyError(exchange, kStatusBadRequest, "unknown action");
    } else if (key == "left" || key == "right" || key == "speed") {
      if (!ParseInt(value)) return ReplyError(exchange, kStatusBadRequest, key);
      changes.emplace_back(key == "left"    ? "Camera.Cruise.AutoPan.LeftLimit.Pan"
                           : key == "right" ? "Camera.Cruise.AutoPan.RightLimit.Pan"
                                            : "Camera.Cruise.AutoPan.Speed.Pan",
                           value);
    } else if (key == "smart_sorting") {
      if (value != "ENABLE" && value != "DISABLE") return ReplyError(exchange, kStatusBadRequest, "smart_sorting");
      changes.emplace_back("Camera.Cruise.SmartSorting", value);
    } else {
      return ReplyError(exchange, kStatusBadRequest, "unknown argument " + key);
    }
  }
  // A sequence number is only good for renaming, so it needs a name with it. The rename goes
  // through the list and WriteSequence, not through changes, because the name lives in both the
  // list and the configuration.
  if (named_sequence) {
    const auto name = request.Argument("name");
    if (!name) return ReplyError(exchange, kStatusBadRequest, "sequence needs a name");
    device.lists.sequence_names[static_cast<std::size_t>(*named_sequence - 1)] = name->substr(0, kSequenceNameLimit);
    WriteSequence(device.lists, *named_sequence, &config);
  }
  if (changes.empty() && !named_sequence) return ReplyError(exchange, kStatusBadRequest, "nothing to set");
  for (const auto& [key, value] : changes) config.Set(key, value);
  device.AddEventLocked(EventKind::CruiseChanged, 0, "Cruise changed");
  ReplyOk(exchange);
}

}  // namespace

void HandlePtzCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes& notes) {
  // Held for the whole request: the head pointer and the helpers called below work on the device's
  // state and take no lock themselves.
  std::lock_guard lock(device.mutex);
  PtzMotion* head = device.Head(0);
  if (head == nullptr) return ReplyError(exchange, kStatusRefused, "no PTZ head");
  const auto action = exchange.request().Argument("action");
  if (action == "query") return Query(device, exchange, *head);
  if (action == "set") return SetPtz(exchange, *head, notes);
  ReplyError(exchange, kStatusBadRequest, "unknown action");
}

void HandlePresetCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  const HttpRequest& request = exchange.request();
  std::lock_guard lock(device.mutex);
  if (device.Head(0) == nullptr) return ReplyError(exchange, kStatusRefused, "no PTZ head");
  auto& presets = device.lists.presets;
  const auto action = request.Argument("action");
  const auto number = IntArgument(request, "no");
  if (action == "add") {
    // Looks for the lowest unused number, so gaps are filled first: with presets 1, 2 and 4 the
    // new one becomes 3. When 1 to 16 are all taken the search ends at 17, which is refused.
    int free = 1;
    while (presets.count(free) != 0) ++free;
    if (free > kMaxPresets) return ReplyError(exchange, kStatusRefused, "preset list full");
    Preset preset;
    if (const auto reason = ReadPreset(request, &preset, true)) return ReplyError(exchange, kStatusBadRequest, *reason);
    presets[free] = preset;
  } else if (action == "insert") {
    if (!number || *number < 1 || *number > kMaxPresets) return ReplyError(exchange, kStatusBadRequest, "no");
    Preset preset;
    // Read before any preset is moved, so a bad argument leaves the numbering as it was.
    if (const auto reason = ReadPreset(request, &preset, true)) return ReplyError(exchange, kStatusBadRequest, *reason);
    // Presets from this number on move up one to make room.
    if (presets.count(*number) != 0) {
      // The highest preset would move to 17, so the insert is refused even when there are gaps
      // further down. If the wanted number itself is free, nothing moves and this check is not
      // made.
      if (presets.rbegin()->first >= kMaxPresets) return ReplyError(exchange, kStatusRefused, "preset list full");
      std::map<int, Preset> moved;
      // Keys in a map cannot be changed in place, so the list is rebuilt. Inserting at 2 into 1,
      // 2, 3, 5 gives 1, 3, 4, 6: gaps move along and are not closed up.
      for (auto& [n, p] : presets) moved[n >= *number ? n + 1 : n] = std::move(p);
      presets = std::move(moved);
    }
    presets[*number] = preset;
  } else if (action == "update" || action == "del") {
    // A missing or unreadable number is treated like one that is not in the list.
    const auto found = number ? presets.find(*number) : presets.end();
    if (found == presets.end()) return ReplyError(exchange, kStatusRefused, "no such preset");
    if (action == "del") {
      presets.erase(found);
    } else if (const auto reason = ReadPreset(request, &found->second, false)) {
      return ReplyError(exchange, kStatusBadRequest, *reason);
    }
  } else {
    return ReplyError(exchange, kStatusBadRequest, "unknown action");
  }
  WritePresets(device.lists, &device.config);
  device.AddEventLocked(EventKind::PresetChanged, 0, "Preset changed");
  ReplyOk(exchange);
}

void HandleCruiseCgi(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  std::lock_guard lock(device.mutex);
  if (device.Head(0) == nullptr) return ReplyError(exchange, kStatusRefused, "no PTZ head");
  const auto action = exchange.request().Argument("action");
  // Only the four anchor commands branch off here. Any other action, or none, goes to
  // CruiseSettings, which checks the action itself as one of its arguments.
  if (action == "del_anchor" || action == "add_anchor" || action == "insert_anchor" || action == "update_anchor") {
    return AnchorCommand(device, exchange, *action);
  }
  CruiseSettings(device, exchange);
}

}  // namespace dvr::devsim
