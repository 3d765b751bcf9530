#include "tests/support/test_capturist_client.h"

#include <stdexcept>

namespace dvr::test {

std::string TestCapturistPath() { return DVR_TEST_CAPTURIST_PATH; }

TestCapturistClient::TestCapturistClient() : module_(TestCapturistPath()) {
  if (!loaded()) throw std::runtime_error("cannot load " + TestCapturistPath() + ": " + module_.error());
  module_.Require(&reset_, "TestCapturist_Reset");
  module_.Require(&initial_count_, "TestCapturist_InitialCount");
  module_.Require(&initial_at_, "TestCapturist_InitialAt");
  module_.Require(&update_title_count_, "TestCapturist_UpdateTitleCount");
  module_.Require(&update_title_at_, "TestCapturist_UpdateTitleAt");
  module_.Require(&set_update_title_hook_, "TestCapturist_SetUpdateTitleHook");
  module_.Require(&bits_count_, "TestCapturist_BitsCount");
  module_.Require(&last_bits_, "TestCapturist_LastBits");
  module_.Require(&set_recording_, "TestCapturist_SetRecording");
  module_.Require(&is_recording_count_, "TestCapturist_IsRecordingCount");
  module_.Require(&set_file_name_, "TestCapturist_SetFileName");
  module_.Require(&get_file_name_count_, "TestCapturist_GetFileNameCount");
  Reset();
}

void TestCapturistClient::Reset() const { reset_(); }
int TestCapturistClient::InitialCount() const { return initial_count_(); }

TestCapturistCall TestCapturistClient::InitialAt(int index) const {
  TestCapturistCall call{};
  // The return value decides, not the slot: an untouched call is all zeros and would look like a
  // real call for slot 0.
  if (initial_at_(index, &call) == 0) call.slot = -1;
  return call;
}

int TestCapturistClient::UpdateTitleCount() const { return update_title_count_(); }

TestCapturistCall TestCapturistClient::UpdateTitleAt(int index) const {
  TestCapturistCall call{};
  if (update_title_at_(index, &call) == 0) call.slot = -1;
  return call;
}

void TestCapturistClient::SetUpdateTitleHook(TestCapturistUpdateTitleHook hook, void* context) const {
  set_update_title_hook_(hook, context);
}

int TestCapturistClient::BitsCount(int slot) const { return bits_count_(slot); }

TestCapturistBits TestCapturistClient::LastBits(int slot) const {
  TestCapturistBits bits{};
  // As with the calls, -1 sets an absent frame apart from one handed over for slot 0.
  if (last_bits_(slot, &bits) == 0) bits.slot = -1;
  return bits;
}

void TestCapturistClient::SetRecording(int slot, int value) const { set_recording_(slot, value); }
int TestCapturistClient::IsRecordingCount() const { return is_recording_count_(); }
void TestCapturistClient::SetFileName(int channel, const char* name) const { set_file_name_(channel, name); }
int TestCapturistClient::GetFileNameCount() const { return get_file_name_count_(); }

}  // namespace dvr::test
