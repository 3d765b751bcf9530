/*
 * Plays the engine's side of the playback interface from a script. The library calls through
 * kOperations; each operation finds its TestPlaybackEngine, packs its arguments into a
 * PlaybackEngineCall and hands that to Record, which picks the answer and logs the call. An
 * accepted registration also stores the library's entry points, and the deliveries go back through
 * them. mutex_ guards scripts, calls and entry points, and threads_mutex_ guards the thread lists.
 * Neither is held while an entry point runs or a thread is joined, so the library may call an
 * operation from inside a delivery.
 */
#include "tests/support/test_playback_engine.h"

#include <algorithm>

namespace dvr::test {
namespace {

constexpr int32_t kFramePixelsWide = 4;
constexpr int32_t kFramePixelsHigh = 2;
constexpr int kBytesPerPixel = 4;
constexpr uint16_t kSecondsPerMinute = 60;

// The enumerators count up from 0 without gaps, so each one is its own position in results_.
std::size_t Index(PlaybackOperation operation) { return static_cast<std::size_t>(operation); }

bool Matches(const PlaybackEngineCall& call, PlaybackOperation operation, int32_t channel) {
  return call.operation == operation && (channel == kAnyChannel || call.channel == channel);
}

// Runs inside the operation, so the thread id is that of the library's calling thread. The result
// stays 0 until Record fills it in.
PlaybackEngineCall NewCall(PlaybackOperation operation, int32_t channel, std::vector<int32_t> arguments) {
  PlaybackEngineCall call;
  call.operation = operation;
  call.channel = channel;
  call.arguments = std::move(arguments);
  call.thread = std::this_thread::get_id();
  return call;
}

}  // namespace

// 4 x 2 pixels of 4 bytes give a 32-byte buffer. The frame points into this object's own vector,
// so the object must outlive any use of the frame.
TestEngineFrame::TestEngineFrame() : pixels(kFramePixelsWide * kFramePixelsHigh * kBytesPerPixel, 0x5A) {
  frame.pixels = pixels.data();
  frame.width = kFramePixelsWide;
  frame.height = kFramePixelsHigh;
}

// Filled by position, so the order must follow the members of PlaybackEngineOps.
// ControlDownloadOp, HoldDownloadOp and DisplayDownloadOp have the same signature, so the compiler
// would accept them swapped.
const PlaybackEngineOps TestPlaybackEngine::kOperations = {
    &TestPlaybackEngine::RegisterCallbacksOp, &TestPlaybackEngine::OpenFileOp,
    &TestPlaybackEngine::CloseFileOp,         &TestPlaybackEngine::ControlOp,
    &TestPlaybackEngine::DisplayOp,           &TestPlaybackEngine::StartDownloadOp,
    &TestPlaybackEngine::ControlDownloadOp,   &TestPlaybackEngine::StopDownloadOp,
    &TestPlaybackEngine::HoldOp,              &TestPlaybackEngine::HoldDownloadOp,
    &TestPlaybackEngine::DisplayDownloadOp,
};

// object_ keeps a pointer back to this object, which stays right because the class can't be
// copied.
TestPlaybackEngine::TestPlaybackEngine() : object_{{&kOperations}, this} { results_.fill(1); }

// The threads use this object's members, and destroying a std::thread that is not joined ends the
// program. Work given to RunOnEngineThread must therefore return by itself, or the destructor
// waits for it without end.
TestPlaybackEngine::~TestPlaybackEngine() {
  StopFeeding();
  JoinEngineThreads();
}

// engine is the first member of Object, so its address is also the address of the Object around
// it. This holds only for a pointer obtained from engine().
TestPlaybackEngine& TestPlaybackEngine::Owner(PlaybackEngine* engine) {
  return *reinterpret_cast<Object*>(engine)->owner;
}

// For kAnyChannel the new default also drops the operation's per-channel results, so the latest
// script wins: after 0 for channel 3 and then 1 for kAnyChannel, channel 3 answers 1. Path and
// queued results stay.
void TestPlaybackEngine::SetResult(PlaybackOperation operation, int32_t result, int32_t channel) {
  std::lock_guard lock(mutex_);
  if (channel == kAnyChannel) {
    results_[Index(operation)] = result;
    std::erase_if(channel_results_, [&](const auto& entry) { return entry.first.first == operation; });
    return;
  }
  channel_results_[{operation, channel}] = result;
}

void TestPlaybackEngine::SetOpenResult(const std::string& path, int32_t result) {
  std::lock_guard lock(mutex_);
  open_results_[path] = result;
}

// Adds behind results still waiting: {0} followed by {1, 2} is answered as 0, 1, 2. The queue
// belongs to the operation, so calls on different channels draw from it in turn.
void TestPlaybackEngine::QueueResults(PlaybackOperation operation, const std::vector<int32_t>& results) {
  std::lock_guard lock(mutex_);
  auto& queue = queued_results_[operation];
  queue.insert(queue.end(), results.begin(), results.end());
}

// Goes from the weakest script to the strongest, each overriding the one before: default, channel,
// path (OpenFile only), queue. With default 1, 0 for channel 5 and a queue of {7}, two calls on
// channel 5 answer 7 and then 0. One lock covers the choice and the log, so concurrent calls can't
// take the same queued result and calls_ keeps the order in which the results were used.
int32_t TestPlaybackEngine::Record(PlaybackEngineCall call) {
  std::lock_guard lock(mutex_);
  int32_t result = results_[Index(call.operation)];
  if (const auto found = channel_results_.find({call.operation, call.channel}); found != channel_results_.end()) {
    result = found->second;
  }
  if (call.operation == PlaybackOperation::kOpenFile) {
    if (const auto found = open_results_.find(call.open_params.path); found != open_results_.end()) {
      result = found->second;
    }
  }
  if (auto& queue = queued_results_[call.operation]; !queue.empty()) {
    result = queue.front();
    queue.erase(queue.begin());
  }
  // Set before the move, which leaves nothing dependable in call.
  call.result = result;
  calls_.push_back(std::move(call));
  return result;
}

int32_t TestPlaybackEngine::RegisterCallbacksOp(PlaybackEngine* engine, const PlaybackEntryPoints* table) {
  TestPlaybackEngine& self = Owner(engine);
  // Record takes mutex_ and gives it back before the lock below. The mutex is not recursive, so
  // locking first would deadlock.
  const int32_t result = self.Record(NewCall(PlaybackOperation::kRegisterCallbacks, 0, {}));
  std::lock_guard lock(self.mutex_);
  // A refused registration (any result but 1) or a null table leaves the earlier entry points in
  // place. The table is copied, so the caller's need not outlive the call.
  if (result == 1 && table != nullptr) self.entry_points_ = *table;
  return result;
}

int32_t TestPlaybackEngine::OpenFileOp(PlaybackEngine* engine, int32_t channel_and_reset[2], void* open_params,
                                       int32_t zero1, int32_t zero2) {
  // The first element of the pair is the channel and the second becomes arguments[0], ahead of the
  // two zeros.
  PlaybackEngineCall call = NewCall(PlaybackOperation::kOpenFile, channel_and_reset[0],
                                    {channel_and_reset[1], zero1, zero2});
  if (open_params != nullptr) call.open_params = *static_cast<const OpenParams*>(open_params);
  return Owner(engine).Record(std::move(call));
}

int32_t TestPlaybackEngine::CloseFileOp(PlaybackEngine* engine, int32_t channel) {
  return Owner(engine).Record(NewCall(PlaybackOperation::kCloseFile, channel, {}));
}

int32_t TestPlaybackEngine::ControlOp(PlaybackEngine* engine, int32_t channel, int32_t operation, int32_t direction,
                                      int32_t speed) {
  return Owner(engine).Record(NewCall(PlaybackOperation::kControl, channel, {operation, direction, speed}));
}

int32_t TestPlaybackEngine::DisplayOp(PlaybackEngine* engine, int32_t channel, int32_t flags) {
  return Owner(engine).Record(NewCall(PlaybackOperation::kDisplay, channel, {flags}));
}

int32_t TestPlaybackEngine::StartDownloadOp(PlaybackEngine* engine, const void* request, int32_t size, int32_t zero1,
                                            int32_t zero2) {
  // The download operations have no channel parameter. Filing them under REWINDLE_DOWNLOAD_CHANNEL
  // lets per-channel scripts and queries reach them like any other call.
  PlaybackEngineCall call = NewCall(PlaybackOperation::kStartDownload, REWINDLE_DOWNLOAD_CHANNEL, {size, zero1, zero2});
  if (request != nullptr) call.destination = static_cast<const DownloadRequest*>(request)->destination_path;
  return Owner(engine).Record(std::move(call));
}

int32_t TestPlaybackEngine::ControlDownloadOp(PlaybackEngine* engine, int32_t operation, int32_t direction,
                                              int32_t speed, int32_t zero) {
  return Owner(engine).Record(
      NewCall(PlaybackOperation::kControlDownload, REWINDLE_DOWNLOAD_CHANNEL, {operation, direction, speed, zero}));
}

int32_t TestPlaybackEngine::StopDownloadOp(PlaybackEngine* engine) {
  return Owner(engine).Record(NewCall(PlaybackOperation::kStopDownload, REWINDLE_DOWNLOAD_CHANNEL, {}));
}

int32_t TestPlaybackEngine::HoldOp(PlaybackEngine* engine, int32_t channel, int32_t zero1, int32_t zero2,
                                   int32_t zero3, int32_t zero4) {
  return Owner(engine).Record(NewCall(PlaybackOperation::kHold, channel, {zero1, zero2, zero3, zero4}));
}

int32_t TestPlaybackEngine::HoldDownloadOp(PlaybackEngine* engine, int32_t zero1, int32_t zero2, int32_t zero3,
                                           int32_t zero4) {
  return Owner(engine).Record(
      NewCall(PlaybackOperation::kHoldDownload, REWINDLE_DOWNLOAD_CHANNEL, {zero1, zero2, zero3, zero4}));
}

int32_t TestPlaybackEngine::DisplayDownloadOp(PlaybackEngine* engine, int32_t flags, int32_t zero1, int32_t zero2,
                                              int32_t zero3) {
  return Owner(engine).Record(
      NewCall(PlaybackOperation::kDisplayDownload, REWINDLE_DOWNLOAD_CHANNEL, {flags, zero1, zero2, zero3}));
}

// Returns a copy, so a test can walk through it while library threads go on adding calls.
std::vector<PlaybackEngineCall> TestPlaybackEngine::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<PlaybackEngineCall> TestPlaybackEngine::Calls(PlaybackOperation operation, int32_t channel) const {
  std::lock_guard lock(mutex_);
  std::vector<PlaybackEngineCall> found;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
               [&](const PlaybackEngineCall& call) { return Matches(call, operation, channel); });
  return found;
}

