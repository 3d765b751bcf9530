/*
 * Plays a live engine behind a table of static operations. Each operation finds its object through
 * Owner, builds an EngineCall, takes a result from the scripts, lets a hook or a default act where
 * there is one, and records the call last, which wakes WaitForCalls. Registration stores a copy of
 * the entry points, and the deliveries, ReportError and the feeding threads call through it.
 * mutex_ guards scripts, calls, errors and entry points; threads_mutex_ guards the thread lists,
 * and the delivery counters are atomic.
 */
#include "tests/support/test_live_engine.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "tests/support/byte_pattern.h"

namespace dvr::test {

namespace {

constexpr int64_t kTicksPerMillisecond = platform::kCounterFrequency / 1000;

// The results every operation answers until a test scripts another.
constexpr std::array<int32_t, kEngineOperationCount> kDefaultResults = {
    1,  // RegisterCallbacks
    1,  // Connect
    1,  // Start
    1,  // Disconnect
    1,  // SetDisplayMode
    1,  // ServerCommand
    1,  // ScalePicture
    0,  // HttpGet: no reply
};

// The enumerators count up from 0, so they index results_ directly; kDefaultResults has to keep
// the same order.
constexpr std::size_t Index(EngineOperation operation) { return static_cast<std::size_t>(operation); }

// Turns the bits 1, 2 and 4 into the columns 0, 1 and 2 of delivered_. A mask of several bits or
// none matches no case and falls to column 0, so pass exactly one.
std::size_t KindIndex(DeliveryKind kind) {
  switch (kind) {
    case kDeliverPictures:
      return 0;
    case kDeliverBits:
      return 1;
    case kDeliverAudio:
      return 2;
  }
  return 0;
}

bool Matches(const EngineCall& call, EngineOperation operation, int32_t slot) {
  return call.operation == operation && (slot == kAnySlot || call.slot == slot);
}

// Going through uintptr_t widens without a sign: a 32-bit address 0x80000000 is recorded as
// 2147483648, not as a negative number.
int64_t Address(const void* address) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(address)); }

std::size_t PixelBytes(int32_t width, int32_t height) {
  // A negative size would turn into a huge size_t, so it gives 0 bytes. The factors are widened
  // first, so the product is not computed in int32_t; 2 x 3 pixels give 24 bytes.
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kPictureBytesPerPixel;
}

}  // namespace

// Index 0 gives 5 ^ 0xA5 = 0xA0 and index 1 gives 18 ^ 0xA5 = 0xB7. The cast keeps the low byte,
// so the sequence repeats after 256 bytes.
uint8_t ScalePatternByte(std::size_t index) { return static_cast<uint8_t>(((index * 13) + 5) ^ 0xA5); }

namespace {

const BytePattern& ScalePattern() {
  static const BytePattern pattern(&ScalePatternByte);
  return pattern;
}

}  // namespace

bool HoldsScalePattern(const void* destination, int32_t width, int32_t height) {
  return ScalePattern().Holds(static_cast<const uint8_t*>(destination), PixelBytes(width, height));
}

// The entries are matched by position, so they must follow the member order of LiveEngineOps.
// StartOp and DisconnectOp have the same signature, so the compiler would not notice if they were
// swapped.
const LiveEngineOps TestLiveEngine::kOperations = {
    &TestLiveEngine::RegisterCallbacksOp, &TestLiveEngine::ConnectOp,       &TestLiveEngine::StartOp,
    &TestLiveEngine::DisconnectOp,        &TestLiveEngine::SetDisplayModeOp, &TestLiveEngine::ServerCommandOp,
    &TestLiveEngine::ScalePictureOp,      &TestLiveEngine::HttpGetOp,
};

// engine() hands out an address inside object_, and the owner pointer beside it leads back here,
// so this object must not move while a library holds the handle.
TestLiveEngine::TestLiveEngine() : object_{{&kOperations}, this}, results_(kDefaultResults) {}

