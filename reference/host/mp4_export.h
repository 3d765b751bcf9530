// Exporting a span of recorded time to an MP4 file: the recorded frames of
// one channel's ".kmx" recordings remuxed with libavformat, pictures and
// sound as they were recorded (no re-encoding).
//
// - MJPEG pictures go in as MJPEG, H.264 pictures as H.264 (the annex B
//   access units become length-prefixed samples, with the SPS and PPS of the
//   first key picture as the decoder configuration).
// - Mu-law sound goes in as pcm_mulaw (8000 samples a second, mono). The MP4
//   muxer has no sample entry for it, so a recording with sound is written in
//   the QuickTime form of the same file format (the "mov" muxer, sample entry
//   'ulaw'), which ffmpeg, ffprobe and common players read; a recording
//   without sound is a plain MP4.
// - The span is [from, to) of the frames' device times. It starts at the
//   first picture that decodes on its own at or after from (for H.264 the
//   pictures before a key picture cannot be shown); sound before that
//   picture is left out. Timestamps are the frames' device times, in
//   milliseconds from that first picture; a picture whose time does not
//   rise is placed a millisecond after the one before. Sound is laid end to
//   end; where its device time runs more than kSoundSlack ahead of the
//   samples written, silence fills the gap, and a block that starts more
//   than kSoundSlack before the samples written is left out, so sound stays
//   with its pictures across breaks.
// - The recordings may be given in any order: they are taken in the order
//   of their first frames' times, and a span may cross any number of them.
//   They must hold one channel's pictures of one coding and size, and must
//   not overlap in time.
// - The output is written beside its path under ".part" and renamed when
//   complete, so a failed or cancelled export leaves no file and replaces
//   nothing. An output that is a recording, or the index of one of the
//   recordings, is refused (kCannotWrite).
// Runs on the caller's thread; one export per call, no shared state.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dvr_types.h"

namespace dvr::host {

inline constexpr std::chrono::milliseconds kSoundSlack{200};

struct Mp4ExportRequest {
  std::vector<std::string> recordings;  // ".kmx" paths (each with its ".idx" beside it)
  SYSTEMTIME from{};                    // device time, included
  SYSTEMTIME to{};                      // device time, excluded
  std::string output;                   // the MP4 file
  // Called with 0..100 as the recordings are read, on the exporting thread;
  // may be empty.
  std::function<void(int percent)> progress;
  // Checked before each frame; when it becomes true the export stops with
  // Mp4ExportStatus::kCancelled. May be null.
  const std::atomic<bool>* cancel = nullptr;
};

enum class Mp4ExportStatus {
  kOk,
  kBadSpan,          // from or to is not a valid time, or to is not after from
  kCannotRead,       // a recording cannot be opened or is not a recording
  kDamaged,          // a recording is damaged inside the span (repair it first)
  kEmptySpan,        // no picture that decodes on its own lies in the span
  kMixedPictures,    // the pictures change channel, coding or size
  kOverlapping,      // two recordings overlap in time
  kUnsupported,      // the pictures cannot go into MP4 as they are (H.264 without SPS/PPS)
  kCannotWrite,      // the output cannot be written, or it is a recording
  kCancelled,
};

struct Mp4ExportResult {
  Mp4ExportStatus status = Mp4ExportStatus::kOk;
  std::string message;       // for a person: what failed and where; empty when ok
  int64_t pictures = 0;      // pictures written
  int64_t sound_bytes = 0;   // mu-law samples written, silence included
  SYSTEMTIME first{};        // device time of the first picture written
  SYSTEMTIME last{};         // and of the last
  int64_t duration_ms = 0;   // of the pictures: last minus first plus the last picture's length

  bool ok() const { return status == Mp4ExportStatus::kOk; }
};

Mp4ExportResult ExportMp4(const Mp4ExportRequest& request);

// The status's name as scripts see it: "ok", "bad-span", "cannot-read", ...
const char* Mp4ExportStatusName(Mp4ExportStatus status);

// A device time typed as "YYYY-MM-DD HH:MM:SS"; nullopt for any other text
// or an impossible date.
std::optional<SYSTEMTIME> ParseDeviceTime(std::string_view text);

}  // namespace dvr::host
