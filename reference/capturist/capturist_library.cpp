// The exports of libCapturist.so. The library's one state object holds the
// settings and a recorder per slot; it lives for the whole process, because
// the live library may hand frames at any moment after loading it.
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "capturist.h"
#include "common/system_time.h"
#include "common/text.h"
#include "live_records.h"
#include "reference/capturist/capturist_control.h"
#include "reference/capturist/slot_recorder.h"

namespace dvr::capturist {
namespace {

// Index 0 becomes slot 1, and so on up to 16. settings_mutex covers only set_up and policy; the
// recorders are called without holding it.
struct LibraryState {
  LibraryState() {
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i].SetNumber(static_cast<int>(i + 1));
  }
  std::mutex settings_mutex;
  bool set_up = false;
  FilePolicy policy;
  std::array<SlotRecorder, CAPTURIST_SLOTS> slots;
};

// Built on first use. The language makes simultaneous first calls wait for one construction, which
// matters because the exports may be called from any thread.
LibraryState& State() {
  static LibraryState state;
  return state;
}

SlotRecorder* FindSlot(int slot) {
  if (slot < 1 || slot > CAPTURIST_SLOTS) return nullptr;
  return &State().slots[static_cast<std::size_t>(slot - 1)];
}

bool IsFolder(const char* path) {
  // stat follows symbolic links, so a link to a folder is accepted; a path that cannot be examined
  // counts as no folder.
  struct stat status {};
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// The frame as the live library hands it: the reference live engine's fields
// (reference/README.md). A frame without a device time keeps an all-zero
// time, which the slot's recorder fills in.
bool FrameFromRecords(const void* header_bytes, const void* extra_bytes, kmx::FrameInfo* frame) {
  // Copied with memcpy because the records arrive as untyped pointers whose alignment is not
  // known.
  BitsHeader header;
  BitsExtra extra;
  std::memcpy(&header, header_bytes, sizeof header);
  std::memcpy(&extra, extra_bytes, sizeof extra);
  // DecodeFrameHeader applies the same length and kind limits when reading, so a frame outside
  // them could not be read back from a file. Both tests come before the first write to *frame.
  if (header.value_4 == 0 || header.value_4 > kmx::kMaxFrameLength) return false;
  if (header.kind < kmx::kKeyPicture || header.kind > kmx::kSound) return false;
  frame->length = header.value_4;
  frame->kind = header.kind;
  // Sound gets a fixed coding and zero width and height here; only pictures take these values from
  // the records.
  frame->coding = header.kind == kmx::kSound ? static_cast<uint8_t>(kmx::kCodingMuLaw) : extra.byte_16;
  frame->device_channel = extra.byte_20;
  frame->width = header.kind == kmx::kSound ? 0 : header.value_32;
  frame->height = header.kind == kmx::kSound ? 0 : header.value_34;
  frame->time_stamp = header.value_128;
  frame->time = IsValidSystemTime(extra.frame_time) != 0 && extra.frame_time.wYear != 0 ? extra.frame_time
                                                                                         : SYSTEMTIME{};
  return true;
}

}  // namespace
}  // namespace dvr::capturist

using dvr::capturist::FindSlot;
using dvr::capturist::State;

