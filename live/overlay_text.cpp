/*
 * Fills the two overlay texts of a FrameRecord for one picture. A recorder gets the formatted
 * picture time and its channel titles; other devices get the camera title joined with the frame's
 * second text, and the channel number. Titles are built through FieldWriter, which cuts at the
 * field's capacity. The camera path also keeps channel_number_seen in the connection, so the host
 * is told when a number appears and not again for each picture.
 */
#include "live/overlay_text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "common/date_time.h"
#include "live/host_messages.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr uint8_t kViewAllTitles = 1;
// Views 2..5 show the title of channel view - 1 alone.
constexpr uint8_t kFirstSingleTitleView = 2;
constexpr const char* kChannelNumberFormat = "CH%d";

// Appends to a fixed text field: never past capacity - 1 characters, always
// terminated. The field starts empty.
class FieldWriter {
 public:
  // The capacity must be at least 1, since the terminator is written at once and Room sets one
  // byte aside for it.
  FieldWriter(char* field, std::size_t capacity) : field_(field), capacity_(capacity) { field_[0] = '\0'; }

  // Appends the text of a source field of source_capacity bytes, which need
  // not be terminated.
  void Append(const char* source, std::size_t source_capacity) {
    // Text that does not fit is cut: with a capacity of 16 and 10 characters written, Room is 5,
    // so a source of 8 adds its first 5.
    const std::size_t length = std::min(strnlen(source, source_capacity), Room());
    std::memcpy(field_ + length_, source, length);
    length_ += length;
    field_[length_] = '\0';
  }
  void Append(char character) {
    if (Room() == 0) return;
    field_[length_++] = character;
    field_[length_] = '\0';
  }
  bool Empty() const { return length_ == 0; }

 private:
  std::size_t Room() const { return capacity_ - 1 - length_; }
  char* field_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

void WriteRecorderTitles(TitleOverlay& overlay, FrameRecord& record) {
  // Constructing the writer empties the field, so the return below leaves no old text when titles
  // are switched off.
  FieldWriter text(record.overlay_text_2, sizeof record.overlay_text_2);
  if (overlay.title_switch == 0) return;
  // One load serves both tests below, so they agree even if the view is changed meanwhile.
  const uint8_t view = std::atomic_ref(overlay.view).load();
  if (view == kViewAllTitles) {
    for (const auto& title : overlay.titles) {
      text.Append(title, sizeof title);
      // An empty title still adds its carriage return, so the titles after it keep their lines.
      text.Append(kCarriageReturn);
    }
    return;
  }
  // View 3 gives index 1, the second title. Views 0 and 1 wrap to a huge index, and the lower
  // bound test below also keeps them out.
  const unsigned channel_index = static_cast<unsigned>(view) - kFirstSingleTitleView;
  if (view >= kFirstSingleTitleView && channel_index < LIVE_OVERLAY_TITLES) {
    text.Append(overlay.titles[channel_index], sizeof overlay.titles[channel_index]);
  }
}

}  // namespace

void WriteRecorderOverlay(TitleOverlay* overlay, const LiveFrame& frame, FrameRecord& record) {
  record.overlay_text_1[0] = '\0';
  if (frame.time_flag != 0) {
    const int32_t date_format = overlay != nullptr ? overlay->date_format : LIVE_DATE_YEAR_MONTH_DAY;
    FormatDateTime(DateTimeFromSystemTime(frame.picture_time), record.overlay_text_1, kOverlayDateCapacity,
                   kOverlayDateFormats[DateFormatIndex(date_format)]);
  }
  if (overlay == nullptr) {
    record.overlay_text_2[0] = '\0';
    return;
  }
  WriteRecorderTitles(*overlay, record);
}

void WriteCameraOverlay(const LiveState& state, LiveConnection& connection, unsigned slot,
                        const LiveFrame& frame, FrameRecord& record) {
  FieldWriter first(record.overlay_text_1, sizeof record.overlay_text_1);
  const LoginParams& params = connection.login_params;
  if (params.title_switch != 0) first.Append(params.camera_title, sizeof params.camera_title);
  if (frame.second_text_flag != 0) {
    if (!first.Empty()) first.Append(kCarriageReturn);
    first.Append(frame.second_text, sizeof frame.second_text);
  }

  if (frame.channel_number <= 0) {
    connection.channel_number_seen.store(0);
    record.overlay_text_2[0] = '\0';
    return;
  }
  std::snprintf(record.overlay_text_2, sizeof record.overlay_text_2, kChannelNumberFormat, frame.channel_number);
  // exchange returns the earlier value, so only the first picture of a run posts: channel numbers
  // 0, 2, 2, 0, 2 give two messages.
  if (connection.channel_number_seen.exchange(1) == 0) {
    PostToHost(state, kMessageStatus, kStatusChannelNumber, static_cast<intptr_t>(slot));
  }
}

}  // namespace dvr::live
