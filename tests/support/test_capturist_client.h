// Loads the test companion library (libCapturist.so of this build) and gives
// its module handle, for LiveDllInitial, and typed access to its inspection
// functions. Constructing a client resets the library's records.
#pragma once

#include <string>

#include "tests/support/loaded_module.h"
#include "tests/support/test_capturist.h"

namespace dvr::test {

// The absolute path of the test companion library of this build.
std::string TestCapturistPath();

class TestCapturistClient {
 public:
  TestCapturistClient();

  bool loaded() const { return module_.handle() != nullptr; }
  void* handle() const { return module_.handle(); }
  const LoadedModule& module() const { return module_; }

  void Reset() const;
  int InitialCount() const;
  // The index-th Initial call; slot -1 when there is none.
  TestCapturistCall InitialAt(int index) const;
  int UpdateTitleCount() const;
  TestCapturistCall UpdateTitleAt(int index) const;
  // hook(slot, context) runs at the start of every UpdateTitle call, on the
  // calling thread; nullptr removes it.
  void SetUpdateTitleHook(TestCapturistUpdateTitleHook hook, void* context) const;
  // slot 0: every slot.
  int BitsCount(int slot) const;
  // The last frame handed over for slot (0 = any); slot -1 when none.
  TestCapturistBits LastBits(int slot) const;
  void SetRecording(int slot, int value) const;
  int IsRecordingCount() const;
  // nullptr: GetFileName(channel) answers 0.
  void SetFileName(int channel, const char* name) const;
  int GetFileNameCount() const;

 private:
  LoadedModule module_;
  decltype(&TestCapturist_Reset) reset_ = nullptr;
  decltype(&TestCapturist_InitialCount) initial_count_ = nullptr;
  decltype(&TestCapturist_InitialAt) initial_at_ = nullptr;
  decltype(&TestCapturist_UpdateTitleCount) update_title_count_ = nullptr;
  decltype(&TestCapturist_UpdateTitleAt) update_title_at_ = nullptr;
  decltype(&TestCapturist_SetUpdateTitleHook) set_update_title_hook_ = nullptr;
  decltype(&TestCapturist_BitsCount) bits_count_ = nullptr;
  decltype(&TestCapturist_LastBits) last_bits_ = nullptr;
  decltype(&TestCapturist_SetRecording) set_recording_ = nullptr;
  decltype(&TestCapturist_IsRecordingCount) is_recording_count_ = nullptr;
  decltype(&TestCapturist_SetFileName) set_file_name_ = nullptr;
  decltype(&TestCapturist_GetFileNameCount) get_file_name_count_ = nullptr;
};

}  // namespace dvr::test
