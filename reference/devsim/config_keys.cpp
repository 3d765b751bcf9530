/*
 * Holds the configuration keys as constant tables, from which a new device's store is filled and
 * later changes are judged. FillInitialConfig expands the rows into concrete keys, once per
 * channel, timer line or sequence where a key has a number. FindKeyRow goes the other way, from a
 * concrete key back to its row, and AcceptsValue then tests a new value against that row. Both
 * directions split by device kind in the same way, so a new table has to be added to both
 * functions. The tables never change at run time; current values live only in the KeyValueStore.
 */
#include "reference/devsim/config_keys.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <span>

#include "reference/devsim/reply_grammar.h"

namespace dvr::devsim {

namespace {

using enum KeyCheck;

// These lists are shared by rows with the same choices. AcceptsValue splits them at the bar, so a
// word can't contain one, and spaces around a bar would become part of the word.
constexpr std::string_view kOnOff = "ON|OFF";
constexpr std::string_view kYesNo = "YES|NO";
constexpr std::string_view kQuality = "BEST|HIGH|NORMAL|BASIC";
constexpr std::string_view kResolution = "4CIF|CIF|QVGA|VGA";
// Case is ignored in the comparison, which is why rows using this list can start with "disable" in
// small letters.
constexpr std::string_view kEnable = "ENABLE|DISABLE";

// The tables from here to kPropertiesRows belong to both device kinds. The empty DeviceTitle is
// only a placeholder that FillInitialConfig replaces with the device's name.
constexpr KeyRow kGeneralRows[] = {
    {"General.TurboStep", "8", ReadOnly, ""},
    {"General.Language", "ENGLISH", ReadOnly, ""},
    {"General.Maxlog", "1000", ReadOnly, ""},
    {"General.DefaultLanguage", "ENGLISH", ReadOnly, ""},
    {"General.DeviceTitle", "", Text, ""},
};

constexpr KeyRow kNetworkRows[] = {
    {"Network.BootProto", "STATIC", Words, "STATIC|PPPOE|DHCP"},
    {"Network.IPAddress", "127.0.0.1", Text, ""},
    {"Network.DefaultRouter", "127.0.0.254", Text, ""},
    {"Network.SubnetMask", "255.0.0.0", Text, ""},
    {"Network.DNSServer1", "127.0.0.53", Text, ""},
    {"Network.DNSServer2", "", Text, ""},
    {"Network.WebPort", "80", Integer, ""},
    {"Network.PPPOE.Username", "", Text, ""},
    {"Network.PPPOE.Password", "", Text, ""},
    {"Network.DNSUpdate.Enabled", "NO", Words, kYesNo},
    {"Network.DNSUpdate.Username", "", Text, ""},
    {"Network.DNSUpdate.Password", "", Text, ""},
    {"Network.DNSUpdate.Domain", "", Text, ""},
    {"Network.DNSUpdate.DNSName", "custom", Words, "custom|dyndns|statdns"},
    {"Network.SMTP.Sender", "device@example.com", Text, ""},
    {"Network.SMTP.MailServer", "mail.example.com", Text, ""},
    {"Network.SMTP.Receivers", "", Text, ""},
    {"Network.SMTP.Authentication.Enabled", "no", Words, kYesNo},
    {"Network.SMTP.Authentication.Username", "", Text, ""},
    {"Network.SMTP.Authentication.Password", "", Text, ""},
    {"Network.FTP.Username", "", Text, ""},
    {"Network.FTP.Password", "", Text, ""},
    {"Network.FTP.Port", "21", Integer, ""},
    {"Network.FTP.Server", "", Text, ""},
    {"Network.FTP.Directory", "/", Text, ""},
    {"Network.SNTP.GMT", "0", Integer, ""},
    {"Network.SNTP.GMTOffset", "0", Integer, ""},
    {"Network.SNTP.Method", "MANUAL", ReadOnly, ""},
    {"Network.SNTP.ServerName", "pool.ntp.org", Text, ""},
    {"Network.eth0.MACAddress", "00:0E:53:00:00:01", ReadOnly, ""},
};

// Trigger words and methods are checked one key at a time; nothing here ties a method to the FTP
// or SMTP keys it may need.
constexpr KeyRow kNotificationRows[] = {
    {"Notification.Trigger.Alarm", "disable", Words, kEnable},
    {"Notification.Trigger.Motion", "disable", Words, kEnable},
    {"Notification.Trigger.Duration", "10", Integer, ""},
    {"Notification.Method", "NONE", Words, "FTP|MAIL|EMAIL|BOTH|NONE"},
    {"Notification.MediaType", "JPEG", Words, "MPEG4|JPEG"},
    {"Notification.RecordTime", "5", Integer, ""},
};

constexpr KeyRow kAudioRows[] = {{"Audio.ActiveChannel", "1", ReadOnly, ""}};

constexpr KeyRow kPropertiesRows[] = {
    {"Properties.Firmware.Version.SBoot", "1.02", ReadOnly, ""},
    {"Properties.Firmware.Version.Kernel", "2.6.18", ReadOnly, ""},
    {"Properties.Firmware.Version.Application", "3.1.4", ReadOnly, ""},
    {"Properties.Firmware.Version.Xml", "1.0", ReadOnly, ""},
    {"Properties.Firmware.Version.MCU", "0.9", ReadOnly, ""},
};

// Camera only. I0 is a fixed part of these keys and not a pattern, so they are matched by plain
// equality.
constexpr KeyRow kVideoRows[] = {
    {"Video.Number", "1", ReadOnly, ""},
    {"Video.I0.Brightness", "50", Integer, ""},
    {"Video.I0.Contrast", "50", Integer, ""},
    {"Video.I0.Hue", "50", Integer, ""},
    {"Video.I0.Saturation", "50", Integer, ""},
    {"Video.I0.System", "PAL", Words, "NTSC|PAL"},
    {"Video.I0.Framerate", "25", Integer, ""},
    {"Video.I0.StreamFormat", "MJPG", Words, "MPEG4|MJPG"},
    {"Video.I0.Jpeg.Resolution", "CIF", Words, kResolution},
    {"Video.I0.Jpeg.Quality", "HIGH", Words, kQuality},
    {"Video.I0.Mpeg4.Resolution", "CIF", Words, kResolution},
    {"Video.I0.Mpeg4.Quality", "NORMAL", Words, kQuality},
    {"Video.I0.Mpeg4.RateCtrlMode", "CBR", ReadOnly, ""},
    {"Video.I0.Mpeg4.MaxBitrate", "2048", ReadOnly, ""},
};

// Recorder keys before the per-channel groups.
constexpr KeyRow kDvrRows[] = {
    {"DVR.Timer.Motion.Enable", "OFF", Words, kOnOff},
    {"DVR.Timer.Record.Enable", "OFF", Words, kOnOff},
    {"DVR.Misc.Interface.SerialType", "RS-485", Text, ""},
    {"DVR.Misc.Interface.BaudRate", "9600", Text, ""},
    {"DVR.Misc.Interface.HostID", "1", Text, ""},
    {"DVR.Misc.Interface.ExternalIO", "OFF", Words, kOnOff},
    {"DVR.Misc.Buzzer.Enable", "ON", Words, kOnOff},
    {"DVR.Misc.Buzzer.Motion.Enable", "OFF", Words, kOnOff},
    {"DVR.Misc.Buzzer.Alarm.Enable", "ON", Words, kOnOff},
    {"DVR.Misc.Buzzer.HddNearFull.Enable", "ON", ReadOnly, ""},
    {"DVR.Misc.Buzzer.VideoLoss.Enable", "ON", Words, kOnOff},
    {"DVR.Misc.Buzzer.KeyInput.Enable", "ON", Words, kOnOff},
    {"DVR.Misc.Buzzer.Duration", "5", Integer, ""},
    {"DVR.Misc.VideoSystem", "PAL", Words, "NTSC|PAL"},
    {"DVR.Misc.CurrentHddNum", "1", ReadOnly, ""},
    {"DVR.Misc.DaylightSaving.Enable", "OFF", Words, kOnOff},
    {"DVR.Misc.DaylightSaving.DaylightStart", "MAR-LAST-SUN 02:00", Text, ""},
    {"DVR.Misc.DaylightSaving.DaylightEnd", "OCT-LAST-SUN 03:00", Text, ""},
    {"DVR.Misc.DaylightSaving.AdjustTime", "01:00", Text, ""},
    {"DVR.Misc.MenuOpration.Timeout", "60", ReadOnly, ""},
    {"DVR.Misc.MenuOpration.AutoKeyLock", "0", Integer, ""},
    {"DVR.Misc.DeInterlace", "OFF", Words, kOnOff},
    {"DVR.Misc.DateFormat", "0", Words, "0|1|2"},
    {"DVR.Misc.MotionDuration", "10", ReadOnly, ""},
    {"DVR.Misc.EventDuration", "10", ReadOnly, ""},
};

// The "6" in the last column is the largest number of list entries, not a word to match; a shorter
// list is accepted too. Both rows are repeated for each timer line.
constexpr KeyRow kDvrTimerLineRows[] = {
    {"DVR.Timer.Motion.L{n}.Time", "0x0,0x0,0x0,0x0,0x0,0x0", HexList, "6"},
    {"DVR.Timer.Record.L{n}.Time", "0x0,0x0,0x0,0x0,0x0,0x0", HexList, "6"},
};
// Used for filling and for lookup alike, so both agree on which lines exist: two rows times 7
// lines give 14 keys, L1 to L7.
constexpr int kTimerLines = 7;

// The number is put into the initial value as well as the key: channel 3 starts with the title
// "CAMERA3" and the ID "3".
constexpr KeyRow kDvrChannelRows[] = {
    {"DVR.Camera.CH{n}.Title", "CAMERA{n}", Text, ""},
    {"DVR.Camera.CH{n}.Brightness", "50", Integer, ""},
    {"DVR.Camera.CH{n}.Contrast", "50", Integer, ""},
    {"DVR.Camera.CH{n}.Sue", "50", Integer, ""},
    {"DVR.Camera.CH{n}.Hue", "50", Integer, ""},
    {"DVR.Camera.CH{n}.Cov", "NO", Words, kYesNo},
    {"DVR.Camera.CH{n}.Record", "YES", Words, kYesNo},
    {"DVR.Device.CH{n}.DeviceType", "PTZ", Words, "CAMERA|PTZ"},
    {"DVR.Device.CH{n}.ID", "{n}", Integer, ""},
    {"DVR.Device.CH{n}.Protocol", "P-D", Words, "P-D|NORMAL"},
    {"DVR.Device.CH{n}.Rate", "9600", Words, "2400|4800|9600|19200|38400|57600|115200"},
    {"DVR.Detection.CH{n}.Detect", "OFF", Words, kOnOff},
    {"DVR.Detection.CH{n}.LS", "5", Integer, ""},
    {"DVR.Detection.CH{n}.SS", "5", Integer, ""},
    {"DVR.Detection.CH{n}.TS", "5", Integer, ""},
    {"DVR.Detection.CH{n}.RE", "5", Integer, ""},
    {"DVR.Detection.CH{n}.Alarm", "OFF", Words, "N.C.|N.O.|OFF"},
    {"DVR.Detection.CH{n}.MaskArea",
     "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", HexList, "24"},
};

// Kept apart from kDvrRows because these keys follow the per-channel groups in the order in which
// the store is filled.
constexpr KeyRow kDvrRecordRows[] = {
    {"DVR.Search.MaxList", "100", ReadOnly, ""},
    {"DVR.Record.ImageSize", "CIF", Words, "CIF|FRAME|FIELD"},
    {"DVR.Record.ManualRecordIPS", "25", Integer, ""},
    {"DVR.Record.EventRecordIPS", "25", Integer, ""},
    {"DVR.Record.TimerRecordIPS", "25", Integer, ""},
    {"DVR.Record.Quality", "HIGH", Words, kQuality},
    {"DVR.Record.ManualRecord", "OFF", Words, kOnOff},
    {"DVR.Record.EventRecord", "ON", Words, kOnOff},
    {"DVR.Record.TimerRecord", "OFF", Words, kOnOff},
    {"DVR.Record.GroupFix", "GROUP", Words, "FIX|GROUP"},
    {"DVR.Record.Overwrite", "YES", Words, kYesNo},
    {"DVR.Record.PreAlarmRecord", "ON", Words, kOnOff},
    {"DVR.Display.FullScrSeqDuration", "5", Integer, ""},
    {"DVR.Display.QuadSeqDuration", "5", Integer, ""},
    {"DVR.Display.CallMonitorDuration", "5", Integer, ""},
    {"DVR.Display.Title", "ON", Words, kOnOff},
    {"DVR.Display.Event", "ON", Words, kOnOff},
    {"DVR.Display.QuickStatus", "OFF", Words, kOnOff},
};

// The title can't be changed through its row; FillInitialConfig sets it to the device's name.
constexpr KeyRow kCameraRows[] = {
    {"Camera.System.Title", "", ReadOnly, ""},
    {"Camera.System.Display", "ALL", Words, "OFF|CAMERA|PRESET|ALL"},
    {"Camera.System.Position", "U-L", Text, ""},
    {"Camera.System.ID", "1", Integer, ""},
    {"Camera.System.IsTiltUpLimit", "NO", Words, kYesNo},
    {"Camera.System.LocalControl", "ENABLE", Words, kEnable},
    {"Camera.System.TurboStep", "8", Text, ""},
    {"Camera.System.Baudrate", "9600", Text, ""},
    {"Camera.System.Speed.Pan", "32", Integer, ""},
    {"Camera.System.Speed.Tilt", "32", Integer, ""},
    {"Camera.System.Speed.Zoom", "4", Integer, ""},
    {"Camera.System.Speed.Focus", "4", Integer, ""},
    {"Camera.System.ExposureLimits", "0", Integer, ""},
};

// Each picture parameter: Value is set, Default/Max/Min are reported.
constexpr std::string_view kCameraParameters[] = {"Mirror", "BackLight", "Brightness", "Colorness", "AGC",
                                                  "Sharpness", "WhiteBalance", "Shutter", "Iris", "AutoFocus"};

// All rows are ReadOnly, so AcceptsValue refuses any new value for them, whatever its form.
constexpr KeyRow kCameraCruiseRows[] = {
    {"Camera.Preset.Count", "0", ReadOnly, ""},
    {"Camera.Cruise.Mode", "Sequence", ReadOnly, ""},
    {"Camera.Cruise.ActiveSeq", "1", ReadOnly, ""},
    {"Camera.Cruise.SmartSorting", "DISABLE", ReadOnly, ""},
    {"Camera.Cruise.AutoPan.LeftLimit.Pan", "0", ReadOnly, ""},
    {"Camera.Cruise.AutoPan.RightLimit.Pan", "3599", ReadOnly, ""},
    {"Camera.Cruise.AutoPan.Speed.Pan", "16", ReadOnly, ""},
};

// Repeated for each sequence, so sequence 2 gets the name "SEQ2", a count of 0 and an empty anchor
// list.
constexpr KeyRow kCameraSequenceRows[] = {
    {"Camera.Cruise.Seq{n}.Name", "SEQ{n}", ReadOnly, ""},
    {"Camera.Cruise.Seq{n}.Count", "0", ReadOnly, ""},
    {"Camera.Cruise.Seq{n}.AnchorNo", "", ReadOnly, ""},
};
// Limits the sequences that exist from the start; FindKeyRow still answers for higher numbers
// through its prefix test.
constexpr int kCruiseSequences = 4;

// Added after the sequence groups. MaskArea starts with a single entry, but its row allows up to
// 50.
constexpr KeyRow kCameraTailRows[] = {
    {"Camera.Tracking.LimitP1", "0", Integer, ""},
    {"Camera.Tracking.LimitP2", "0", Integer, ""},
    {"Camera.Tracking.Time", "10", Integer, ""},
    {"Camera.Detection.Sensitivity", "5", Integer, ""},
    {"Camera.Detection.LS", "5", Integer, ""},
    {"Camera.Detection.MaskArea", "0", HexList, "50"},
};

// Preset lines and anchor lines come and go with Preset.cgi and Cruise.cgi; they are never set by Config.cgi.
constexpr KeyRow kListedRow = {"", "", ReadOnly, ""};
// Shared by the Value keys of all picture parameters. Like kListedRow it has no key or initial
// value of its own, so a caller of FindKeyRow can't take the key's name from the returned row.
constexpr KeyRow kCameraParameterValueRow = {"", "", Integer, ""};

std::string Expand(std::string_view pattern, int n) {
  std::string out(pattern);
  const std::string number = std::to_string(n);
  // Replaces every "{n}" in turn and ends because the digits put in can't form a new mark. Text
  // without a mark comes back unchanged, whatever n is.
  for (std::size_t at; (at = out.find("{n}")) != std::string::npos;) out.replace(at, 3, number);
  return out;
}

// Rows without a number are passed with n = 0, which then appears nowhere. Initial values go into
// the store without passing AcceptsValue, which is how ReadOnly rows get theirs.
void AddRows(std::span<const KeyRow> rows, int n, KeyValueStore* store) {
  for (const KeyRow& row : rows) store->Set(Expand(row.key, n), Expand(row.initial, n));
}

// Matches key against a pattern whose "{n}" is a number in 1..limit.
bool MatchesPattern(std::string_view pattern, std::string_view key, int limit) {
  const std::size_t mark = pattern.find("{n}");
  // Without a mark the whole key must be equal and limit plays no part, so callers pass 0 for such
  // tables.
  if (mark == std::string_view::npos) return pattern == key;
  // A key shorter than the part before the mark fails here, which keeps the later substr calls
  // within range.
  if (key.substr(0, mark) != pattern.substr(0, mark)) return false;
  std::size_t digits = mark;
  while (digits < key.size() && std::isdigit(static_cast<unsigned char>(key[digits])) != 0) ++digits;
  // At least one digit is needed, and no more than two are allowed, so atoi can't overflow.
  if (digits == mark || digits - mark > 2) return false;
  const int n = std::atoi(std::string(key.substr(mark, digits - mark)).c_str());
  // For "DVR.Timer.Motion.L7.Time" the mark is at 18, digits ends at 19 and n is 7; the rest,
  // ".Time", equals the pattern after its three-character mark. L8 fails at a limit of 7, and L0
  // fails the lower bound.
  return n >= 1 && n <= limit && key.substr(digits) == pattern.substr(mark + 3);
}

// Returns the first match as a pointer into the table. The tables are constants at namespace
// scope, so the pointer stays valid for the whole run.
const KeyRow* FindIn(std::span<const KeyRow> rows, std::string_view key, int limit) {
  for (const KeyRow& row : rows) {
    if (MatchesPattern(row.key, key, limit)) return &row;
  }
  return nullptr;
}

bool IsHexNumber(std::string_view text) {
  // The prefix is dropped only when something follows it: "0x1F" becomes "1F", while a bare "0x"
  // stays and fails at the x. The size test below therefore counts digits alone, at most 8, which
  // fits 32 bits.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return false;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

}  // namespace

void FillInitialConfig(DeviceKind kind, const std::string& name, KeyValueStore* store) {
  AddRows(kGeneralRows, 0, store);
  // Has to follow AddRows, which would otherwise put the empty initial title back.
  store->Set("General.DeviceTitle", name);
  AddRows(kNetworkRows, 0, store);
  AddRows(kNotificationRows, 0, store);
  AddRows(kAudioRows, 0, store);
  AddRows(kPropertiesRows, 0, store);
  if (kind == DeviceKind::Recorder) {
    AddRows(kDvrRows, 0, store);
    for (int line = 1; line <= kTimerLines; ++line) AddRows(kDvrTimerLineRows, line, store);
    for (int channel = 1; channel <= kRecorderChannels; ++channel) AddRows(kDvrChannelRows, channel, store);
    AddRows(kDvrRecordRows, 0, store);
    // A recorder is complete here, so it never gets the Video and Camera keys below.
    return;
  }
  AddRows(kVideoRows, 0, store);
  AddRows(kCameraRows, 0, store);
  store->Set("Camera.System.Title", name);
  // These keys come from the parameter names and not from rows: 10 parameters with four endings
  // give 40 keys, all with the same starting values.
  for (std::string_view parameter : kCameraParameters) {
    const std::string base = "Camera.General." + std::string(parameter);
    store->Set(base + ".Value", "1");
    store->Set(base + ".Default", "1");
    store->Set(base + ".Max", "15");
    store->Set(base + ".Min", "0");
  }
  AddRows(kCameraCruiseRows, 0, store);
  for (int sequence = 1; sequence <= kCruiseSequences; ++sequence) AddRows(kCameraSequenceRows, sequence, store);
  AddRows(kCameraTailRows, 0, store);
}

const KeyRow* FindKeyRow(DeviceKind kind, std::string_view key) {
  // The arrays differ in length and so in type; turning each into a span gives the list one
  // element type.
  for (auto rows : {std::span<const KeyRow>(kGeneralRows), std::span<const KeyRow>(kNetworkRows),
                    std::span<const KeyRow>(kNotificationRows), std::span<const KeyRow>(kAudioRows),
                    std::span<const KeyRow>(kPropertiesRows)}) {
    if (const KeyRow* row = FindIn(rows, key, 0)) return row;
  }
  if (kind == DeviceKind::Recorder) {
    if (const KeyRow* row = FindIn(kDvrRows, key, 0)) return row;
    if (const KeyRow* row = FindIn(kDvrTimerLineRows, key, kTimerLines)) return row;
    if (const KeyRow* row = FindIn(kDvrChannelRows, key, kRecorderChannels)) return row;
    // Ends the recorder's search, so a camera key asked of a recorder gives nullptr.
    return FindIn(kDvrRecordRows, key, 0);
  }
  for (auto rows : {std::span<const KeyRow>(kVideoRows), std::span<const KeyRow>(kCameraRows),
                    std::span<const KeyRow>(kCameraCruiseRows), std::span<const KeyRow>(kCameraTailRows)}) {
    if (const KeyRow* row = FindIn(rows, key, 0)) return row;
  }
  // Tried before the prefix test at the end, so that the known sequences get their own rows with
  // key and initial value.
  if (const KeyRow* row = FindIn(kCameraSequenceRows, key, kCruiseSequences)) return row;
  for (std::string_view parameter : kCameraParameters) {
    // The closing dot makes the whole parameter name count, so a longer name that merely begins
    // with it doesn't match.
    const std::string base = "Camera.General." + std::string(parameter) + ".";
    if (key.substr(0, base.size()) != base) continue;
    const std::string_view ending = key.substr(base.size());
    if (ending == "Value") return &kCameraParameterValueRow;
    // Any other ending falls through; no later test matches it and the result is nullptr.
    if (ending == "Default" || ending == "Max" || ending == "Min") return &kListedRow;
  }
  // These keys can appear while the device runs, so only their beginning is compared. rfind with
  // position 0 looks at the start of the key alone instead of searching all of it.
  if (key.rfind("Camera.Preset.P", 0) == 0 || key.rfind("Camera.Cruise.Seq", 0) == 0) return &kListedRow;
  return nullptr;
}

// Judges the value only and changes nothing. The row must be one that fits the key, normally the
// result of FindKeyRow, because the key itself isn't looked at again.
bool AcceptsValue(const KeyRow& row, std::string_view value) {
  switch (row.check) {
    case ReadOnly:
      return false;
    case Text:
      return true;
    case Integer:
      // Only whether the text can be read as a number counts; a row has no field for a range.
      return ParseInt(value).has_value();
    case Words: {
      std::string_view words = row.words;
      while (!words.empty()) {
        const std::size_t bar = words.find('|');
        const std::string_view word = words.substr(0, bar);
        // Equal lengths are required first, because string_view text has no end mark and
        // strncasecmp would otherwise accept a mere beginning. With "CIF|FRAME|FIELD", "frame"
        // fails on CIF by its length and then matches FRAME.
        if (word.size() == value.size() && strncasecmp(word.data(), value.data(), word.size()) == 0) return true;
        // Without a bar this was the last word; going on would add 1 to npos and start the list
        // again.
        if (bar == std::string_view::npos) break;
        words.remove_prefix(bar + 1);
      }
      return false;
    }
    case HexList: {
      const int limit = std::atoi(std::string(row.words).c_str());
      int count = 0;
      while (true) {
        const std::size_t comma = value.find(',');
        // With a limit of 6, "0x1,ff" passes with a count of 2, and a seventh entry fails. An
        // empty value, a doubled comma or a comma at the end leaves an empty entry, which
        // IsHexNumber refuses.
        if (!IsHexNumber(value.substr(0, comma)) || ++count > limit) return false;
        if (comma == std::string_view::npos) return true;
        value.remove_prefix(comma + 1);
      }
    }
  }
  // Reached only when check holds none of the listed values, since each case above returns.
  return false;
}

}  // namespace dvr::devsim