int TestPlaybackEngine::Count(PlaybackOperation operation, int32_t channel) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const PlaybackEngineCall& call) {
    return Matches(call, operation, channel);
  }));
}

std::optional<PlaybackEngineCall> TestPlaybackEngine::LastCall(PlaybackOperation operation, int32_t channel) const {
  std::lock_guard lock(mutex_);
  // Searches from the back, so the first match is the newest call.
  const auto found = std::find_if(calls_.rbegin(), calls_.rend(), [&](const PlaybackEngineCall& call) {
    return Matches(call, operation, channel);
  });
  if (found == calls_.rend()) return std::nullopt;
  return *found;
}

// The download channel is steered by ControlDownload and the others by Control. Both record
// operation, direction and speed as their first three arguments; ControlDownload's fourth is left
// out. kAnyChannel gives the Control calls of all channels and no download calls.
std::vector<std::array<int32_t, 3>> TestPlaybackEngine::Triples(int32_t channel) const {
  const PlaybackOperation operation =
      channel == REWINDLE_DOWNLOAD_CHANNEL ? PlaybackOperation::kControlDownload : PlaybackOperation::kControl;
  std::vector<std::array<int32_t, 3>> triples;
  for (const PlaybackEngineCall& call : Calls(operation, channel)) {
    triples.push_back({call.arguments[0], call.arguments[1], call.arguments[2]});
  }
  return triples;
}

