// /kmx/recording: the download of a recorder's recordings in the engine's own
// protocol (reference/README.md): a description of the recording and its
// pieces, then byte ranges of each piece's ".kmx" and ".idx" files.
#pragma once

#include <cstdint>

#include "reference/devsim/device_core.h"

namespace dvr::devsim {

// The most bytes one range request returns.
inline constexpr int64_t kMaxRecordingRange = 1 << 20;

void HandleRecording(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller& caller,
                     RequestNotes& notes);

}  // namespace dvr::devsim
