// A live engine put in front of the reference engine that keeps what the
// devices answered to the library's configuration requests, so that a
// command the device refuses can show the device's own words
// ("-2 ERROR: no such preset"), and a command the library refused before
// sending anything (a text holding "&") is not taken for the device's answer.
// It also keeps the serial PTZ protocol of each port that the engine wrote
// into a connection's block, which says which serial commands move a head.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "live_engine.h"

namespace dvr::host {

class ReplyKeepingEngine {
 public:
  // inner: the engine every operation goes on to; it outlives this object.
  explicit ReplyKeepingEngine(LiveEngine* inner);
  ReplyKeepingEngine(const ReplyKeepingEngine&) = delete;
  ReplyKeepingEngine& operator=(const ReplyKeepingEngine&) = delete;

  // The engine to hand to the live library.
  LiveEngine* engine() { return &front_.base; }

  // HttpGet calls so far.
  uint64_t requests() const;
  // The last reply of an HttpGet, its lines joined by blanks; empty when
  // that request got no reply.
  std::string LastReply() const;
  // The serial PTZ protocol of the connection on slot: of the device's own
  // port (channel 0) or of recorder channel 1..16; nullopt before a login.
  std::optional<int> PtzProtocol(int slot, int channel) const;

 private:
  // The object the library holds: an engine whose operations find this
  // object through it.
  struct Front {
    LiveEngine base;
    ReplyKeepingEngine* owner;
  };
  static ReplyKeepingEngine& Of(LiveEngine* engine) { return *reinterpret_cast<Front*>(engine)->owner; }
  static int32_t Connect(LiveEngine* engine, int32_t* slot, void* block, int32_t size, int32_t zero);
  static int32_t HttpGet(LiveEngine* engine, int32_t slot, const char* credentials, const char* url, char* reply,
                         int32_t* length);
  static const LiveEngineOps kOps;

  LiveEngine* const inner_;
  Front front_;
  mutable std::mutex mutex_;
  uint64_t requests_ = 0;
  std::string last_reply_;
  static constexpr std::size_t kPorts = 17;  // the device's own, and recorder channels 1..16
  std::map<int, std::array<uint8_t, kPorts>> protocols_;  // by slot
};

// What a refused configuration command becomes for the user: "the device
// answered: <reply>" when a request went out after requests_before, else a
// refusal by the library without a request (what names the command).
std::string RefusalText(const ReplyKeepingEngine& replies, uint64_t requests_before, const std::string& what);

}  // namespace dvr::host