extern "C" {

// A result of 1 means that the slot number is valid and the connection data was passed to its
// recorder; it says nothing about a recording being active.
DVR_EXPORT int Initial(int slot, const char* address, const char* name, int /*flag*/) {
  // Each export catches everything, because a C++ exception must not leave through a C interface.
  try {
    dvr::capturist::SlotRecorder* recorder = FindSlot(slot);
    if (recorder == nullptr) return 0;
    recorder->SetConnection(address, name);
    return 1;
  } catch (...) {
    return 0;
  }
}

// The frame length comes from the header record alone, so data must hold at least that many bytes.
// A bad slot, a null pointer or a refused header gives 0 before the recorder sees the frame.
DVR_EXPORT int Get_BitsImage_Handle(int slot, const void* data, const void* header, const void* extra) {
  try {
    dvr::capturist::SlotRecorder* recorder = FindSlot(slot);
    if (recorder == nullptr || data == nullptr || header == nullptr || extra == nullptr) return 0;
    dvr::kmx::FrameInfo frame;
    if (!dvr::capturist::FrameFromRecords(header, extra, &frame)) return 0;
    return recorder->Take(frame, static_cast<const unsigned char*>(data)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

DVR_EXPORT int IsRecording(int slot) {
  try {
    const dvr::capturist::SlotRecorder* recorder = FindSlot(slot);
    return recorder != nullptr && recorder->IsRecording() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

DVR_EXPORT int UpdateTitle(int slot, const char* title) {
  try {
    dvr::capturist::SlotRecorder* recorder = FindSlot(slot);
    if (recorder == nullptr) return 0;
    recorder->SetTitle(title);
    return 1;
  } catch (...) {
    return 0;
  }
}

// The playback library asks by its channel number; the reference host plays
// slot n's recordings on channel n, so the channel names the slot.
DVR_EXPORT int GetFileName(int channel, char* buffer) {
  try {
    const dvr::capturist::SlotRecorder* recorder = FindSlot(channel);
    std::string path;
    // The tests run from left to right, so CurrentFile is asked only with a valid slot and buffer.
    // On 0 the buffer is left as it was.
    if (recorder == nullptr || buffer == nullptr || !recorder->CurrentFile(&path)) return 0;
    // The caller's buffer must have CAPTURIST_FILE_NAME_BUFFER bytes, since its real size is not
    // passed in.
    dvr::CopyText(buffer, CAPTURIST_FILE_NAME_BUFFER, path.c_str());
    return 1;
  } catch (...) {
    return 0;
  }
}

DVR_EXPORT int CapturistSetup(const CapturistSettings* settings) {
  try {
    if (settings == nullptr || settings->folder == nullptr) return 0;
    // A path of 200 characters passes and one of 201 is refused. The length is tested first, so an
    // overlong path never reaches stat.
    if (std::strlen(settings->folder) > CAPTURIST_FOLDER_LIMIT || !dvr::capturist::IsFolder(settings->folder)) {
      return 0;
    }
    // Filled in a local object so that the lock is held only for the final copy, and a refused
    // call leaves the earlier settings in force.
    dvr::capturist::FilePolicy policy;
    policy.folder = settings->folder;
    policy.add_record = dvr::capturist::FindAddRecord(settings->keepbook_module);
    // Example: 0 becomes 256 MiB, 2 GiB is cut to 1 GiB, and 100 MiB is kept.
    policy.file_bytes = settings->file_bytes == 0 ? CAPTURIST_DEFAULT_FILE_BYTES
                        : settings->file_bytes > CAPTURIST_MAX_FILE_BYTES ? CAPTURIST_MAX_FILE_BYTES
                                                                          : settings->file_bytes;
    // Only 0 is replaced; the seconds have no upper limit.
    policy.file_seconds = settings->file_seconds == 0 ? CAPTURIST_DEFAULT_FILE_SECONDS : settings->file_seconds;
    auto& state = State();
    std::lock_guard lock(state.settings_mutex);
    state.policy = policy;
    state.set_up = true;
    return 1;
  } catch (...) {
    return 0;
  }
}

DVR_EXPORT int CapturistStartRecording(int slot, int record_event) {
  try {
    dvr::capturist::SlotRecorder* recorder = FindSlot(slot);
    if (recorder == nullptr || record_event < 1 || record_event > 3) return 0;
    auto& state = State();
    dvr::capturist::FilePolicy policy;
    {
      // The policy is copied under the lock and the lock is dropped before Start, so a slow start
      // cannot block other callers that need the settings.
      std::lock_guard lock(state.settings_mutex);
      if (!state.set_up) return 0;
      policy = state.policy;
    }
    recorder->Start(policy, record_event);
    return 1;
  } catch (...) {
    return 0;
  }
}

DVR_EXPORT int CapturistStopRecording(int slot) {
  try {
    dvr::capturist::SlotRecorder* recorder = FindSlot(slot);
    return recorder != nullptr && recorder->Stop() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

DVR_EXPORT void CapturistStopAll(void) {
  try {
    // Slots that are not recording are visited too; their result is ignored.
    for (auto& recorder : State().slots) recorder.Stop();
  } catch (...) {
  }
}

}  // extern "C"