TestLiveEngine::~TestLiveEngine() {
  // The threads must end before the members they use are destroyed. Feeders are stopped by a flag,
  // but engine threads end only when their work returns, so work that stays blocked also blocks
  // this destructor.
  StopFeeding();
  JoinEngineThreads();
}

// engine is the first member of Object and so shares its address. Only a pointer obtained from
// engine() may come in here.
TestLiveEngine& TestLiveEngine::Owner(LiveEngine* engine) { return *reinterpret_cast<Object*>(engine)->owner; }

// --- Scripts.

void TestLiveEngine::SetResult(EngineOperation operation, int32_t result, int32_t slot) {
  std::lock_guard lock(mutex_);
  if (slot == kAnySlot) {
    results_[Index(operation)] = result;
    // Without this an older per-slot entry would still win in ScriptedResult. Queued results stay
    // and are used up first.
    std::erase_if(slot_results_, [&](const auto& entry) { return entry.first.first == operation; });
    return;
  }
  slot_results_[{operation, slot}] = result;
}

void TestLiveEngine::QueueResults(EngineOperation operation, int32_t slot, const std::vector<int32_t>& results) {
  std::lock_guard lock(mutex_);
  std::vector<int32_t>& queue = queued_results_[{operation, slot}];
  queue.insert(queue.end(), results.begin(), results.end());
}

void TestLiveEngine::SetDeviceType(int32_t slot, uint16_t device_type) {
  std::lock_guard lock(mutex_);
  slot_scripts_[slot].device_type = device_type;
}

void TestLiveEngine::SetSoundFlag(int32_t slot, uint8_t sound_flag) {
  std::lock_guard lock(mutex_);
  slot_scripts_[slot].sound_flag = sound_flag;
}

void TestLiveEngine::SetConnectHook(ConnectHook hook) {
  std::lock_guard lock(mutex_);
  connect_hook_ = std::move(hook);
}

void TestLiveEngine::SetServerCommandHook(ServerCommandHook hook) {
  std::lock_guard lock(mutex_);
  server_command_hook_ = std::move(hook);
}

void TestLiveEngine::SetScaleHook(ScaleHook hook) {
  std::lock_guard lock(mutex_);
  scale_hook_ = std::move(hook);
}

void TestLiveEngine::SetHttpGetHook(HttpGetHook hook) {
  std::lock_guard lock(mutex_);
  http_get_hook_ = std::move(hook);
}

void TestLiveEngine::SetHttpReply(const std::string& url, const std::string& reply) {
  std::lock_guard lock(mutex_);
  http_replies_[url] = reply;
}

int32_t TestLiveEngine::ScriptedResult(EngineOperation operation, int32_t slot) {
  std::lock_guard lock(mutex_);
  // The slot's own queue goes before the shared one, and both go before fixed results. With 5
  // queued for slot 2, 7 queued for kAnySlot and 0 set for slot 2, three calls on slot 2 answer 5,
  // 7 and 0.
  for (int32_t key : {slot, kAnySlot}) {
    auto queued = queued_results_.find({operation, key});
    if (queued == queued_results_.end() || queued->second.empty()) continue;
    const int32_t result = queued->second.front();
    queued->second.erase(queued->second.begin());
    return result;
  }
  auto scripted = slot_results_.find({operation, slot});
  if (scripted != slot_results_.end()) return scripted->second;
  return results_[Index(operation)];
}

TestLiveEngine::SlotScript TestLiveEngine::ScriptFor(int32_t slot) const {
  std::lock_guard lock(mutex_);
  SlotScript script;
  // The shared entry comes first so that the slot's own can overwrite it, field by field: device
  // type 3 for kAnySlot and sound flag 1 for slot 2 give slot 2 both.
  for (int32_t key : {kAnySlot, slot}) {
    auto found = slot_scripts_.find(key);
    if (found == slot_scripts_.end()) continue;
    if (found->second.device_type) script.device_type = found->second.device_type;
    if (found->second.sound_flag) script.sound_flag = found->second.sound_flag;
  }
  return script;
}

