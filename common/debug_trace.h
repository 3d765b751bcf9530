// Diagnostics on the trace channel.
#pragma once

namespace dvr {

// Formats with the printf rules into at most 255 characters (longer texts
// are cut) and writes the text to the trace channel. Never pass a secret.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dvr
