/*
 * Writes frame records one after another at size_, the end of the accepted data, and moves size_
 * on only after a complete write. Append also gathers the running second's totals; the first frame
 * of a later second makes FinishSecond write the index entry and then the header before that frame
 * is stored. CreateNew comes before any Append, and Finish closes the last second, which no later
 * frame would do.
 */
#include "reference/capturist/recording_file_writer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/text.h"

namespace dvr::kmx {
namespace {

constexpr mode_t kFileMode = 0644;
constexpr int64_t kMillisecondsPerSecond = 1000;

// Writes every byte of the pieces at offset, retrying short writes.
bool WriteAllAt(int descriptor, uint64_t offset, iovec* pieces, int count) {
  // Uses up the caller's iovec array as it goes. With pieces of 40 and 100 bytes and a write of
  // 60, the first piece is skipped, the second moves on by 20 with 80 left, and the next write
  // starts at offset + 60.
  while (count > 0) {
    const ssize_t written = pwritev(descriptor, pieces, count, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    offset += static_cast<uint64_t>(written);
    auto left = static_cast<std::size_t>(written);
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<unsigned char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

bool WriteBytesAt(int descriptor, uint64_t offset, const void* bytes, std::size_t length) {
  iovec piece{const_cast<void*>(bytes), length};
  return WriteAllAt(descriptor, offset, &piece, 1);
}

// Sound is remembered once seen, while the coding follows the latest picture: type 1 becomes 3 on
// a sound frame, then 4 on an H.264 picture.
uint8_t StreamTypeWith(uint8_t stream_type, const FrameInfo& frame) {
  if (frame.kind == kSound) {
    if (stream_type == kStreamMjpeg) return kStreamMjpegWithSound;
    if (stream_type == kStreamH264) return kStreamH264WithSound;
    return stream_type;
  }
  const bool sound = stream_type == kStreamMjpegWithSound || stream_type == kStreamH264WithSound;
  if (frame.coding == kCodingH264) return sound ? kStreamH264WithSound : kStreamH264;
  return sound ? kStreamMjpegWithSound : kStreamMjpeg;
}

}  // namespace

RecordingFileWriter::~RecordingFileWriter() { Finish(); }

RecordingFileWriter::CreateResult RecordingFileWriter::CreateNew(const std::string& path,
                                                                 const RecordingSummary& summary) {
  // A writer that is still open completes its earlier recording first, so one object can serve
  // several files in turn.
  Finish();
  char index_path[kPathBuffer];
  if (path.size() > kMaxPathLength) return CreateResult::kFailed;
  MakeIndexPath(path.c_str(), index_path);
  // O_EXCL for both files: an index left without its recording, or a link
  // under either name, is never truncated or written through.
  constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  recording_ = open(path.c_str(), kNewFile, kFileMode);
  if (recording_ < 0) return errno == EEXIST ? CreateResult::kNameTaken : CreateResult::kFailed;
  index_ = open(index_path, kNewFile, kFileMode);
  // Kept at once, because later calls may change errno before it is examined.
  const int index_error = errno;
  summary_ = summary;
  summary_.start_time = {};
  summary_.end_time = {};
  summary_.first_counter = summary_.second_counter = summary_.finished_seconds = 0;
  path_ = path;
  // Frames start right behind the fixed-size header, so rewriting the header at offset 0 never
  // touches them.
  size_ = kRecordingHeaderSize;
  first_second_ = current_second_ = -1;
  second_ = {};
  if (index_ < 0 || !WriteHeader()) {
    const bool index_taken = index_ < 0 && index_error == EEXIST;
    // The index is removed only if this call made it; one that already had the name belongs to
    // another recording and stays.
    if (index_ >= 0) unlink(index_path);
    CloseFiles();
    unlink(path.c_str());
    return index_taken ? CreateResult::kNameTaken : CreateResult::kFailed;
  }
  return CreateResult::kCreated;
}

void RecordingFileWriter::SetTitle(const char* title) { CopyText(summary_.title, sizeof summary_.title, title); }

bool RecordingFileWriter::Append(const FrameInfo& frame, const unsigned char* payload) {
  if (!IsOpen()) return false;
  const int64_t milliseconds = MillisecondsOf(frame.time);
  if (milliseconds < 0) return false;
  const int64_t second = milliseconds / kMillisecondsPerSecond;
  // Only whole seconds are compared, so a frame a few milliseconds earlier within the same second
  // is still accepted.
  if (second < current_second_) return false;
  const uint64_t record_size = kFrameHeaderSize + frame.length;
  // Index positions are signed 32-bit, so the file may not grow beyond what they can address.
  if (size_ + record_size > static_cast<uint64_t>(INT32_MAX)) return false;
  if (second != current_second_ && current_second_ >= 0 && !FinishSecond()) return false;

  unsigned char header[kFrameHeaderSize];
  EncodeFrameHeader(frame, header);
  iovec pieces[2] = {{header, sizeof header}, {const_cast<unsigned char*>(payload), frame.length}};
  if (!WriteAllAt(recording_, size_, pieces, 2)) {
    // A partial record may be left behind; the next frame overwrites it.
    return false;
  }
  if (current_second_ != second) {
    current_second_ = second;
    if (first_second_ < 0) {
      first_second_ = second;
      summary_.start_time = frame.time;
    }
    // size_ has not been advanced yet, so this is the offset of the frame just written: 80 for the
    // first one, and 1120 for the next if that one carried 1000 bytes after its 40-byte header.
    second_.position = static_cast<int32_t>(size_);
    second_.frames = 0;
    second_.bytes = 0;
    second_.time = TimeOfMilliseconds(second * kMillisecondsPerSecond);
  }
  second_.frames += 1;
  second_.bytes += static_cast<uint32_t>(record_size);
  size_ += record_size;
  summary_.stream_type = StreamTypeWith(summary_.stream_type, frame);
  // Sound frames have no picture size, so the header keeps that of the last picture.
  if (frame.kind != kSound) {
    summary_.width = frame.width;
    summary_.height = frame.height;
    summary_.device_channel = frame.device_channel;
  }
  return true;
}

bool RecordingFileWriter::FinishSecond() {
  unsigned char entry[kIndexEntrySize];
  second_.number = summary_.finished_seconds;
  EncodeIndexEntry(second_, entry);
  if (!WriteBytesAt(index_, static_cast<uint64_t>(second_.number) * kIndexEntrySize, entry, sizeof entry)) {
    return false;
  }
  // Counted only after the entry is written, so the header never announces an entry that the index
  // lacks.
  summary_.finished_seconds += 1;
  summary_.end_time = second_.time;
  summary_.first_counter = static_cast<uint32_t>(first_second_);
  // One past the current second, so gaps count towards the length: frames in seconds 100 and 102
  // give counters 100 and 103, a length of 3, but only two finished seconds.
  summary_.second_counter = static_cast<uint32_t>(current_second_ + 1);
  return WriteHeader();
}

bool RecordingFileWriter::WriteHeader() {
  unsigned char header[kRecordingHeaderSize];
  EncodeRecordingHeader(summary_, header);
  return WriteBytesAt(recording_, 0, header, sizeof header);
}

void RecordingFileWriter::Finish() {
  if (!IsOpen()) return;
  // Without any frame there is no second to index, and the file keeps just its header.
  if (current_second_ >= 0) FinishSecond();
  // A frame whose write failed part-way may have left bytes past the end;
  // should they stay, readers still stop at the last whole frame.
  [[maybe_unused]] const int truncated = ftruncate(recording_, static_cast<off_t>(size_));
  CloseFiles();
}

void RecordingFileWriter::CloseFiles() {
  if (recording_ >= 0) close(recording_);
  if (index_ >= 0) close(index_);
  // Resetting both makes IsOpen false, so a later Finish, including the destructor's, does
  // nothing.
  recording_ = index_ = -1;
}

}  // namespace dvr::kmx
