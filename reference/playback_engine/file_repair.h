// Repair of a damaged recording: every whole frame that can still be found is
// copied, in order, into a fresh recording with a fresh index, which then
// replaces the damaged pair. Damaged bytes, a cut last frame and frames whose
// time runs back are left out.
#pragma once

#include <functional>
#include <string>

namespace dvr::engine {

// The percent of a repair that is done.
inline constexpr int kRepairDone = 100;

// Receives each new percent (0..100) while the repair runs; 100 comes last,
// once the repaired files are in place.
using RepairProgress = std::function<void(int percent)>;

// false (the files unchanged) when no whole frame was found or the new files
// cannot be written.
bool RepairRecording(const std::string& path, const RepairProgress& progress);

// The status text of a repair that has reached percent.
std::string RepairProgressText(int percent);
// The status text that ends a repair that failed: an error at 100 percent,
// so that the host, which hears of a change of the percent only, always
// learns that the repair is over.
std::string RepairFailedText();

}  // namespace dvr::engine
