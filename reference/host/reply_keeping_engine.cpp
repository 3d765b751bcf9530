/*
 * Forwards each engine operation to an inner engine and notes, on the way back, what two of them
 * produced. Connect copies the PTZ protocol bytes out of the block after a successful login, and
 * HttpGet counts requests and keeps the latest reply. The accessors read these notes under the
 * same mutex. RefusalText turns them into a message, for which its caller must have taken
 * requests() before issuing the command.
 */
#include "reference/host/reply_keeping_engine.h"

#include <cstddef>

namespace dvr::host {

namespace {

// The connection block's PTZ protocol bytes: the master port's, and channel n's at 220 + 8n.
constexpr std::size_t kMasterProtocolOffset = 208;
constexpr std::size_t kChannelProtocolOffset = 220;
constexpr std::size_t kChannelStride = 8;
constexpr std::size_t kChannels = 16;

// Lines joined by single blanks, without the trailing line break.
std::string ReplyLine(const char* text, std::size_t length) {
  std::string line;
  for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A "\r\n" pair or a run of empty lines gives one blank, and line breaks at the start give
      // none.
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

// Every operation goes on to the inner engine; Connect and HttpGet keep what they see.
const LiveEngineOps ReplyKeepingEngine::kOps = {
    [](LiveEngine* e, const LiveEntryPoints* table) { return Of(e).inner_->ops->RegisterCallbacks(Of(e).inner_, table); },
    &ReplyKeepingEngine::Connect,
    [](LiveEngine* e, int32_t slot) { return Of(e).inner_->ops->Start(Of(e).inner_, slot); },
    [](LiveEngine* e, int32_t slot) { return Of(e).inner_->ops->Disconnect(Of(e).inner_, slot); },
    [](LiveEngine* e, int32_t slot, int32_t mode) { return Of(e).inner_->ops->SetDisplayMode(Of(e).inner_, slot, mode); },
    [](LiveEngine* e, int32_t slot, int32_t code, int32_t value, int32_t zero1, int32_t zero2) {
      return Of(e).inner_->ops->ServerCommand(Of(e).inner_, slot, code, value, zero1, zero2);
    },
    [](LiveEngine* e, int32_t format_flag, int32_t one, const void* source, int32_t source_width, int32_t source_height,
       void* destination, int32_t width, int32_t height, int32_t zero1, int32_t zero2) {
      return Of(e).inner_->ops->ScalePicture(Of(e).inner_, format_flag, one, source, source_width, source_height,
                                             destination, width, height, zero1, zero2);
    },
    &ReplyKeepingEngine::HttpGet,
};

// The library is handed the address of front_.base. Of() casts that pointer back to Front, which
// works only while base is Front's first member.
ReplyKeepingEngine::ReplyKeepingEngine(LiveEngine* inner) : inner_(inner), front_{{&kOps}, this} {}

int32_t ReplyKeepingEngine::Connect(LiveEngine* engine, int32_t* slot, void* block, int32_t size, int32_t zero) {
  ReplyKeepingEngine& self = Of(engine);
  // The inner engine goes first, since the protocol bytes are read from the block as it stands
  // after the login.
  const int32_t result = self.inner_->ops->Connect(self.inner_, slot, block, size, zero);
  // Offset of the last byte read: 220 + 8 * 16 = 348. The block must therefore be at least 349
  // bytes long, or nothing is kept.
  const std::size_t last = kChannelProtocolOffset + kChannelStride * kChannels;
  if (result == 1 && slot != nullptr && block != nullptr && size > 0 && static_cast<std::size_t>(size) > last) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    std::array<uint8_t, kPorts> protocols{};
    protocols[0] = bytes[kMasterProtocolOffset];
    for (std::size_t n = 1; n <= kChannels; ++n) protocols[n] = bytes[kChannelProtocolOffset + kChannelStride * n];
    std::lock_guard lock(self.mutex_);
    // A new login on the same slot replaces the protocols of the one before.
    self.protocols_[*slot] = protocols;
  }
  return result;
}

int32_t ReplyKeepingEngine::HttpGet(LiveEngine* engine, int32_t slot, const char* credentials, const char* url,
                                    char* reply, int32_t* length) {
  ReplyKeepingEngine& self = Of(engine);
  // The mutex is taken after this call, so a slow device does not hold up threads that read the
  // notes.
  const int32_t result = self.inner_->ops->HttpGet(self.inner_, slot, credentials, url, reply, length);
  std::lock_guard lock(self.mutex_);
  // Failed requests count too: RefusalText needs to know that one was made, not that it succeeded.
  ++self.requests_;
  const bool replied = result == 1 && reply != nullptr && length != nullptr && *length > 0;
  // A request without a reply empties the text, so an older reply is not shown as the answer to
  // this one.
  self.last_reply_ = replied ? ReplyLine(reply, static_cast<std::size_t>(*length)) : std::string();
  return result;
}

uint64_t ReplyKeepingEngine::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string ReplyKeepingEngine::LastReply() const {
  std::lock_guard lock(mutex_);
  return last_reply_;
}

std::optional<int> ReplyKeepingEngine::PtzProtocol(int slot, int channel) const {
  std::lock_guard lock(mutex_);
  const auto found = protocols_.find(slot);
  // Channel 16 is valid, because index 0 belongs to the device's own port.
  if (found == protocols_.end() || channel < 0 || channel > static_cast<int>(kChannels)) return std::nullopt;
  return found->second[static_cast<std::size_t>(channel)];
}

std::string RefusalText(const ReplyKeepingEngine& replies, uint64_t requests_before, const std::string& what) {
  // An unchanged count means that no HttpGet came through since the caller took it, so LastReply
  // would belong to an earlier command.
  if (replies.requests() == requests_before) {
    return "the library did not send " + what + " (texts holding '&', '#' or a control character, and records it "
           "cannot send, are refused without a request)";
  }
  const std::string reply = replies.LastReply();
  if (reply.empty()) return "the device did not answer " + what;
  return "the device refused " + what + ": " + reply;
}

}  // namespace dvr::host
