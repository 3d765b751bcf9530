/*
 * Copies the pictures and sound of a time span from recordings into one MP4 file. Run checks the
 * request, then pulls frames from SpanFrames until the end, handing each to AddPicture or
 * AddSound; the first key picture goes through Begin, which opens the writer and sets time zero.
 * Pictures are placed in milliseconds from that zero, sound by the count of samples written so
 * far. A step that fails stores status and message in result_ and returns false, which ends the
 * run. ParseDeviceTime stands apart and reads the text form of a time.
 */
#include "reference/host/mp4_export.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>

#include "common/recording_files.h"
#include "common/system_time.h"
#include "reference/capturist/frame_reader.h"
#include "reference/capturist/kmx_format.h"
#include "reference/host/mp4_writer.h"
#include "reference/host/span_frames.h"

namespace dvr::host {
namespace {

constexpr int64_t kSoundRate = 8000;
constexpr int64_t kSamplesPerMillisecond = kSoundRate / 1000;
constexpr unsigned char kMuLawSilence = 0xFF;
constexpr int kFullPercent = 100;

// Whether output names one of the recordings or their indexes, or any
// existing recording: a command line whose output was forgotten names its
// last recording there, which the export must not replace.
bool ReplacesRecording(const std::string& output, const std::vector<std::string>& recordings) {
  std::error_code error;
  for (const std::string& recording : recordings) {
    char index_path[kPathBuffer];
    MakeIndexPath(recording.c_str(), index_path);
    for (const std::string& path : {recording, std::string(index_path)}) {
      // Compares the files themselves, not their names, so another spelling or a link is caught as
      // well. With the error code an output that does not exist yet counts as different instead of
      // throwing.
      if (std::filesystem::equivalent(output, path, error)) return true;
    }
  }
  kmx::FileByteSource existing;
  unsigned char header[kRecordingHeaderSize];
  // A file shorter than the header cannot be a recording, so a short read lets the export go on.
  return existing.Open(output) && existing.ReadAt(0, header, sizeof header) == sizeof header &&
         kmx::HasRecordingMagic(header);
}

Mp4ExportResult Failure(Mp4ExportStatus status, std::string message) {
  Mp4ExportResult result;
  result.status = status;
  result.message = std::move(message);
  return result;
}

// One export: the pictures and sound of the span handed to the writer.
class Export {
 public:
  explicit Export(const Mp4ExportRequest& request) : request_(request) {}
  Mp4ExportResult Run();

 private:
  // The first key picture fixes the picture format and opens the file.
  bool Begin(const engine::CursorFrame& frame);
  bool AddPicture(const engine::CursorFrame& frame);
  bool AddSound(const engine::CursorFrame& frame);
  bool WriteSound(const unsigned char* samples, std::size_t count);
  void Report(int percent);
  // Returns false so that a step can record its failure and leave in one statement.
  bool Fail(Mp4ExportStatus status, std::string message) {
    result_.status = status;
    result_.message = std::move(message);
    return false;
  }

