#include "reference/host/sound_output.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

constexpr const char kAudioDeviceSetting[] = "DVR_AUDIO_DEVICE";
constexpr std::string_view kNoDevice = "null";

// A playback device of a sound card: /dev/snd/pcmC<card>D<device>p.
bool HasSoundCard() {
  std::error_code error;
  for (fs::directory_iterator entry("/dev/snd", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with("p")) return true;
  }
  return false;
}

// A PulseAudio or PipeWire server that ALSA's "default" may lead to.
bool HasSoundServer() {
  if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && *server != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  std::error_code error;
  return fs::exists(fs::path(runtime) / "pulse/native", error) || fs::exists(fs::path(runtime) / "pipewire-0", error);
}

}  // namespace

bool ChooseSoundOutput() {
  if (const char* setting = std::getenv(kAudioDeviceSetting); setting != nullptr && *setting != '\0') {
    return setting != kNoDevice;
  }
  if (HasSoundCard() || HasSoundServer()) return true;
  // From here on the setting says "null": a later call returns above, so
  // the line comes once.
  setenv(kAudioDeviceSetting, std::string(kNoDevice).c_str(), 1);
  std::cerr << "dvrhost: no sound card or sound server: sound off (" << kAudioDeviceSetting
            << " names an ALSA device)\n";
  return false;
}

}  // namespace dvr::host