// --- Calls.

EngineCall TestLiveEngine::NewCall(EngineOperation operation, int32_t slot, std::vector<int64_t> arguments) const {
  EngineCall call;
  call.operation = operation;
  call.slot = slot;
  call.arguments = std::move(arguments);
  // Read when the operation begins, so a hook that later advances the clock does not shift the
  // recorded time.
  int64_t ticks = 0;
  platform::ReadCounter(&ticks);
  call.milliseconds = ticks / kTicksPerMillisecond;
  call.thread = std::this_thread::get_id();
  return call;
}

// calls_ is ordered by when operations finish, not by when they begin. One that is blocked in its
// hook is not listed yet, so neither the queries nor WaitForCalls count it.
void TestLiveEngine::Record(EngineCall call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  called_.notify_all();
}

std::vector<EngineCall> TestLiveEngine::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<EngineCall> TestLiveEngine::Calls(EngineOperation operation, int32_t slot) const {
  std::lock_guard lock(mutex_);
  std::vector<EngineCall> matching;
  for (const EngineCall& call : calls_) {
    if (Matches(call, operation, slot)) matching.push_back(call);
  }
  return matching;
}

int TestLiveEngine::Count(EngineOperation operation, int32_t slot) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [&](const EngineCall& call) { return Matches(call, operation, slot); }));
}

int TestLiveEngine::CountResults(EngineOperation operation, int32_t result, int32_t slot) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const EngineCall& call) {
    return Matches(call, operation, slot) && call.result == result;
  }));
}

std::optional<EngineCall> TestLiveEngine::LastCall(EngineOperation operation, int32_t slot) const {
  std::lock_guard lock(mutex_);
  for (auto call = calls_.rbegin(); call != calls_.rend(); ++call) {
    if (Matches(*call, operation, slot)) return *call;
  }
  return std::nullopt;
}

bool TestLiveEngine::WaitForCalls(EngineOperation operation, int32_t slot, int count,
                                  std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return called_.wait_for(lock, timeout, [&] {
    return std::count_if(calls_.begin(), calls_.end(),
                         [&](const EngineCall& call) { return Matches(call, operation, slot); }) >= count;
  });
}

void TestLiveEngine::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// --- Operations.

int32_t TestLiveEngine::RegisterCallbacksOp(LiveEngine* engine, const LiveEntryPoints* table) {
  TestLiveEngine& self = Owner(engine);
  EngineCall call = self.NewCall(EngineOperation::kRegisterCallbacks, 0, {Address(table)});
  {
    std::lock_guard lock(self.mutex_);
    // The table is copied, so later changes to the caller's have no effect here. A null table
    // leaves an earlier registration in place, and a scripted failure does not prevent the
    // storing.
    if (table != nullptr) self.entry_points_ = *table;
  }
  call.result = self.ScriptedResult(EngineOperation::kRegisterCallbacks, 0);
  const int32_t result = call.result;
  self.Record(std::move(call));
  return result;
}

int32_t TestLiveEngine::ConnectOp(LiveEngine* engine, int32_t* slot, void* block, int32_t size, int32_t zero) {
  TestLiveEngine& self = Owner(engine);
  const int32_t slot_value = slot == nullptr ? 0 : *slot;
  EngineCall call =
      self.NewCall(EngineOperation::kConnect, slot_value, {Address(slot), Address(block), size, zero});
  call.result = self.ScriptedResult(EngineOperation::kConnect, slot_value);
  // A block of any other size is neither read nor written and the hook is not called; the call
  // still gets its scripted result and is recorded.
  if (block != nullptr && size == static_cast<int32_t>(sizeof(ConnectBlock))) {
    auto* connect_block = static_cast<ConnectBlock*>(block);
    call.block = std::make_shared<const ConnectBlock>(*connect_block);
    const SlotScript script = self.ScriptFor(slot_value);
    connect_block->device_type = script.device_type.value_or(0);
    if (script.sound_flag) connect_block->sound_flag = *script.sound_flag;
    ConnectHook hook;
    {
      std::lock_guard lock(self.mutex_);
      // Copied so that it can run with mutex_ released: a hook that calls Count or SetResult would
      // otherwise lock the mutex twice on one thread.
      hook = self.connect_hook_;
    }
    // call.result goes in by reference, so the hook's change reaches both the record and the
    // return value.
    if (hook) hook(slot_value, *connect_block, call.result);
  }
  const int32_t result = call.result;
  self.Record(std::move(call));
  return result;
}