  // Held by reference, so the request must outlive the export.
  const Mp4ExportRequest& request_;
  Mp4ExportResult result_;
  SpanFrames frames_;
  Mp4Writer writer_;
  bool begun_ = false;
  kmx::FrameInfo format_;     // of the first picture
  int64_t base_ms_ = 0;       // its device time
  // Starting at -1 lets the first picture have time 0, and AddPicture also reads a negative value
  // as no picture yet.
  int64_t last_pts_ = -1;     // of the last picture, milliseconds from base_ms_
  int64_t last_duration_ = 0;
  // Also the position where the next sound goes, since the track has no gaps.
  int64_t samples_ = 0;       // of sound written
  int percent_ = -1;
};

Mp4ExportResult Export::Run() {
  const int64_t from_ms = kmx::MillisecondsOf(request_.from);
  const int64_t to_ms = kmx::MillisecondsOf(request_.to);
  // A negative value marks a time that is not valid. Equal times are refused too, as the span
  // would be empty.
  if (from_ms < 0 || to_ms < 0 || to_ms <= from_ms) {
    return Failure(Mp4ExportStatus::kBadSpan, "the span must be two valid times, the second after the first");
  }
  if (ReplacesRecording(request_.output, request_.recordings)) {
    return Failure(Mp4ExportStatus::kCannotWrite, request_.output + " is a recording, which an export never replaces");
  }
  std::string message;
  if (!frames_.Open(request_.recordings, from_ms, to_ms, &message)) {
    return Failure(Mp4ExportStatus::kCannotRead, message);
  }
  Report(frames_.Progress());
  engine::CursorFrame frame;
  for (;;) {
    // Looked at once per frame, so a cancel takes effect between two frames.
    if (request_.cancel != nullptr && request_.cancel->load(std::memory_order_relaxed)) {
      return Failure(Mp4ExportStatus::kCancelled, "the export was cancelled");
    }
    const SpanStep step = frames_.Next(&frame);
    if (step == SpanStep::kEnd) break;
    if (step == SpanStep::kDamaged) {
      return Failure(Mp4ExportStatus::kDamaged, frames_.current_path() + " is damaged inside the span");
    }
    if (step == SpanStep::kOverlapping) {
      return Failure(Mp4ExportStatus::kOverlapping, frames_.current_path() + " overlaps the recording before it");
    }
    const bool sound = frame.frame.info.kind == kmx::kSound;
    // Everything before the first key picture is dropped, sound included, because other pictures
    // need earlier ones to decode. The file can therefore start later than the span; result_.first
    // holds the actual start.
    if (!begun_ && (sound || frame.frame.info.kind != kmx::kKeyPicture)) continue;
    if (!begun_ && !Begin(frame)) return result_;
    if (!(sound ? AddSound(frame) : AddPicture(frame))) return result_;
    Report(frames_.Progress());
  }
  if (!begun_) return Failure(Mp4ExportStatus::kEmptySpan, "no picture that decodes on its own lies in the span");
  if (!writer_.Finish(&message)) return Failure(Mp4ExportStatus::kCannotWrite, message);
  // Pictures at 0, 40 and 80 ms end at 80 + 40 = 120 ms. A single picture has no gap to go by and
  // gives 0.
  result_.duration_ms = last_pts_ + last_duration_;
  Report(kFullPercent);  // the recordings after the span's end are not read
  return result_;
}

void Export::Report(int percent) {
  // Called for every frame, but the caller hears only of changes.
  if (percent == percent_ || !request_.progress) return;
  percent_ = percent;
  request_.progress(percent);
}

// Writes no picture: Run passes the same frame on to AddPicture, which then places it at 0.
bool Export::Begin(const engine::CursorFrame& frame) {
  format_ = frame.frame.info;
  PictureFormat format{format_.coding, format_.width, format_.height, {}};
  if (format_.coding == kmx::kCodingH264) {
    // The H.264 parameter sets are needed when the file is opened, so they must come from this
    // first picture. For MJPEG they stay empty.
    format.parameter_sets = H264ParameterSets(frame.payload);
    if (format.parameter_sets.empty()) {
      return Fail(Mp4ExportStatus::kUnsupported, "the first H.264 key picture of the span carries no SPS and PPS");
    }
  } else if (format_.coding != kmx::kCodingMjpeg) {
    return Fail(Mp4ExportStatus::kUnsupported, "the pictures are neither MJPEG nor H.264");
  }
  std::string message;
  // Whether there is a sound track is settled here, before any sound frame has been handled.
  if (!writer_.Open(request_.output, format, frames_.has_sound(), &message)) {
    return Fail(Mp4ExportStatus::kCannotWrite, message);
  }
  begun_ = true;
  base_ms_ = frames_.time_ms();
  result_.first = frame.frame.info.time;
  return true;
}

bool Export::AddPicture(const engine::CursorFrame& frame) {
  const kmx::FrameInfo& info = frame.frame.info;
  // The format given to the writer in Begin holds for the whole file, so a picture that differs
  // ends the export instead of being skipped.
  if (info.coding != format_.coding || info.width != format_.width || info.height != format_.height ||
      info.device_channel != format_.device_channel) {
    return Fail(Mp4ExportStatus::kMixedPictures,
                frames_.current_path() + ": the pictures change channel, coding or size inside the span");
  }
  // Times must rise by at least 1 ms. If the last picture was at 40 and the next also reads 40, or
  // the device clock stepped back, it is placed at 41.
  const int64_t pts = std::max(frames_.time_ms() - base_ms_, last_pts_ + 1);
  // Each picture lasts as long as the gap before it, so the last one does too.
  const int64_t duration = last_pts_ < 0 ? 0 : pts - last_pts_;
  if (!writer_.WritePicture(frame.payload, pts, duration, info.kind == kmx::kKeyPicture)) {
    return Fail(Mp4ExportStatus::kCannotWrite, "cannot write a picture to " + request_.output);
  }
  last_pts_ = pts;
  last_duration_ = duration;
  result_.pictures += 1;
  result_.last = info.time;
  return true;
}

// Keeps sound in step with the device clock. A block 500 ms after the base belongs at sample 500 *
// 8 = 4000, and this is compared with the samples already written. Within the slack the block is
// simply appended, so small jitter causes neither silence nor loss.
bool Export::AddSound(const engine::CursorFrame& frame) {
  // Returning true skips the block and lets the export continue without it.
  if (!frames_.has_sound() || frame.frame.info.coding != kmx::kCodingMuLaw) return true;
  const int64_t at = (frames_.time_ms() - base_ms_) * kSamplesPerMillisecond;
  const int64_t slack = kSoundSlack.count() * kSamplesPerMillisecond;
  if (at < samples_ - slack) return true;  // ahead of its clock: left out
  if (at > samples_ + slack) {
    // Silence up to the block, a second at a time however long the break.
    static const std::vector<unsigned char> kSilence(kSoundRate, kMuLawSilence);
    // With 4000 samples written and a block due at 24000, this writes 8000, 8000 and 4000, ending
    // exactly at the block.
    while (samples_ < at) {
      const auto count = static_cast<std::size_t>(std::min<int64_t>(at - samples_, kSoundRate));
      if (!WriteSound(kSilence.data(), count)) return false;
    }
  }
  // Mu-law takes one byte per sample, so the payload size is also the sample count.
  return WriteSound(frame.payload.data(), frame.payload.size());
}

bool Export::WriteSound(const unsigned char* samples, std::size_t count) {
  // samples_ is still the start position of this piece here; it moves on only after the write
  // succeeds.
  if (!writer_.WriteSound(samples, count, samples_)) {
    return Fail(Mp4ExportStatus::kCannotWrite, "cannot write sound to " + request_.output);
  }
  samples_ += static_cast<int64_t>(count);
  result_.sound_bytes = samples_;
  return true;
}

}  // namespace

Mp4ExportResult ExportMp4(const Mp4ExportRequest& request) { return Export(request).Run(); }

const char* Mp4ExportStatusName(Mp4ExportStatus status) {
  switch (status) {
    case Mp4ExportStatus::kOk: return "ok";
    case Mp4ExportStatus::kBadSpan: return "bad-span";
    case Mp4ExportStatus::kCannotRead: return "cannot-read";
    case Mp4ExportStatus::kDamaged: return "damaged";
    case Mp4ExportStatus::kEmptySpan: return "empty-span";
    case Mp4ExportStatus::kMixedPictures: return "mixed-pictures";
    case Mp4ExportStatus::kOverlapping: return "overlapping";
    case Mp4ExportStatus::kUnsupported: return "unsupported";
    case Mp4ExportStatus::kCannotWrite: return "cannot-write";
    case Mp4ExportStatus::kCancelled: return "cancelled";
  }
  // Reached only by a value that is none of the cases above.
  return "unknown";
}

// Accepts just the one fixed layout, then converts to milliseconds and back to find dates that do
// not exist.
std::optional<SYSTEMTIME> ParseDeviceTime(std::string_view text) {
  // "YYYY-MM-DD HH:MM:SS": the fields' widths and the separators between them.
  struct Field {
    std::size_t at;
    std::size_t width;
  };
  static constexpr Field kFields[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};
  static constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    // A 0 in the shape marks a digit, which the next loop checks; the other characters must match
    // exactly.
    if (kShape[i] != '0' && text[i] != kShape[i]) return std::nullopt;
  }
  int values[6] = {};
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const char* begin = text.data() + kFields[i].at;
    const char* end = begin + kFields[i].width;
    // from_chars would take a minus sign or stop early at a letter, so each character is checked
    // first. At most four digits are left, which fit an int, and its result needs no check.
    for (const char* c = begin; c < end; ++c) {
      if (*c < '0' || *c > '9') return std::nullopt;
    }
    std::from_chars(begin, end, values[i]);
  }
  const SYSTEMTIME time = MakeSystemTime(values[0], values[1], values[2], values[3], values[4], values[5]);
  const int64_t milliseconds = kmx::MillisecondsOf(time);
  if (milliseconds < 0) return std::nullopt;
  // A day the month does not have (February 30) comes back as another date.
  const SYSTEMTIME back = kmx::TimeOfMilliseconds(milliseconds);
  if (back.wYear != time.wYear || back.wMonth != time.wMonth || back.wDay != time.wDay) return std::nullopt;
  return back;
}

}  // namespace dvr::host