std::vector<std::string> TestPlaybackEngine::OpenedPaths(int32_t channel) const {
  std::vector<std::string> paths;
  for (const PlaybackEngineCall& call : Calls(PlaybackOperation::kOpenFile, channel)) {
    paths.emplace_back(call.open_params.path);
  }
  return paths;
}

// Forgets the log only; scripts, waiting queued results and entry points remain.
void TestPlaybackEngine::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool TestPlaybackEngine::registered() const { return Entries().has_value(); }

// Hands out a copy so that the deliveries call the library with mutex_ free. An entry point that
// called an operation would otherwise block in Record.
std::optional<PlaybackEntryPoints> TestPlaybackEngine::Entries() const {
  std::lock_guard lock(mutex_);
  return entry_points_;
}

int TestPlaybackEngine::DeliverPicture(uint8_t channel, const EngineFrame& frame) {
  const auto entries = Entries();
  if (!entries) return -1;
  // Counted before the entry point runs, so Delivered() includes a picture still being handled.
  // Attempts without entry points are not counted.
  delivered_.fetch_add(1);
  return entries->KMXPB_GetRawImage(channel, reinterpret_cast<long>(&frame), 0);
}

int TestPlaybackEngine::DeliverAudio(uint8_t channel) {
  const auto entries = Entries();
  if (!entries) return -1;
  return entries->KMXPB_GetRawAudio(channel, 0, 0);
}

