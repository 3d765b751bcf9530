/*
 * Answers the /kmx requests except recordings: the device description, live video and sound, the
 * display mode and commands. Handle calls these functions after the login check, on the
 * connection's thread. Video and sound are handed over as stream objects that go on after the
 * handler, counted in open_streams from StreamOpened until their closing callback. The other
 * requests are answered at once, and those that change state hold device.mutex while they do so.
 */
#include "reference/devsim/engine_requests.h"

#include <microhttpd.h>

#include "reference/devsim/media_streams.h"
#include "reference/devsim/cgi_support.h"
#include "reference/devsim/request_notes.h"

namespace dvr::devsim {

namespace {

// ServerCommand code that switches a recorder's display output; its value is 0 for the split, n for channel n.
constexpr int kViewCommandCode = 2;

// Uses a real HTTP 400, unlike ReplyError, which the CGI handlers use and which puts the error
// inside a 200 reply.
void BadRequest(HttpExchange& exchange, std::string_view reason) {
  exchange.ReplyText(MHD_HTTP_BAD_REQUEST, "ERROR: " + std::string(reason) + "\n");
}

}  // namespace

// Writes key=value lines. It needs no lock, because options and kind are const for the life of the
// device. On a recorder, each channel repeats the common protocol but has its own number as
// address, so channel 3 gives PtzAddress.CH3=3.
void HandleDeviceInfo(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  std::string text = "DeviceType=" + std::to_string(device.type_code()) + "\nChannels=" +
                     std::to_string(device.channels()) + "\nName=" + device.options.name + "\n";
  text += "PtzProtocol=" + std::to_string(device.options.ptz_protocol) +
          "\nPtzAddress=" + std::to_string(device.options.ptz_address) + "\n";
  if (device.kind == DeviceKind::Recorder) {
    for (int channel = 1; channel <= device.channels(); ++channel) {
      text += "PtzProtocol.CH" + std::to_string(channel) + "=" + std::to_string(device.options.ptz_protocol) + "\n";
      text += "PtzAddress.CH" + std::to_string(channel) + "=" + std::to_string(channel) + "\n";
    }
  }
  exchange.ReplyText(MHD_HTTP_OK, text);
}

void HandleVideo(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller, RequestNotes&) {
  const auto channel = IntArgument(exchange.request(), "channel");
  // A missing channel and one outside 0..channels() both end as nullptr, and so in the same 404.
  PictureSource* source = channel ? device.Pictures(*channel) : nullptr;
  if (source == nullptr) return exchange.ReplyText(MHD_HTTP_NOT_FOUND, "ERROR: no such channel\n");
  // Counted before the stream exists, so that its closing callback always finds an entry to take
  // away.
  device.StreamOpened(caller.user);
  SimulatedDevice::Impl* owner = &device;
  // The callback keeps its own copy of the name, since caller belongs to Handle and is gone once
  // the request has been handled. The device is kept only as a pointer and must outlive the
  // stream.
  const std::string user = caller.user;
  exchange.ReplyStream(kMjpegContentType,
                       std::make_unique<MjpegStream>(*source, device.gate, device.epoch, device.options.frame_rate,
                                                     [owner, user] { owner->StreamClosed(user); }));
}

void HandleAudio(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller, RequestNotes&) {
  const auto channel = IntArgument(exchange.request(), "channel");
  // Channel 0 is valid here too, as it is for video. The channel decides the tone, through
  // ChannelToneFrequency.
  if (!channel || *channel < 0 || *channel > device.channels()) {
    return exchange.ReplyText(MHD_HTTP_NOT_FOUND, "ERROR: no such channel\n");
  }
  device.StreamOpened(caller.user);
  SimulatedDevice::Impl* owner = &device;
  const std::string user = caller.user;
  exchange.ReplyStream(kSoundContentType,
                       std::make_unique<SoundStream>(ChannelToneFrequency(*channel), device.gate,
                                                     [owner, user] { owner->StreamClosed(user); }));
}

void HandleDisplay(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes&) {
  const auto mode = IntArgument(exchange.request(), "mode");
  if (!mode) return BadRequest(exchange, "mode");
  {
    std::lock_guard lock(device.mutex);
    device.display_mode = *mode;
  }
  exchange.ReplyText(MHD_HTTP_OK, "OK\n");
}

void HandleCommand(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes& notes) {
  const auto code = IntArgument(exchange.request(), "code");
  const auto value = IntArgument(exchange.request(), "value");
  if (!code || !value) return BadRequest(exchange, "code and value");
  std::lock_guard lock(device.mutex);
  // Recorded before the view is checked, so even a command refused for its range shows up as the
  // last one.
  device.last_command_code = *code;
  device.last_command_value = *value;
  // Other codes, and this code on a camera, are only recorded and answered with OK. On a recorder
  // with four channels, value 3 shows channel 3 full screen, 0 returns to the split, and 5 is
  // refused, leaving the view unchanged.
  if (*code == kViewCommandCode && device.kind == DeviceKind::Recorder) {
    if (*value < 0 || *value > device.channels()) {
      notes.extra["note"] = "view out of range";
      return BadRequest(exchange, "view");
    }
    device.display_view = *value;
  }
  exchange.ReplyText(MHD_HTTP_OK, "OK\n");
}

}  // namespace dvr::devsim
