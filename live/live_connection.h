// One live connection (slot 1..16). Created by Login, taken out of the
// connection table by Logout and freed when the last holder lets go: the
// table, an engine callback in progress and the relogin worker each hold a
// std::shared_ptr for as long as they work on it.
//
// Which lock guards what:
//  - params_mutex: the fields of login_params that change after login
//    (address, port and the option bytes), for readers on other threads;
//  - block_mutex: connect_block, never held across a call out of the library;
//  - callback_mutex: the two callback pairs; never held across a call out
//    of the library, so StartRun swaps a pair without waiting for a picture
//    in progress. The picture path copies the image callback once per
//    picture and calls that copy;
//  - stream_status_mutex: stream_status, which the compressed-frame path of
//    every engine thread of the connection (pictures and sound) writes;
//  - motion_lock: the motion-copy settings; held by the picture path for the
//    whole hand-over of a picture to the host, by SetMotionSettingSwitch and
//    by Logout to wait for a picture in progress. Recursive, so that the
//    host's image callback may call those exports for its own connection
//    without deadlocking. The picture path reads the overlay settings (the
//    TitleOverlay, and the title switch, position and camera title of
//    login_params) under it, so code that changes them after login holds it.
// The name and the extra records are set before the connection is
// published in the connection table; every other shared field is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/stopwatch.h"
#include "dvr_records.h"
#include "dvr_types.h"
#include "live_records.h"

namespace dvr::live {

struct LiveState;

// The connection's name, with its slot number.
inline constexpr const char* kConnectionNameFormat = "Live%d";

struct LiveConnection {
  explicit LiveConnection(std::shared_ptr<LiveState> owner);

  // Copies the device address, NUL-terminated, into address (any thread).
  void CopyAddress(char (&address)[DVR_ADDRESS_FIELD]) const;

  // The library state this connection belongs to; kept alive by it.
  const std::shared_ptr<LiveState> state;

  LoginParams login_params{};
  mutable std::mutex params_mutex;

  ConnectBlock connect_block{};  // as the engine left it after the last successful connect
  mutable std::mutex block_mutex;

  std::atomic<int32_t> picture_width{0};
  std::atomic<int32_t> picture_height{0};

  // Copies of the pairs, under callback_mutex.
  DvrFrameCallbackPair ImageCallback() const;
  void SetCallbacks(const DvrFrameCallbackPair* image, const DvrFrameCallbackPair* second);

  mutable std::mutex callback_mutex;
  DvrFrameCallbackPair image_callback{};   // callback_mutex
  DvrFrameCallbackPair second_callback{};  // callback_mutex; kept, never called

  std::recursive_mutex motion_lock;
  bool motion_copy_on = false;             // motion_lock
  void* motion_buffer = nullptr;           // motion_lock
  HostEvent* motion_event = nullptr;       // motion_lock
  bool removed = false;                    // motion_lock; set by Logout, ends every later picture

  std::mutex stream_status_mutex;
  StreamStatus stream_status{};    // stream_status_mutex; written by the compressed-frame path
  PictureStatus picture_status{};  // written by the picture path (motion_lock)

  std::atomic<int32_t> logged_in{0};
  std::atomic<int32_t> disconnected{0};
  std::atomic<int32_t> running{0};
  std::atomic<uint8_t> displayed{1};
  std::atomic<int32_t> sound_flag{0};
  char name[LIVE_CONNECTION_NAME_FIELD] = {};  // set at the first login, before frames flow

  // Relogin state. The stopwatch belongs to the relogin worker alone.
  std::atomic<int32_t> relogin_passes{0};
  std::atomic<int32_t> fast_retry{0};
  std::atomic<int32_t> slow_retry{0};
  Stopwatch relogin_stopwatch = 0;

  std::atomic<int32_t> stall_reported{0};
  std::atomic<int32_t> first_frame{0};
  std::atomic<uint8_t> remembered_byte_20{0};
  std::atomic<uint8_t> remembered_byte_16{0};

  std::atomic<int32_t> pending_display_command{0};
  std::atomic<uint8_t> display_mode{0};
  std::atomic<int32_t> time_sync_done{0};

  // The extra record: a TitleOverlay for type 31, a ServerExtra for type 23.
  // Created at the first login; their fields that change later are accessed
  // through std::atomic_ref.
  std::unique_ptr<TitleOverlay> title_overlay;
  std::unique_ptr<ServerExtra> server_extra;

  std::atomic<int32_t> channel_number_seen{0};
};

}  // namespace dvr::live
