// A recording as a recorder leaves it when it stops in the middle of a
// second (it died, or it is still writing): the frames of that second are in
// the file, its index entry is not.
#pragma once

#include <string>

#include "tests/reference/recording_support/recording_support.h"

namespace dvr::test {

// Writes pictures 0 .. pictures - 1 of recording to recording.path and copies
// the recording and its index to cut_path while the last second is still
// open; recording.path is then finished as usual.
void WriteCutRecording(const SyntheticRecording& recording, int pictures, const std::string& cut_path);

}  // namespace dvr::test