int32_t TestLiveEngine::StartOp(LiveEngine* engine, int32_t slot) {
  TestLiveEngine& self = Owner(engine);
  EngineCall call = self.NewCall(EngineOperation::kStart, slot, {slot});
  call.result = self.ScriptedResult(EngineOperation::kStart, slot);
  const int32_t result = call.result;
  self.Record(std::move(call));
  return result;
}

int32_t TestLiveEngine::DisconnectOp(LiveEngine* engine, int32_t slot) {
  TestLiveEngine& self = Owner(engine);
  EngineCall call = self.NewCall(EngineOperation::kDisconnect, slot, {slot});
  call.result = self.ScriptedResult(EngineOperation::kDisconnect, slot);
  const int32_t result = call.result;
  self.Record(std::move(call));
  return result;
}

int32_t TestLiveEngine::SetDisplayModeOp(LiveEngine* engine, int32_t slot, int32_t mode) {
  TestLiveEngine& self = Owner(engine);
  EngineCall call = self.NewCall(EngineOperation::kSetDisplayMode, slot, {slot, mode});
  call.result = self.ScriptedResult(EngineOperation::kSetDisplayMode, slot);
  const int32_t result = call.result;
  self.Record(std::move(call));
  return result;
}

int32_t TestLiveEngine::ServerCommandOp(LiveEngine* engine, int32_t slot, int32_t code, int32_t value,
                                        int32_t zero1, int32_t zero2) {
  TestLiveEngine& self = Owner(engine);
  EngineCall call = self.NewCall(EngineOperation::kServerCommand, slot, {slot, code, value, zero1, zero2});
  // Taken even when a hook replaces it below, so a call with a hook still uses up a queued result.
  call.result = self.ScriptedResult(EngineOperation::kServerCommand, slot);
  ServerCommandHook hook;
  {
    std::lock_guard lock(self.mutex_);
    hook = self.server_command_hook_;
  }
  if (hook) call.result = hook(slot, code, value);
  const int32_t result = call.result;
  self.Record(std::move(call));
  return result;
}

int32_t TestLiveEngine::ScalePictureOp(LiveEngine* engine, int32_t format_flag, int32_t one, const void* source,
                                       int32_t source_width, int32_t source_height, void* destination,
                                       int32_t width, int32_t height, int32_t zero1, int32_t zero2) {
  TestLiveEngine& self = Owner(engine);
  EngineCall call = self.NewCall(EngineOperation::kScalePicture, 0,
                                 {format_flag, one, Address(source), source_width, source_height,
                                  Address(destination), width, height, zero1, zero2});
  call.result = self.ScriptedResult(EngineOperation::kScalePicture, 0);
  ScaleHook hook;
  {
    std::lock_guard lock(self.mutex_);
    hook = self.scale_hook_;
  }
  const ScaleRequest request{format_flag, one, source, source_width, source_height, destination, width, height};
  // A hook takes over the writing as well as the result. Without one the destination is filled
  // whatever the scripted result, and must have room for width x height x 4 bytes.
  if (hook) {
    call.result = hook(request);
  } else if (destination != nullptr) {
    ScalePattern().Fill(static_cast<uint8_t*>(destination), PixelBytes(width, height));
  }
  const int32_t result = call.result;
  self.Record(std::move(call));
  return result;
}

