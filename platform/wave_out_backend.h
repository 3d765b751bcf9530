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
  // Wakes a Play in progress so that it returns at once (reset or close).
  virtual void Interrupt() = 0;
  // Told of every volume the caller sets; the layer applies it to the samples
  // itself, so a backend only records it.
  virtual void VolumeChanged(uint32_t volume) { (void)volume; }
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

}  // namespace platform
