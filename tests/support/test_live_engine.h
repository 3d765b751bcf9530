// A live engine for tests. Its operations record every call (operation,
// slot, arguments, for Connect a copy of the block it received, the clock's
// time) and answer what the test scripted, per operation and per slot. It
// keeps the entry points the library registered and delivers pictures,
// frames, sound and error reports through them, on the calling thread or on
// engine threads of its own. Every member may be called from any thread;
// hooks run outside the engine's lock, on the thread that called the
// operation, and may block (see gate.h) or advance a virtual clock.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "live_engine.h"
#include "live_records.h"
#include "tests/support/default_wait.h"
#include "tests/support/live_record_builders.h"

namespace dvr::test {

enum class EngineOperation {
  kRegisterCallbacks,
  kConnect,
  kStart,
  kDisconnect,
  kSetDisplayMode,
  kServerCommand,
  kScalePicture,
  kHttpGet,
};
inline constexpr std::size_t kEngineOperationCount = 8;
static_assert(static_cast<std::size_t>(EngineOperation::kHttpGet) + 1 == kEngineOperationCount);

// Matches every slot in scripts and queries.
inline constexpr int32_t kAnySlot = -1;
inline constexpr int kEngineSlots = 16;

struct EngineCall {
  EngineOperation operation = EngineOperation::kRegisterCallbacks;
  // The slot argument (Connect: the value at the slot address); 0 for
  // RegisterCallbacks and ScalePicture.
  int32_t slot = 0;
  // Every argument after the engine, in order; addresses as integers.
  std::vector<int64_t> arguments;
  // Connect: the block as the library handed it, before any change.
  std::shared_ptr<const ConnectBlock> block;
  // HttpGet: the credentials and the URL.
  std::string credentials;
  std::string url;
  int32_t result = 0;
  // The platform clock (a VirtualClock when one is installed) at the call.
  int64_t milliseconds = 0;
  std::thread::id thread;
};

// The arguments of ScalePicture.
struct ScaleRequest {
  int32_t format_flag;
  int32_t one;
  const void* source;
  int32_t source_width;
  int32_t source_height;
  void* destination;
  int32_t width;
  int32_t height;
};

// The byte at index i of what ScalePicture writes by default (differs from
// PicturePatternByte, so that a scaled copy is told from a plain one).
uint8_t ScalePatternByte(std::size_t index);
// Whether destination starts with width x height x 4 bytes of ScalePatternByte.
bool HoldsScalePattern(const void* destination, int32_t width, int32_t height);

// What the feeding threads deliver; a bit mask.
enum DeliveryKind : unsigned {
  kDeliverPictures = 1u << 0,
  kDeliverBits = 1u << 1,
  kDeliverAudio = 1u << 2,
};

// One feeding thread: delivers its records for slot, every period (0 = as
// fast as it can), until StopFeeding.
struct FeedPlan {
  uint8_t slot = 1;
  unsigned kinds = kDeliverPictures | kDeliverBits;
  std::chrono::microseconds period{0};
  TestPicture picture;
  TestBits bits;
  TestAudio audio;
};

class TestLiveEngine {
 public:
  // Called after the scripted device type and sound flag are written into
  // the block, with the scripted result, which the hook may change.
  using ConnectHook = std::function<void(int32_t slot, ConnectBlock& block, int32_t& result)>;
  // Their results replace the scripted result.
  using ServerCommandHook = std::function<int32_t(int32_t slot, int32_t code, int32_t value)>;
  using ScaleHook = std::function<int32_t(const ScaleRequest& request)>;
  using HttpGetHook = std::function<int32_t(int32_t slot, const std::string& credentials, const std::string& url,
                                            char* reply, int32_t* length)>;

  TestLiveEngine();
  // Stops the feeding threads and joins every engine thread.
  ~TestLiveEngine();
  TestLiveEngine(const TestLiveEngine&) = delete;
  TestLiveEngine& operator=(const TestLiveEngine&) = delete;

  // The object to hand to LiveDllInitial.
  LiveEngine* engine() { return &object_.engine; }

  // --- Scripts. Initially every operation answers 1, except HttpGet (0).
  // kAnySlot sets the result for every slot and drops earlier per-slot ones.
  void SetResult(EngineOperation operation, int32_t result, int32_t slot = kAnySlot);
  // Results consumed one by one, before the scripted result, by the next
  // calls of operation for slot (kAnySlot: for any slot).
  void QueueResults(EngineOperation operation, int32_t slot, const std::vector<int32_t>& results);
  // What Connect writes at block offset 98 (initially 0) and 102 (initially
  // left as received), for slot or every slot.
  void SetDeviceType(int32_t slot, uint16_t device_type);
  void SetSoundFlag(int32_t slot, uint8_t sound_flag);
  void SetConnectHook(ConnectHook hook);
  void SetServerCommandHook(ServerCommandHook hook);
  // Replaces the default, which fills the destination with ScalePatternByte.
  void SetScaleHook(ScaleHook hook);
  void SetHttpGetHook(HttpGetHook hook);
  // HttpGet of exactly url copies reply (cut to the capacity, terminated
  // when there is room) and answers 1. The hook, when set, comes first.
  void SetHttpReply(const std::string& url, const std::string& reply);