int TestPlaybackEngine::ReportEvent(long source, long code, const char* text) {
  const auto entries = Entries();
  if (!entries) return -1;
  return entries->KMXPB_GetCallError(source, code, reinterpret_cast<long>(text), 0);
}

void TestPlaybackEngine::RunOnEngineThread(std::function<void()> work) {
  std::lock_guard lock(threads_mutex_);
  engine_threads_.emplace_back(std::move(work));
}

// Takes the list out under the lock and joins without it, so running work can still call
// RunOnEngineThread. A thread started that way lands in the emptied list and waits for the next
// join.
void TestPlaybackEngine::JoinEngineThreads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threads_mutex_);
    threads.swap(engine_threads_);
  }
  for (std::thread& thread : threads) thread.join();
}

// Each call adds one more feeder, so several channels can be fed at once. They share
// stop_feeding_, so StopFeeding ends them all.
void TestPlaybackEngine::StartFeeding(uint8_t channel, const TestEngineFrame& frame,
                                      std::chrono::microseconds period) {
  std::lock_guard lock(threads_mutex_);
  stop_feeding_.store(false);
  feeders_.emplace_back([this, channel, period, picture = frame] {
    EngineFrame delivered = picture.frame;
    // The copied frame still points at the pixels of the caller's object. This points it at the
    // thread's own copy, which lives as long as the loop.
    delivered.pixels = picture.pixels.data();
    while (!stop_feeding_.load()) {
      // Wraps from 59 to 0 without carrying into the minute.
      delivered.play_time.wSecond = static_cast<uint16_t>((delivered.play_time.wSecond + 1) % kSecondsPerMinute);
      DeliverPicture(channel, delivered);
      if (period.count() > 0) {
        std::this_thread::sleep_for(period);
      } else {
        std::this_thread::yield();
      }
    }
  });
}

// The flag must be set before the joins, since the feeders loop until they see it. A feeder may
// first finish its current delivery and sleep, so this can take about one period.
void TestPlaybackEngine::StopFeeding() {
  stop_feeding_.store(true);
  std::vector<std::thread> feeders;
  {
    std::lock_guard lock(threads_mutex_);
    feeders.swap(feeders_);
  }
  for (std::thread& feeder : feeders) feeder.join();
}

}  // namespace dvr::test
