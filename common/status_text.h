// The status texts the playback engine reports during remote downloads and
// file repairs: lines of Key=Value separated by a separator character.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dvr {

inline constexpr std::size_t kStatusKeyLimit = 19;
inline constexpr std::size_t kStatusValueLimit = 499;

enum class StatusTextMode : int { Download = 1, Repair = 2 };

// Download parse results (the first byte of DownloadInfo).
inline constexpr uint8_t kStatusNone = 0;
inline constexpr uint8_t kStatusNoRecordData = 1;
inline constexpr uint8_t kStatusNormal = 2;
inline constexpr uint8_t kStatusDiskFull = 3;
inline constexpr uint8_t kStatusDownloadFirst = 4;
inline constexpr uint8_t kStatusSwitchFile = 5;
inline constexpr uint8_t kStatusDownloadEnd = 6;

// Mode Download: out is a DownloadInfo, of which only the fields the text
// supplies are written, and its result byte. Mode Repair: out is an int32_t
// that receives the repair percent. Returns the parse result; 0 and nothing
// written when the working copy cannot be allocated. text is not changed.
uint8_t ParseStatusText(const char* text, char separator, StatusTextMode mode, void* out);

}  // namespace dvr
