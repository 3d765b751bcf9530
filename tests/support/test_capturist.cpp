// The test companion library (libCapturist.so). It stands for the recording
// library a host ships: it records every call it receives so that tests can
// see what the live and playback libraries hand it.
#include "tests/support/test_capturist.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// One more than the highest slot, so that slot itself is a valid index: with a maximum of 32 there
// are 33 entries, 0 to 32.
constexpr int kTrackedSlots = TEST_CAPTURIST_MAX_SLOT + 1;

struct CapturistState {
  std::mutex mutex;
  std::vector<TestCapturistCall> initial_calls;
  std::vector<TestCapturistCall> update_title_calls;
  std::array<int, kTrackedSlots> bits_counts{};
  int bits_total = 0;
  std::array<std::optional<TestCapturistBits>, kTrackedSlots> last_bits{};
  std::optional<TestCapturistBits> last_bits_any;
  std::array<int, kTrackedSlots> recording{};
  int is_recording_count = 0;
  std::array<std::optional<std::string>, kTrackedSlots> file_names{};
  int get_file_name_count = 0;
  TestCapturistUpdateTitleHook update_title_hook = nullptr;
  void* update_title_context = nullptr;
};

// The state is built on first use, which C++ makes thread-safe, and is then shared by the
// companion functions and the inspection functions.
CapturistState& State() {
  static CapturistState state;
  return state;
}

// Must hold before a slot is used as an array index; it refuses negative numbers as well as those
// past the end.
bool Tracked(int slot) { return slot >= 0 && slot < kTrackedSlots; }

// Cuts the text to fit and terminates it: a field of 256 bytes keeps at most 255 characters.
void CopyBounded(char* destination, std::size_t capacity, const char* source) {
  std::snprintf(destination, capacity, "%s", source);
}

// Only a null first text is flagged. A null second text is stored as an empty one and cannot be
// told apart from it later.
TestCapturistCall MakeCall(int slot, int flag, const char* first, const char* second) {
  TestCapturistCall call{};
  call.slot = slot;
  call.flag = flag;
  call.text_was_null = first == nullptr ? 1 : 0;
  CopyBounded(call.address, sizeof call.address, first == nullptr ? "" : first);
  CopyBounded(call.name, sizeof call.name, second == nullptr ? "" : second);
  return call;
}

// Callers hold the state's mutex, since calls refers to a vector inside it. With two recorded
// calls, index 1 copies the second, while index 2 returns 0 and leaves *call untouched.
int CopyAt(const std::vector<TestCapturistCall>& calls, int index, TestCapturistCall* call) {
  if (index < 0 || static_cast<std::size_t>(index) >= calls.size() || call == nullptr) return 0;
  *call = calls[static_cast<std::size_t>(index)];
  return 1;
}

}  // namespace

extern "C" {

// Calls are kept in order of arrival, for any slot number, tracked or not.
DVR_EXPORT int Initial(int slot, const char* address, const char* name, int flag) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  state.initial_calls.push_back(MakeCall(slot, flag, address, name));
  return 1;
}

// The data address is kept but never read through. The header and extra records are copied, so a
// non-null pointer must offer at least 32 and 42 readable bytes respectively; a null one leaves
// zeros.
DVR_EXPORT int Get_BitsImage_Handle(int slot, const void* data, const void* header, const void* extra) {
  TestCapturistBits bits{};
  bits.slot = slot;
  bits.data = data;
  if (header != nullptr) std::memcpy(bits.header, header, sizeof bits.header);
  if (extra != nullptr) std::memcpy(bits.extra, extra, sizeof bits.extra);
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  ++state.bits_total;
  state.last_bits_any = bits;
  // A call for slot 40 raises the total and becomes the last frame of any slot, but leaves no
  // per-slot trace.
  if (Tracked(slot)) {
    ++state.bits_counts[static_cast<std::size_t>(slot)];
    state.last_bits[static_cast<std::size_t>(slot)] = bits;
  }
  return 1;
}

DVR_EXPORT int IsRecording(int slot) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  ++state.is_recording_count;
  return Tracked(slot) ? state.recording[static_cast<std::size_t>(slot)] : 0;
}

