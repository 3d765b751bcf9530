// Repair of a damaged recording: every whole frame that can still be found is
// copied, in order, into a fresh recording with a fresh index, which then
// replaces the damaged pair. Damaged bytes, a cut last frame and frames whose
// time runs back are left out.
#pragma once

#include <functional>
#include <string>

namespace dvr::engine {

// Receives each new percent (0..100) while the repair runs.
using RepairProgress = std::function<void(int percent)>;

// false (the files unchanged) when no whole frame was found or the new files
// cannot be written.
bool RepairRecording(const std::string& path, const RepairProgress& progress);

// The status text of a repair at percent; failed marks the end of one that failed.
std::string RepairStatusText(int percent, bool failed);

}  // namespace dvr::engine
