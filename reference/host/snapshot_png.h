// A picture written as a PNG file with its overlay texts drawn on it, in a
// band at the bottom (the device burns its own texts in at the top).
#pragma once

#include <string>

#include "reference/host/picture.h"

namespace dvr::host {

// Throws HostError (failure) when the file cannot be written.
void WriteSnapshot(const Picture& picture, const std::string& path);

// Frees the font caches the text drawing filled, once no snapshot is being
// written any more (at the end of the program), so that nothing of them is
// left for a leak checker.
void ReleaseDrawingCaches();

}  // namespace dvr::host
