/*
 * Turns one slot's stream of compressed frames into a series of .kmx files. Start and Stop switch
 * recording on and off and close the open file; the rest happens in Take, which gives each frame a
 * time, asks NeedsNewFile whether the open file can go on, and has StartFile open the next one on
 * a key picture. The settings and the writer are shared under one mutex, which is not recursive:
 * the private helpers run with it held and must not lock it again.
 */
#include "reference/capturist/slot_recorder.h"

#include <cstdio>

#include "common/text.h"
#include "platform/local_time.h"

namespace dvr::capturist {
namespace {

constexpr int kMillisecondsPerSecond = 1000;
// Files started in the same second get "-1".."-99" after the time.
constexpr int kNameSuffixes = 100;

// Suffix 0 adds nothing: at 09:08:06 the first name tried ends in "_090806.kmx", and suffix 2
// makes it "_090806-2.kmx".
std::string FileName(const std::string& folder, int slot, const SYSTEMTIME& time, int suffix) {
  char name[64];
  std::snprintf(name, sizeof name, "slot%02d_%04u%02u%02u_%02u%02u%02u", slot, time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute, time.wSecond);
  std::string path = folder + "/" + name;
  if (suffix > 0) path += "-" + std::to_string(suffix);
  return path + ".kmx";
}

}  // namespace

void SlotRecorder::SetConnection(const char* address, const char* name) {
  std::lock_guard lock(mutex_);
  address_ = address != nullptr ? address : "";
  if (title_.empty() && name != nullptr) title_ = name;
}

void SlotRecorder::SetTitle(const char* title) {
  std::lock_guard lock(mutex_);
  title_ = title != nullptr ? title : "";
  writer_.SetTitle(title_.c_str());
}

void SlotRecorder::Start(const FilePolicy& policy, int record_event) {
  std::lock_guard lock(mutex_);
  writer_.Finish();
  policy_ = policy;
  record_event_ = record_event;
  recording_ = true;
}

bool SlotRecorder::Stop() {
  std::lock_guard lock(mutex_);
  const bool was_recording = recording_;
  writer_.Finish();
  recording_ = false;
  return was_recording;
}

bool SlotRecorder::IsRecording() const {
  std::lock_guard lock(mutex_);
  return recording_;
}

bool SlotRecorder::CurrentFile(std::string* path) const {
  std::lock_guard lock(mutex_);
  // Between Start and the first key picture the slot is recording but has no file; path is then
  // left untouched.
  if (!recording_ || !writer_.IsOpen()) return false;
  *path = writer_.path();
  return true;
}

bool SlotRecorder::Take(kmx::FrameInfo frame, const unsigned char* payload) {
  std::lock_guard lock(mutex_);
  // The device time is remembered even while nothing is recorded, so a sound block arriving right
  // after Start can still take the clock of an earlier picture.
  if (frame.time.wYear != 0) {
    last_device_time_ = frame.time;
  } else {
    frame.time = last_device_time_.wYear != 0 ? last_device_time_ : platform::LocalTimeNow();
  }
  if (!recording_) return false;
  if (NeedsNewFile(frame)) {
    writer_.Finish();
    // Every file starts with a picture that decodes on its own.
    if (frame.kind != kmx::kKeyPicture || !StartFile(frame)) return false;
  }
  if (writer_.Append(frame, payload)) return true;
  // The file cannot take more: it is finished; the next key picture starts another.
  writer_.Finish();
  return false;
}

bool SlotRecorder::NeedsNewFile(const kmx::FrameInfo& frame) const {
  if (!writer_.IsOpen()) return true;
  const int64_t second = kmx::MillisecondsOf(frame.time) / kMillisecondsPerSecond;
  if (second < writer_.current_second()) return true;  // the device clock went back
  // A key picture in the second already being written does not split the file. With file_seconds
  // 600 and a first second of 1000, the first key picture at second 1600 or later does, unless
  // file_bytes was reached sooner.
  if (frame.kind != kmx::kKeyPicture || second == writer_.current_second()) return false;
  return writer_.size() >= policy_.file_bytes || second - writer_.first_second() >= policy_.file_seconds;
}

bool SlotRecorder::StartFile(const kmx::FrameInfo& frame) {
  kmx::RecordingSummary summary;
  summary.slot = static_cast<uint8_t>(slot_);
  summary.record_event = static_cast<uint8_t>(record_event_);
  summary.stream_type = frame.coding == kmx::kCodingH264 ? kmx::kStreamH264 : kmx::kStreamMjpeg;
  CopyText(summary.title, sizeof summary.title, title_.c_str());
  for (int suffix = 0; suffix < kNameSuffixes; ++suffix) {
    const std::string path = FileName(policy_.folder, slot_, frame.time, suffix);
    switch (writer_.CreateNew(path, summary)) {
      case kmx::RecordingFileWriter::CreateResult::kCreated:
        AddRecordLogRow(policy_.add_record, record_event_, frame.time, address_.c_str(), path);
        return true;
      case kmx::RecordingFileWriter::CreateResult::kNameTaken:
        continue;  // an earlier recording of the same second: the next suffix
      case kmx::RecordingFileWriter::CreateResult::kFailed:
        return false;
    }
  }
  return false;
}

}  // namespace dvr::capturist
