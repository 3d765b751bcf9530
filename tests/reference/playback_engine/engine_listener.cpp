/*
 * Records what the engine hands to its three registered entry points, so that a test on another
 * thread can wait for it and inspect it. The plain entry functions forward to the single listener,
 * whose data sits in one mutex-guarded state. A picture or event is stored first, then waiters are
 * woken, and only then may the engine's calling thread be held at a gate. Because of that order a
 * test can see the very item the engine is being held on. Counts run from the last Reset.
 */
#include "tests/reference/playback_engine/engine_listener.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "live_records.h"
#include "reference/capturist/kmx_format.h"
#include "reference/playback_engine/engine_records.h"
#include "tests/reference/recording_support/recording_support.h"

namespace dvr::test {
namespace {

struct ListenerState {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SeenPicture> pictures;
  std::vector<SeenEvent> events;
  int audio_blocks = 0;
  int audio_bytes = 0;
  int first_sample = 0;
  Gate* gate = nullptr;
  int pass = 0;
  int taken = 0;
  Gate* event_gate = nullptr;
  int event_pass = 0;
  std::string event_text;    // held from the first event with this text on (empty: by count)
  bool event_seen = false;   // that event has come
  std::function<void()> hook;
};

ListenerState& State() {
  static ListenerState state;
  return state;
}

// The engine passes the record's address in a long, so this relies on a long being as wide as a
// pointer.
int TakePictureEntry(unsigned char channel, long frame, long) {
  EngineListener::Get().TakePicture(channel, reinterpret_cast<const void*>(frame));
  return 0;
}

int TakeAudioEntry(unsigned char, long audio, long) {
  EngineListener::Get().TakeAudio(reinterpret_cast<const void*>(audio));
  return 0;
}

int TakeEventEntry(long source, long code, long data, long) {
  EngineListener::Get().TakeEvent(source, code, data);
  return 0;
}

}  // namespace

EngineListener& EngineListener::Get() {
  static EngineListener listener;
  return listener;
}

const PlaybackEntryPoints& EngineListener::EntryPoints() {
  static const PlaybackEntryPoints table = {TakeAudioEntry, TakePictureEntry, TakeEventEntry};
  return table;
}

// A call that has already fetched its gate or hook keeps using it; clearing them here affects only
// later calls.
void EngineListener::Reset() {
  ListenerState& state = State();
  std::lock_guard lock(state.mutex);
  state.pictures.clear();
  state.events.clear();
  state.audio_blocks = state.audio_bytes = 0;
  state.first_sample = 0;
  state.gate = nullptr;
  state.pass = state.taken = 0;
  state.event_gate = nullptr;
  state.event_pass = 0;
  state.event_text.clear();
  state.event_seen = false;
  state.hook = nullptr;
}

void EngineListener::SetPictureHook(std::function<void()> hook) {
  std::lock_guard lock(State().mutex);
  State().hook = std::move(hook);
}

// Does not restart the count of pictures taken: with pass 0 the next picture is held, however many
// came before.
void EngineListener::HoldPicturesAt(Gate* gate, int pass) {
  ListenerState& state = State();
  std::lock_guard lock(state.mutex);
  state.gate = gate;
  state.pass = pass;
}

void EngineListener::HoldEventsAt(Gate* gate, int pass) {
  ListenerState& state = State();
  std::lock_guard lock(state.mutex);
  state.event_gate = gate;
  state.event_pass = pass;
  state.event_text.clear();
}

// An empty text selects holding by count instead, with whatever event_pass was last set.
void EngineListener::HoldEventsFrom(Gate* gate, const std::string& text) {
  ListenerState& state = State();
  std::lock_guard lock(state.mutex);
  state.event_gate = gate;
  state.event_text = text;
  state.event_seen = false;
}

std::vector<SeenPicture> EngineListener::Pictures() {
  std::lock_guard lock(State().mutex);
  return State().pictures;
}

std::vector<SeenEvent> EngineListener::Events() {
  std::lock_guard lock(State().mutex);
  return State().events;
}

int EngineListener::AudioBlocks() {
  std::lock_guard lock(State().mutex);
  return State().audio_blocks;
}

int EngineListener::AudioBytes() {
  std::lock_guard lock(State().mutex);
  return State().audio_bytes;
}

int EngineListener::FirstSample() {
  std::lock_guard lock(State().mutex);
  return State().first_sample;
}

bool EngineListener::WaitFor(
    const std::function<bool(const std::vector<SeenPicture>&, const std::vector<SeenEvent>&)>& predicate,
    std::chrono::milliseconds timeout) {
  ListenerState& state = State();
  std::unique_lock lock(state.mutex);
  // The predicate runs with the mutex held, so it must use only its arguments; calling Pictures()
  // or Events() from it would lock the same mutex twice.
  return state.changed.wait_for(lock, timeout, [&] { return predicate(state.pictures, state.events); });
}

bool EngineListener::WaitForEvent(long source, long code, std::chrono::milliseconds timeout) {
  return WaitFor(
      [&](const auto&, const auto& events) {
        for (const SeenEvent& event : events) {
          if (event.source == source && event.code == code) return true;
        }
        return false;
      },
      timeout);
}

bool EngineListener::WaitForPictures(std::size_t count, std::chrono::milliseconds timeout) {
  return WaitFor([&](const auto& pictures, const auto&) { return pictures.size() >= count; }, timeout);
}

void EngineListener::TakePicture(unsigned char channel, const void* frame_address) {
  EngineFrame frame;
  std::memcpy(&frame, frame_address, sizeof frame);
  SeenPicture picture;
  picture.arrived = std::chrono::steady_clock::now();
  picture.channel = channel;
  picture.time = kmx::MillisecondsOf(frame.picture_time);
  picture.width = frame.width;
  picture.height = frame.height;
  picture.has_pixels = frame.pixels != nullptr;
  // A hidden channel's picture has no pixels to search, so its bar stays -1.
  if (picture.has_pixels) picture.bar = FindBar(frame.pixels, frame.width, frame.height);
  picture.position = frame.values[engine::kValuePosition];
  picture.progress = frame.progress;
  // The length is bounded by the array, so a name that fills it without a terminating zero is
  // still read correctly.
  picture.file_name = std::string(frame.file_name, strnlen(frame.file_name, sizeof frame.file_name));
  Gate* gate = nullptr;
  std::function<void()> hook;
  {
    ListenerState& state = State();
    std::lock_guard lock(state.mutex);
    state.pictures.push_back(picture);
    // The count includes this picture: with pass 2, pictures one and two go through and the third
    // is the first to meet the gate.
    if (++state.taken > state.pass) gate = state.gate;
    hook = state.hook;
  }
  State().changed.notify_all();
  // Gate and hook run without the mutex, so the test can still read, wait or change the gate
  // meanwhile, and a hook may use the listener itself.
  if (gate != nullptr) gate->Pass();
  if (hook) hook();
}

void EngineListener::TakeAudio(const void* address) {
  LiveAudio audio;
  std::memcpy(&audio, address, sizeof audio);
  const auto* samples = static_cast<const int16_t*>(audio.data);
  ListenerState& state = State();
  std::lock_guard lock(state.mutex);
  ++state.audio_blocks;
  state.audio_bytes += static_cast<int>(audio.length);
  // Each block of at least one whole sample overwrites this, so it holds the first sample of the
  // latest such block. Sound wakes no waiter.
  if (audio.length >= sizeof(int16_t)) state.first_sample = samples[0];
}

void EngineListener::TakeEvent(long source, long code, long data) {
  SeenEvent event{source, code, {}};
  // Only for these two codes is data taken as the address of a text; for others it is ignored.
  if ((code == engine::kEventDownloadStatus || code == engine::kEventRepairStatus) && data != 0) {
    event.text = reinterpret_cast<const char*>(data);
  }
  Gate* gate = nullptr;
  {
    ListenerState& state = State();
    std::lock_guard lock(state.mutex);
    state.events.push_back(event);
    if (state.event_text.empty()) {
      if (static_cast<int>(state.events.size()) > state.event_pass) gate = state.event_gate;
    } else {
      // rfind from position 0 tests for a prefix. Once matched, the flag stays set, so later
      // events with other texts are held too.
      state.event_seen = state.event_seen || event.text.rfind(state.event_text, 0) == 0;
      if (state.event_seen) gate = state.event_gate;
    }
  }
  State().changed.notify_all();
  if (gate != nullptr) gate->Pass();
}

}  // namespace dvr::test
