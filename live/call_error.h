// Error reports of the live engine (KMX_GetCallError).
#pragma once

namespace dvr::live {

// Engine codes: -1 and -2 a broken connection (-1 also stops the frames and
// restarts the retry timetable), -3 a stall (reported once until the next
// picture), -4 a repeated stall. Any other code and an empty slot do nothing.
// Engine threads.
void HandleCallError(int slot, int code);

}  // namespace dvr::live
