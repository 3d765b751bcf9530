// The interface behind the wave-out layer, and the installation of a backend
// for tests. A backend plays one opened stream; the layer's thread calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/wave_out.h"

namespace platform {

class WaveOutBackend {
 public:
  virtual ~WaveOutBackend() = default;
  // Starts a stream in format; false when the device cannot be opened.
  virtual bool Open(const WaveFormat& format) = 0;
  // Plays one block (volume already applied); returns once the block has been
  // played (or handed to the device in full). Called on the layer's thread.
  virtual void Play(const unsigned char* data, std::size_t length) = 0;
  // Makes the Play in progress, or the next one when none is, return at once,
  // and every later Play too until Resume (reset or close). Called on the
  // caller's thread, only while the layer's thread is in Play or about to
  // enter it.
  virtual void Interrupt() = 0;
  // Ends the effect of Interrupt. Called on the layer's thread after the
  // interrupted Play has returned.
  virtual void Resume() = 0;
  // Told of every volume the caller sets, on the caller's thread; the layer
  // applies it to the samples itself, so a backend only records it.
  virtual void VolumeChanged(uint32_t volume) { (void)volume; }
  // Ends the stream opened by a successful Open; not called after a failed one.
  virtual void Close() = 0;
};

class WaveOutBackendFactory {
 public:
  virtual ~WaveOutBackendFactory() = default;
  virtual std::unique_ptr<WaveOutBackend> Create() = 0;
};

// Installs factory (not owned) for every later WaveOutOpen; nullptr restores
// the choice by DVR_AUDIO_DEVICE.
void InstallWaveOutBackendFactory(WaveOutBackendFactory* factory);

// The system's output device of that name (an ALSA PCM, or a winmm waveOut
// device on Windows); nullptr names the default one ("default", or the wave
// mapper).
std::unique_ptr<WaveOutBackend> MakeSystemWaveOut(const char* device_name);
// No device: each block takes its play time at the format's rate.
std::unique_ptr<WaveOutBackend> MakeNullWaveOut();

}  // namespace platform
