/*
 * Repairs a recording by copying every frame that can still be read into a new file beside it,
 * which then takes the original's name. The original is only read until that rename, so a repair
 * that finds no frames leaves it as it was. The index file is replaced after the recording.
 */
#include "reference/playback_engine/file_repair.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "common/recording_files.h"
#include "reference/capturist/frame_reader.h"
#include "reference/capturist/kmx_format.h"
#include "reference/capturist/recording_file_writer.h"

namespace dvr::engine {
namespace {

constexpr const char* kRepairSuffix = "-repair.kmx";

std::string RepairPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot in a folder name is no suffix: "/a.b/rec" becomes "/a.b/rec-repair.kmx", and
  // "/a/rec.kmx" becomes "/a/rec-repair.kmx". The folder stays the same, so the later rename does
  // not have to move data between file systems.
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return stem + kRepairSuffix;
}

std::string IndexPathOf(const std::string& path) {
  char index_path[kPathBuffer];
  MakeIndexPath(path.c_str(), index_path);
  return index_path;
}

void RemovePair(const std::string& path) {
  unlink(path.c_str());
  unlink(IndexPathOf(path).c_str());
}

}  // namespace

std::string RepairProgressText(int percent) { return "Status=normal\nRepair.Percent=" + std::to_string(percent) + "\n"; }

std::string RepairFailedText() { return "Status=error\nRepair.Percent=" + std::to_string(kRepairDone) + "\n"; }

bool RepairRecording(const std::string& path, const RepairProgress& progress) {
  kmx::FileByteSource source;
  if (path.size() > kMaxPathLength || !source.Open(path)) return false;
  const uint64_t size = source.Size();
  kmx::RecordingSummary summary;
  unsigned char header[kRecordingHeaderSize];
  // A header that is short or lacks the magic leaves the summary at its defaults, and the frames
  // are still searched.
  if (source.ReadAt(0, header, sizeof header) == sizeof header && kmx::HasRecordingMagic(header)) {
    summary = kmx::DecodeRecordingSummary(header);
  }
  const std::string repaired = RepairPath(path);
  if (repaired.size() > kMaxPathLength) return false;
  // Clears what an earlier repair may have left under this name.
  RemovePair(repaired);
  kmx::RecordingFileWriter writer;
  if (!writer.Create(repaired, summary)) return false;

  int reported = -1;
  uint64_t frames = 0;
  std::vector<unsigned char> payload;
  for (uint64_t offset = kRecordingHeaderSize; offset < size;) {
    // offset is below size, so this stays under kRepairDone, which is reported only after both
    // renames.
    const int percent = static_cast<int>(offset * (kRepairDone - 1) / size);
    if (percent != reported) progress(reported = percent);
    kmx::FrameAt frame;
    const kmx::FrameRead read = kmx::ReadFrameAt(source, offset, &frame);
    if (read == kmx::FrameRead::Damaged) {
      // Searching from one byte further on keeps the loop from finding the same damaged frame
      // again.
      offset = kmx::FindNextFrame(source, offset + 1);
      continue;
    }
    // Neither a frame nor damage, or a payload that cannot be read, ends the copying; the frames
    // copied so far are kept.
    if (read != kmx::FrameRead::Frame || !kmx::ReadPayload(source, frame, &payload)) break;
    if (writer.Append(frame.info, payload.data())) ++frames;
    offset = frame.End();
  }
  // Finished before the rename, so that the file is complete when it takes the original's place.
  writer.Finish();
  if (frames == 0 || rename(repaired.c_str(), path.c_str()) != 0) {
    RemovePair(repaired);
    return false;
  }
  if (rename(IndexPathOf(repaired).c_str(), IndexPathOf(path).c_str()) != 0) return false;
  progress(kRepairDone);
  return true;
}

}  // namespace dvr::engine