int32_t TestLiveEngine::HttpGetOp(LiveEngine* engine, int32_t slot, const char* credentials, const char* url,
                                  char* reply, int32_t* length) {
  TestLiveEngine& self = Owner(engine);
  // length carries the capacity in and the copied count out, so the capacity is saved before it
  // can be overwritten. A null length means no room.
  const int32_t capacity = length == nullptr ? 0 : *length;
  EngineCall call = self.NewCall(EngineOperation::kHttpGet, slot,
                                 {slot, Address(credentials), Address(url), Address(reply), capacity});
  call.credentials = credentials == nullptr ? "" : credentials;
  call.url = url == nullptr ? "" : url;
  call.result = self.ScriptedResult(EngineOperation::kHttpGet, slot);
  HttpGetHook hook;
  std::optional<std::string> canned;
  {
    std::lock_guard lock(self.mutex_);
    hook = self.http_get_hook_;
    auto found = self.http_replies_.find(call.url);
    if (found != self.http_replies_.end()) canned = found->second;
  }
  if (hook) {
    call.result = hook(slot, call.credentials, call.url, reply, length);
  } else if (canned && reply != nullptr && capacity > 0) {
    // For the reply "abcdef", a capacity of 4 gives "abcd", length 4 and no NUL; a capacity of 10
    // gives all 6 characters, a NUL at index 6 and length 6. The check capacity > 0 also ensures
    // that length is not null.
    const auto copied = static_cast<int32_t>(std::min<std::size_t>(canned->size(), static_cast<std::size_t>(capacity)));
    std::memcpy(reply, canned->data(), static_cast<std::size_t>(copied));
    if (copied < capacity) reply[copied] = '\0';
    *length = copied;
    // A canned reply overrides the scripted result, even one taken from a queue.
    call.result = 1;
  }
  const int32_t result = call.result;
  self.Record(std::move(call));
  return result;
}

// --- Deliveries.

std::optional<LiveEntryPoints> TestLiveEngine::Entries() const {
  std::lock_guard lock(mutex_);
  return entry_points_;
}

bool TestLiveEngine::registered() const { return Entries().has_value(); }

LiveEntryPoints TestLiveEngine::entry_points() const { return Entries().value_or(LiveEntryPoints{}); }

int TestLiveEngine::DeliverPicture(uint8_t slot, const LiveFrame& frame) {
  // Works on a copy of the table, so the entry point runs without mutex_ and may itself call
  // operations of this engine, which lock it.
  const std::optional<LiveEntryPoints> entries = Entries();
  if (!entries || entries->KMX_GetRawImage == nullptr) return -1;
  return entries->KMX_GetRawImage(slot, static_cast<long>(reinterpret_cast<intptr_t>(&frame)), 0);
}

int TestLiveEngine::DeliverBits(uint8_t slot, const LiveBits& bits) {
  const std::optional<LiveEntryPoints> entries = Entries();
  if (!entries || entries->KMX_GetBits == nullptr) return -1;
  return entries->KMX_GetBits(slot, static_cast<long>(reinterpret_cast<intptr_t>(&bits)), 0);
}

int TestLiveEngine::DeliverAudio(uint8_t slot, LiveAudio* audio) {
  const std::optional<LiveEntryPoints> entries = Entries();
  if (!entries || entries->KMX_GetRawAudio == nullptr) return -1;
  return entries->KMX_GetRawAudio(slot, static_cast<long>(reinterpret_cast<intptr_t>(audio)), 0);
}

int TestLiveEngine::ReportError(int slot, int code) {
  const std::optional<LiveEntryPoints> entries = Entries();
  if (!entries || entries->KMX_GetCallError == nullptr) return -1;
  {
    std::lock_guard lock(mutex_);
    // Logged before the entry point runs, so code it triggers already finds the report through
    // ErrorsReported. With no entry point nothing is logged.
    errors_.emplace_back(slot, code);
  }
  return entries->KMX_GetCallError(slot, code, 0, 0);
}