DVR_EXPORT int UpdateTitle(int slot, const char* title) {
  CapturistState& state = State();
  TestCapturistUpdateTitleHook hook = nullptr;
  void* context = nullptr;
  {
    std::lock_guard lock(state.mutex);
    hook = state.update_title_hook;
    context = state.update_title_context;
  }
  if (hook != nullptr) hook(slot, context);
  std::lock_guard lock(state.mutex);
  state.update_title_calls.push_back(MakeCall(slot, 0, title, nullptr));
  return 1;
}

DVR_EXPORT int GetFileName(int channel, char* buffer) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  // Counted before the checks, so calls that are answered with 0 count too.
  ++state.get_file_name_count;
  if (!Tracked(channel) || buffer == nullptr) return 0;
  const std::optional<std::string>& name = state.file_names[static_cast<std::size_t>(channel)];
  if (!name) return 0;
  // The caller's buffer must hold CAPTURIST_FILE_NAME_BUFFER bytes; a longer name is cut to fit.
  CopyBounded(buffer, CAPTURIST_FILE_NAME_BUFFER, name->c_str());
  return 1;
}

DVR_EXPORT void TestCapturist_Reset(void) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  state.initial_calls.clear();
  state.update_title_calls.clear();
  state.bits_counts.fill(0);
  state.bits_total = 0;
  state.last_bits.fill(std::nullopt);
  state.last_bits_any.reset();
  state.recording.fill(0);
  state.is_recording_count = 0;
  state.file_names.fill(std::nullopt);
  state.get_file_name_count = 0;
  state.update_title_hook = nullptr;
  state.update_title_context = nullptr;
}

DVR_EXPORT void TestCapturist_SetUpdateTitleHook(TestCapturistUpdateTitleHook hook, void* context) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  state.update_title_hook = hook;
  state.update_title_context = context;
}

DVR_EXPORT int TestCapturist_InitialCount(void) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  return static_cast<int>(state.initial_calls.size());
}

DVR_EXPORT int TestCapturist_InitialAt(int index, TestCapturistCall* call) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  return CopyAt(state.initial_calls, index, call);
}

DVR_EXPORT int TestCapturist_UpdateTitleCount(void) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  return static_cast<int>(state.update_title_calls.size());
}

DVR_EXPORT int TestCapturist_UpdateTitleAt(int index, TestCapturistCall* call) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  return CopyAt(state.update_title_calls, index, call);
}

DVR_EXPORT int TestCapturist_BitsCount(int slot) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  // Slot 0 asks for the total, which includes calls for untracked slots, so it can exceed the sum
  // of the per-slot counts.
  if (slot == 0) return state.bits_total;
  return Tracked(slot) ? state.bits_counts[static_cast<std::size_t>(slot)] : 0;
}

DVR_EXPORT int TestCapturist_LastBits(int slot, TestCapturistBits* bits) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  if (bits == nullptr || !Tracked(slot)) return 0;
  // For slot 0 the answer is the latest frame overall, and the slot field in the copy tells which
  // slot it came from.
  const std::optional<TestCapturistBits>& last =
      slot == 0 ? state.last_bits_any : state.last_bits[static_cast<std::size_t>(slot)];
  if (!last) return 0;
  *bits = *last;
  return 1;
}

DVR_EXPORT void TestCapturist_SetRecording(int slot, int value) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  // A later call for one slot overrides this: setting slot 0 to 1 and then slot 3 to 0 leaves
  // every tracked slot but 3 answering 1.
  if (slot == 0) {
    state.recording.fill(value);
    return;
  }
  if (Tracked(slot)) state.recording[static_cast<std::size_t>(slot)] = value;
}

DVR_EXPORT int TestCapturist_IsRecordingCount(void) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  return state.is_recording_count;
}

DVR_EXPORT void TestCapturist_SetFileName(int channel, const char* name) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  if (!Tracked(channel)) return;
  std::optional<std::string>& entry = state.file_names[static_cast<std::size_t>(channel)];
  if (name == nullptr) {
    entry.reset();
    return;
  }
  // The name is copied, so the caller's string need not outlive the call.
  entry = std::string(name);
}

DVR_EXPORT int TestCapturist_GetFileNameCount(void) {
  CapturistState& state = State();
  std::lock_guard lock(state.mutex);
  return state.get_file_name_count;
}

}  // extern "C"
