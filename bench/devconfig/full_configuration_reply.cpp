/*
 * Generates a configuration reply as text, one key=value pair to a line. Recorder and Camera each
 * build one device's block through Add, and FullConfigurationReply joins the two, puts the status
 * lines in front and repeats the joined block until the requested size is reached. The content is
 * fixed, so a given size yields the same bytes each time. The parser benchmark checks some of
 * these values after its run, which ties it to the text built here.
 */
#include "bench/devconfig/full_configuration_reply.h"

#include <string>

namespace dvr::bench {
namespace {

// Nothing is escaped, so a value must not contain a newline, or its rest would become a line of
// its own. Spaces and semicolons go through as they are.
void Add(std::string& text, const std::string& key, const std::string& value) {
  text += key;
  text += '=';
  text += value;
  text += '\n';
}

// The fixed settings are written once and the numbered ones by loops, so the per-channel lines
// make up the bulk of the block.
std::string Recorder() {
  std::string text;
  Add(text, "General.TurboStep", "3");
  Add(text, "General.Language", "English");
  Add(text, "General.Maxlog", "1000");
  Add(text, "General.DefaultLanguage", "English");
  Add(text, "General.DeviceTitle", "Warehouse recorder");
  Add(text, "Network.BootProto", "STATIC");
  Add(text, "Network.IPAddress", "192.168.10.20");
  Add(text, "Network.DefaultRouter", "192.168.10.1");
  Add(text, "Network.SubnetMask", "255.255.255.0");
  Add(text, "Network.DNSServer1", "192.168.10.1");
  Add(text, "Network.DNSServer2", "9.9.9.9");
  Add(text, "Network.WebPort", "80");
  Add(text, "Network.SMTP.MailServer", "mail.example.org");
  Add(text, "Network.SMTP.Sender", "recorder@example.org");
  Add(text, "Network.SMTP.Receivers", "guard@example.org;office@example.org");
  Add(text, "Network.FTP.Server", "ftp.example.org");
  Add(text, "Network.FTP.Port", "21");
  Add(text, "Network.SNTP.GMT", "20");
  Add(text, "Network.SNTP.GMTOffset", "60");
  Add(text, "Network.SNTP.Method", "AUTOMATIC");
  Add(text, "Network.eth0.MACAddress", "00:1A:2B:3C:4D:5E");
  Add(text, "Notification.Trigger.Alarm", "enable");
  Add(text, "Notification.Trigger.Motion", "disable");
  Add(text, "Notification.Method", "MAIL");
  Add(text, "Audio.ActiveChannel", "1");
  Add(text, "Properties.Firmware.Version.Kernel", "2.6.18");
  Add(text, "Properties.Firmware.Version.Application", "3.1.7");
  Add(text, "Account.Maxuser", "10");
  // User 1 is the only supervisor. The password differs by user: user 3 gets "pw21".
  for (int user = 1; user <= 4; ++user) {
    const std::string prefix = "Account.User" + std::to_string(user);
    Add(text, prefix + ".Username", "user" + std::to_string(user));
    Add(text, prefix + ".Password", "pw" + std::to_string(user * 7));
    Add(text, prefix + ".Level", user == 1 ? "SUPERVISOR" : "USER");
    Add(text, prefix + ".Lifetime", "INFINITE");
  }
  // Each timer gives one Enable line and seven time lines, 16 lines for the two together.
  for (const char* timer : {"Motion", "Record"}) {
    Add(text, std::string("DVR.Timer.") + timer + ".Enable", "ON");
    for (int line = 1; line <= 7; ++line) {
      Add(text, std::string("DVR.Timer.") + timer + ".L" + std::to_string(line) + ".Time", "0x0,0x8,0x12,0x0,0x17,0x3b");
    }
  }
  Add(text, "DVR.Misc.Interface.SerialType", "RS485");
  Add(text, "DVR.Misc.Interface.BaudRate", "9600");
  Add(text, "DVR.Misc.Interface.HostID", "001");
  Add(text, "DVR.Misc.Buzzer.Enable", "ON");
  Add(text, "DVR.Misc.Buzzer.Duration", "10");
  Add(text, "DVR.Misc.VideoSystem", "PAL");
  Add(text, "DVR.Misc.DaylightSaving.Enable", "OFF");
  Add(text, "DVR.Misc.DateFormat", "1");
  // Sixteen lines for each of 16 channels, 256 in all. The numbering starts at 1, so CH16 is what
  // the parser benchmark looks for at index 15.
  for (int channel = 1; channel <= 16; ++channel) {
    const std::string ch = std::to_string(channel);
    Add(text, "DVR.Camera.CH" + ch + ".Title", "Camera " + ch);
    Add(text, "DVR.Camera.CH" + ch + ".Brightness", "128");
    Add(text, "DVR.Camera.CH" + ch + ".Contrast", "128");
    Add(text, "DVR.Camera.CH" + ch + ".Sue", "128");
    // The parser benchmark expects this 128 for channel 16; change the two together.
    Add(text, "DVR.Camera.CH" + ch + ".Hue", "128");
    Add(text, "DVR.Camera.CH" + ch + ".Cov", "NO");
    Add(text, "DVR.Camera.CH" + ch + ".Record", "YES");
    // Channels 4, 8, 12 and 16 are PTZ and the other twelve are CAMERA, so both values occur in
    // the reply.
    Add(text, "DVR.Device.CH" + ch + ".DeviceType", channel % 4 == 0 ? "PTZ" : "CAMERA");
    Add(text, "DVR.Device.CH" + ch + ".ID", ch);
    Add(text, "DVR.Device.CH" + ch + ".Protocol", "P-D");
    Add(text, "DVR.Device.CH" + ch + ".Rate", "9600");
    Add(text, "DVR.Detection.CH" + ch + ".Detect", "ON");
    Add(text, "DVR.Detection.CH" + ch + ".LS", "3");
    Add(text, "DVR.Detection.CH" + ch + ".SS", "4");
    Add(text, "DVR.Detection.CH" + ch + ".Alarm", "N.O.");
    // By far the longest value in the reply, so these lines weigh more per line in a byte rate
    // than the short ones around them.
    Add(text, "DVR.Detection.CH" + ch + ".MaskArea",
        "fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff,fff");
  }
  Add(text, "DVR.Search.MaxList", "30");
  Add(text, "DVR.Record.ImageSize", "CIF");
  Add(text, "DVR.Record.Quality", "HIGH");
  Add(text, "DVR.Record.ManualRecordIPS", "25");
  Add(text, "DVR.Record.GroupFix", "GROUP");
  Add(text, "DVR.Record.Overwrite", "YES");
  Add(text, "DVR.Display.Title", "ON");
  Add(text, "DVR.Display.QuadSeqDuration", "5");
  return text;
}

// Follows the recorder's block and shares no key with it, as its keys begin with "Video." or
// "Camera." while the recorder's channel titles sit under "DVR.Camera.".
std::string Camera() {
  std::string text;
  Add(text, "Video.Number", "1");
  Add(text, "Video.I0.System", "PAL");
  Add(text, "Video.I0.Framerate", "25");
  Add(text, "Video.I0.StreamFormat", "MJPG");
  Add(text, "Video.I0.Jpeg.Resolution", "4CIF");
  Add(text, "Video.I0.Jpeg.Quality", "HIGH");
  Add(text, "Video.I0.Mpeg4.RateCtrlMode", "CBR");
  // The parser benchmark compares the parsed title with this exact text, so a change here must be
  // made there too.
  Add(text, "Camera.System.Title", "Gate PTZ");
  Add(text, "Camera.System.Display", "CAMERA");
  Add(text, "Camera.System.Position", "U-R");
  Add(text, "Camera.System.ID", "1");
  Add(text, "Camera.System.Baudrate", "9600");
  // Ten parameters with four lines each. The value equals the default and lies inside the range 0
  // to 10.
  for (const char* parameter : {"Mirror", "BackLight", "Brightness", "Colorness", "AGC", "Sharpness", "WhiteBalance",
                                "Shutter", "Iris", "AutoFocus"}) {
    const std::string prefix = std::string("Camera.General.") + parameter;
    Add(text, prefix + ".Value", "5");
    Add(text, prefix + ".Default", "5");
    Add(text, prefix + ".Max", "10");
    Add(text, prefix + ".Min", "0");
  }
  // Must agree with the bound of the loop below, which writes that many presets.
  Add(text, "Camera.Preset.Count", "16");
  for (int preset = 1; preset <= 16; ++preset) {
    const std::string prefix = "Camera.Preset.P" + std::to_string(preset);
    Add(text, prefix + ".No", std::to_string(preset));
    Add(text, prefix + ".Name", "Preset " + std::to_string(preset));
    // Pan grows with the number, from 20 for preset 1 to 320 for preset 16, while tilt, zoom and
    // focus are the same throughout.
    Add(text, prefix + ".Pan", std::to_string(preset * 20));
    Add(text, prefix + ".Tilt", "-15");
    Add(text, prefix + ".Zoom", "2");
    Add(text, prefix + ".Focus", "100");
  }
  Add(text, "Camera.Cruise.Mode", "Sequence");
  Add(text, "Camera.Cruise.ActiveSeq", "1");
  // Each sequence has three lines of its own and three for each of its four anchors, so 15 a
  // sequence and 60 in total. Count and AnchorNo must match the anchor loop's bound.
  for (int sequence = 1; sequence <= 4; ++sequence) {
    const std::string prefix = "Camera.Cruise.Seq" + std::to_string(sequence);
    Add(text, prefix + ".Name", "Round " + std::to_string(sequence));
    Add(text, prefix + ".Count", "4");
    Add(text, prefix + ".AnchorNo", "1;2;3;4");
    for (int anchor = 1; anchor <= 4; ++anchor) {
      const std::string anchor_prefix = prefix + ".Anchor" + std::to_string(anchor);
      // Anchor n points at preset n, which exists because the presets run from 1 to 16.
      Add(text, anchor_prefix + ".PresetNo", std::to_string(anchor));
      Add(text, anchor_prefix + ".DwellTime", "10");
      Add(text, anchor_prefix + ".Speed.Pan", "5");
    }
  }
  Add(text, "Camera.Tracking.Time", "30");
  Add(text, "Camera.Detection.Sensitivity", "4");
  return text;
}

}  // namespace

// Appends whole blocks only, so no line is cut and the result can exceed size by almost one block.
// A size of 5 or less returns just the two status lines, which take 5 bytes. Later copies repeat
// the same keys with the same values, so repetition adds length but no new settings.
std::string FullConfigurationReply(std::size_t size) {
  const std::string devices = Recorder() + Camera();
  std::string reply = "0\nOK\n";
  while (reply.size() < size) reply += devices;
  return reply;
}

}  // namespace dvr::bench