  // --- Calls the library made.
  std::vector<EngineCall> Calls() const;
  std::vector<EngineCall> Calls(EngineOperation operation, int32_t slot = kAnySlot) const;
  int Count(EngineOperation operation, int32_t slot = kAnySlot) const;
  // Calls that answered result.
  int CountResults(EngineOperation operation, int32_t result, int32_t slot = kAnySlot) const;
  std::optional<EngineCall> LastCall(EngineOperation operation, int32_t slot = kAnySlot) const;
  // Waits in real time until count such calls in all have been made.
  bool WaitForCalls(EngineOperation operation, int32_t slot, int count,
                    std::chrono::milliseconds timeout = kDefaultWait) const;
  void ClearCalls();

  // --- Deliveries through the registered entry points, on the calling
  // thread. Each returns the entry point's result, or -1 (and delivers
  // nothing) while no entry points are registered.
  bool registered() const;
  LiveEntryPoints entry_points() const;
  int DeliverPicture(uint8_t slot, const LiveFrame& frame);
  int DeliverBits(uint8_t slot, const LiveBits& bits);
  int DeliverAudio(uint8_t slot, LiveAudio* audio);
  int ReportError(int slot, int code);
  // Error reports made with code (for slot).
  int ErrorsReported(int code, int32_t slot = kAnySlot) const;
  // Records delivered by the feeding threads, per kind (one DeliveryKind bit).
  int64_t Delivered(DeliveryKind kind, int32_t slot = kAnySlot) const;

  // --- Engine threads.
  void RunOnEngineThread(std::function<void()> work);
  // Joins every thread started by RunOnEngineThread.
  void JoinEngineThreads();
  void StartFeeding(FeedPlan plan);
  void StartFeeding(uint8_t slot, unsigned kinds, std::chrono::microseconds period);
  // Stops and joins every feeding thread.
  void StopFeeding();

 private:
  struct Object {
    LiveEngine engine;
    TestLiveEngine* owner;
  };
  struct SlotScript {
    std::optional<uint16_t> device_type;
    std::optional<uint8_t> sound_flag;
  };
  static TestLiveEngine& Owner(LiveEngine* engine);
  static int32_t RegisterCallbacksOp(LiveEngine* engine, const LiveEntryPoints* table);
  static int32_t ConnectOp(LiveEngine* engine, int32_t* slot, void* block, int32_t size, int32_t zero);
  static int32_t StartOp(LiveEngine* engine, int32_t slot);
  static int32_t DisconnectOp(LiveEngine* engine, int32_t slot);
  static int32_t SetDisplayModeOp(LiveEngine* engine, int32_t slot, int32_t mode);
  static int32_t ServerCommandOp(LiveEngine* engine, int32_t slot, int32_t code, int32_t value, int32_t zero1,
                                 int32_t zero2);
  static int32_t ScalePictureOp(LiveEngine* engine, int32_t format_flag, int32_t one, const void* source,
                                int32_t source_width, int32_t source_height, void* destination, int32_t width,
                                int32_t height, int32_t zero1, int32_t zero2);
  static int32_t HttpGetOp(LiveEngine* engine, int32_t slot, const char* credentials, const char* url, char* reply,
                           int32_t* length);
  static const LiveEngineOps kOperations;

  // Takes the queued or scripted result of operation for slot.
  int32_t ScriptedResult(EngineOperation operation, int32_t slot);
  void Record(EngineCall call);
  EngineCall NewCall(EngineOperation operation, int32_t slot, std::vector<int64_t> arguments) const;
  std::optional<LiveEntryPoints> Entries() const;
  SlotScript ScriptFor(int32_t slot) const;
  void Feed(FeedPlan plan);

  Object object_;
  mutable std::mutex mutex_;
  mutable std::condition_variable called_;
  std::vector<EngineCall> calls_;
  std::array<int32_t, kEngineOperationCount> results_{};
  std::map<std::pair<EngineOperation, int32_t>, int32_t> slot_results_;
  std::map<std::pair<EngineOperation, int32_t>, std::vector<int32_t>> queued_results_;
  std::map<int32_t, SlotScript> slot_scripts_;
  std::map<std::string, std::string> http_replies_;
  ConnectHook connect_hook_;
  ServerCommandHook server_command_hook_;
  ScaleHook scale_hook_;
  HttpGetHook http_get_hook_;
  std::optional<LiveEntryPoints> entry_points_;
  std::vector<std::pair<int, int>> errors_;   // (slot, code)

  std::array<std::array<std::atomic<int64_t>, 3>, kEngineSlots + 1> delivered_{};
  std::mutex threads_mutex_;
  std::vector<std::thread> engine_threads_;
  std::vector<std::thread> feeders_;
  std::atomic<bool> stop_feeding_{false};
};

}  // namespace dvr::test