int TestLiveEngine::ErrorsReported(int code, int32_t slot) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(errors_.begin(), errors_.end(), [&](const std::pair<int, int>& error) {
    return error.second == code && (slot == kAnySlot || error.first == slot);
  }));
}

int64_t TestLiveEngine::Delivered(DeliveryKind kind, int32_t slot) const {
  const std::size_t index = KindIndex(kind);
  if (slot != kAnySlot) {
    // Slots 0 to 16 have a row in delivered_, hence its kEngineSlots + 1 rows; other slots answer
    // 0.
    if (slot < 0 || slot > kEngineSlots) return 0;
    return delivered_[static_cast<std::size_t>(slot)][index].load();
  }
  int64_t total = 0;
  for (const auto& counts : delivered_) total += counts[index].load();
  return total;
}

// --- Engine threads.

void TestLiveEngine::RunOnEngineThread(std::function<void()> work) {
  std::lock_guard lock(threads_mutex_);
  engine_threads_.emplace_back(std::move(work));
}

void TestLiveEngine::JoinEngineThreads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threads_mutex_);
    // Taking the list out lets the joins wait without threads_mutex_, so work that is still
    // running can call RunOnEngineThread without a deadlock.
    threads.swap(engine_threads_);
  }
  for (std::thread& thread : threads) thread.join();
}

void TestLiveEngine::StartFeeding(FeedPlan plan) {
  std::lock_guard lock(threads_mutex_);
  // Cleared before the thread starts: a flag left set by an earlier StopFeeding would end the new
  // feeder before its first delivery.
  stop_feeding_.store(false);
  feeders_.emplace_back([this, plan = std::move(plan)]() mutable { Feed(std::move(plan)); });
}

void TestLiveEngine::StartFeeding(uint8_t slot, unsigned kinds, std::chrono::microseconds period) {
  FeedPlan plan;
  plan.slot = slot;
  plan.kinds = kinds;
  plan.period = period;
  StartFeeding(std::move(plan));
}

void TestLiveEngine::StopFeeding() {
  std::vector<std::thread> feeders;
  {
    std::lock_guard lock(threads_mutex_);
    stop_feeding_.store(true);
    feeders.swap(feeders_);
  }
  // A feeder looks at the flag once per round, so a join can last for a round of deliveries plus
  // one period.
  for (std::thread& feeder : feeders) feeder.join();
}

void TestLiveEngine::Feed(FeedPlan plan) {
  // A slot above 16 is still delivered but not counted, as its index would lie past the end of
  // delivered_.
  const bool counted = plan.slot <= kEngineSlots;
  auto count = [&](DeliveryKind kind) {
    if (counted) delivered_[plan.slot][KindIndex(kind)].fetch_add(1);
  };
  while (!stop_feeding_.load()) {
    // A negative answer is not counted, which covers the -1 for a missing entry point. A feeder
    // may therefore start before registration, and its counts begin once the table is there. With
    // kinds 5 each round delivers a picture and then sound.
    if ((plan.kinds & kDeliverPictures) != 0 && DeliverPicture(plan.slot, plan.picture.frame()) >= 0) {
      count(kDeliverPictures);
    }
    if ((plan.kinds & kDeliverBits) != 0 && DeliverBits(plan.slot, plan.bits.bits()) >= 0) count(kDeliverBits);
    if ((plan.kinds & kDeliverAudio) != 0 && DeliverAudio(plan.slot, plan.audio.address()) >= 0) {
      count(kDeliverAudio);
    }
    if (plan.period.count() > 0) {
      std::this_thread::sleep_for(plan.period);
    } else {
      // A period of 0 means no pause, so the feeder offers the processor to other threads between
      // rounds.
      std::this_thread::yield();
    }
  }
}

}  // namespace dvr::test
