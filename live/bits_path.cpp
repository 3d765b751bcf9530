#include "live/bits_path.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "common/text.h"
#include "devconfig/time_sync.h"
#include "live/connection_table.h"
#include "live/host_messages.h"
#include "live/live_connection.h"
#include "live/live_state.h"
#include "live/picture_path.h"

namespace dvr::live {

namespace {

void UpdateStreamStatus(LiveConnection& connection, const LiveBits& bits) {
  StreamStatus& status = connection.stream_status;
  CopyText(status.name, sizeof status.name, connection.name);
  status.byte_8 = bits.byte_8;
  status.byte_10 = bits.byte_10;
  status.byte_30 = bits.byte_30;
  // Clears the whole field first, so a short text leaves no tail of a longer one from an earlier
  // frame.
  std::memset(status.text, 0, sizeof status.text);
  CopyText(status.text, sizeof status.text, bits.text);
}

void PostStreamStatus(LiveState& state, LiveConnection& connection, unsigned slot) {
  // A status slot of 0 switches the posts off, because a connection's slot is at least 1 and so
  // never equals it.
  if (!HasHostWindow(state) || state.status_slot.load() != slot) return;
  if (state.stream_status_stopwatch.Seconds() < kStatusIntervalSeconds) return;
  PostToHost(state, kMessageStatus, kStatusStream, reinterpret_cast<intptr_t>(&connection.stream_status));
  // Restarted only after a post, so the interval runs from the last message. The stopwatch belongs
  // to the library state, so changing the status slot does not start a new interval.
  state.stream_status_stopwatch.Restart();
}

BitsHeader MakeHeader(const LiveBits& bits) {
  BitsHeader header{};
  header.value_4 = bits.value_4;
  header.value_32 = bits.value_32;
  header.value_34 = bits.value_34;
  header.value_128 = bits.value_128;
  header.byte_11 = bits.byte_11;
  header.byte_10 = bits.byte_10;
  header.kind = bits.kind;
  header.byte_12 = bits.byte_12;
  header.value_132 = bits.value_132;
  return header;
}

BitsExtra MakeExtra(const LiveBits& bits) {
  BitsExtra extra{};
  // The size comes from the destination field, so the source array must hold at least that many
  // bytes.
  std::memcpy(&extra.value_86, bits.value_86, sizeof extra.value_86);
  extra.byte_30 = bits.byte_30;
  std::memcpy(extra.value_96, bits.value_96, sizeof extra.value_96);
  return extra;
}

}  // namespace

void TakeBits(unsigned slot, const LiveBits* bits) {
  if (bits == nullptr || bits->data == nullptr) return;
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  if (connection == nullptr || connection->running.load() == 0) return;
  LiveState& state = *connection->state;
  if (state.test_mode.load() != 0 || connection->disconnected.load() != 0) return;

  {
    std::lock_guard lock(connection->stream_status_mutex);
    UpdateStreamStatus(*connection, *bits);
    PostStreamStatus(state, *connection, slot);
  }
  const BitsHeader header = MakeHeader(*bits);
  BitsExtra extra = MakeExtra(*bits);

  if (CarriesNoBytes(bits->kind)) {
    if (connection->first_frame.load() != 0) return;
    extra.byte_20 = connection->remembered_byte_20.load();
    extra.byte_16 = connection->remembered_byte_16.load();
  } else {
    connection->remembered_byte_20.store(bits->byte_20);
    connection->remembered_byte_16.store(bits->byte_16);
    extra.byte_20 = bits->byte_20;
    extra.byte_16 = bits->byte_16;
  }

  if (bits->time_flag != 0) {
    extra.frame_time = bits->frame_time;
  } else if (connection->time_sync_done.exchange(1) == 0) {
    // A device whose frames carry no time gets its clock set from this
    // computer, by whoever first turns the flag on.
    devconfig::SyncDeviceTime(static_cast<uint8_t>(slot));
  }

  if (state.get_bits_image_handle != nullptr) {
    state.get_bits_image_handle(static_cast<int>(slot), bits->data, &header, &extra);
  }
  connection->first_frame.store(0);
}

}  // namespace dvr::live
