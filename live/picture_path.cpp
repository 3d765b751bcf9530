#include "live/picture_path.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "common/debug_trace.h"
#include "common/text.h"
#include "dvr_records.h"
#include "live/connection_table.h"
#include "live/device_codes.h"
#include "live/host_messages.h"
#include "live/live_connection.h"
#include "live/live_state.h"
#include "live/motion_copy.h"
#include "live/overlay_text.h"
#include "platform/host_window.h"

namespace dvr::live {

namespace {

constexpr int32_t kLivePictureSource = 1;

// What the picture path needs of the connection's ConnectBlock.
struct BlockFacts {
  uint16_t device_type;
  uint8_t picture_option;
};

// Writes the picture size into the connection's ConnectBlock and reads
// what the picture path needs of it.
BlockFacts RecordPictureSize(LiveConnection& connection, const LiveFrame& frame) {
  // The two facts are copied out under the lock, so later steps use them without taking
  // block_mutex again.
  std::lock_guard lock(connection.block_mutex);
  ConnectBlock& block = connection.connect_block;
  block.picture_width = static_cast<uint16_t>(frame.width);
  block.picture_height = static_cast<uint16_t>(frame.height);
  return {block.device_type, block.picture_option};
}

void HandTestFrame(const DvrFrameCallbackPair& callback, unsigned slot, const LiveFrame& frame) {
  TestFrame test_frame{};
  test_frame.slot = static_cast<uint8_t>(slot);
  test_frame.pixels = frame.pixels;
  test_frame.width = frame.width;
  test_frame.height = frame.height;
  test_frame.time_stamp = frame.time_stamp;
  DebugTrace("KMX_GetRawImage Func. Time Stamp=%d\n", frame.time_stamp);
  // TakePicture calls this without testing the callback, so the null test has to be here; the
  // trace is written either way.
  if (callback.function != nullptr) callback.function(callback.user, &test_frame);
}

// The caller must have checked that callback.function is not null and must hold the motion lock,
// because the title position and overlay settings read here are changed under it.
void HandFrameRecord(const LiveState& state, LiveConnection& connection, const DvrFrameCallbackPair& callback,
                     unsigned slot, const LiveFrame& frame, const BlockFacts& block) {
  FrameRecord record{};
  record.source = kLivePictureSource;
  record.name = connection.name;
  record.pixels = frame.pixels;
  record.width = frame.width;
  record.height = frame.height;
  record.one = 1;
  record.picture_option = block.picture_option;
  // A state without an is_recording function reports 0.
  record.recording = state.is_recording != nullptr ? state.is_recording(static_cast<int>(slot)) : 0;
  record.frame_byte_105 = frame.byte_105;
  record.first_text_flag = frame.first_text_flag;
  if (frame.first_text_flag != 0) CopyText(record.first_text, sizeof record.first_text, frame.first_text);
  record.title_position = connection.login_params.title_position;
  if (block.device_type == kTitleOverlayRecorder) {
    WriteRecorderOverlay(connection.title_overlay.get(), frame, record);
  } else {
    WriteCameraOverlay(state, connection, slot, frame, record);
  }
  record.frame_byte_108 = frame.byte_108;
  record.frame_byte_112 = frame.byte_112;
  callback.function(callback.user, &record);
}

void UpdatePictureStatus(LiveConnection& connection, const LiveFrame& frame) {
  PictureStatus& status = connection.picture_status;
  std::memcpy(status.name, connection.name, sizeof status.name);
  status.value_20 = frame.value_20;
  status.value_16 = frame.value_16;
  status.value_12 = frame.value_12;
  status.time_flag = frame.time_flag;
  status.picture_time = frame.picture_time;
  status.byte_118 = frame.byte_118;
  status.width = static_cast<uint16_t>(frame.width);
  status.height = static_cast<uint16_t>(frame.height);
  status.byte_105 = frame.byte_105;
  status.byte_108 = frame.byte_108;
}

void PostPictureStatus(LiveState& state, LiveConnection& connection, unsigned slot) {
  // Pictures of other slots return before the stopwatch, which is shared through the LiveState, so
  // they cannot delay the status slot's message.
  if (!HasHostWindow(state) || state.status_slot.load() != slot) return;
  if (state.picture_status_stopwatch.Seconds() < kStatusIntervalSeconds) return;
  PostToHost(state, kMessageStatus, kStatusPicture, reinterpret_cast<intptr_t>(&connection.picture_status));
  // Restarted only after a post, so the interval runs from one message to the next.
  state.picture_status_stopwatch.Restart();
}

}  // namespace

void TakePicture(unsigned slot, const LiveFrame* frame) {
  if (frame == nullptr) return;
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  if (connection == nullptr || connection->running.load() == 0) return;
  LiveState& state = *connection->state;
  connection->picture_width.store(frame->width);
  connection->picture_height.store(frame->height);
  connection->stall_reported.store(0);
  if (frame->width <= 0 || frame->height <= 0 || connection->displayed.load() == 0) return;

  std::lock_guard motion(connection->motion_lock);
  if (connection->removed) return;
  const BlockFacts block = RecordPictureSize(*connection, *frame);
  const DvrFrameCallbackPair callback = connection->ImageCallback();
  if (state.test_mode.load() != 0) {
    HandTestFrame(callback, slot, *frame);
    return;
  }
  if (callback.function != nullptr) HandFrameRecord(state, *connection, callback, slot, *frame, block);
  UpdatePictureStatus(*connection, *frame);
  PostPictureStatus(state, *connection, slot);
  if (!connection->motion_copy_on || connection->motion_buffer == nullptr) return;
  MakeMotionCopy(state.engine, block.device_type, block.picture_option, *frame, connection->motion_buffer);
  platform::SetHostEvent(connection->motion_event);
}

}  // namespace dvr::live
