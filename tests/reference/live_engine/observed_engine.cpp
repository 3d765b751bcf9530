/*
 * Callers use the Outer handed out by engine(): its operation table leads to static functions that
 * find their object with From and pass the call to the inner engine. Callbacks travel the other
 * way and carry no object, so they find it through current_, note what passes, and hand it to the
 * entry points kept in library_. RegisterCallbacks therefore has to run before the inner engine
 * reports anything, and the object has to outlive the last callback.
 */
#include "tests/reference/live_engine/observed_engine.h"

namespace dvr::test {

std::atomic<ObservedEngine*> ObservedEngine::current_{nullptr};

const LiveEngineOps ObservedEngine::kOperations{
    &ObservedEngine::RegisterCallbacks, &ObservedEngine::Connect,       &ObservedEngine::Start,
    &ObservedEngine::Disconnect,        &ObservedEngine::SetDisplayMode, &ObservedEngine::ServerCommand,
    &ObservedEngine::ScalePicture,      &ObservedEngine::HttpGet,
};

// A later object takes over current_, and the callbacks of both engines would then reach that one.
ObservedEngine::ObservedEngine(LiveEngine* inner) : inner_(inner), outer_{{&kOperations}, this} { current_.store(this); }

// The callbacks use current_ without a null check, so the inner engine must have stopped calling
// back by this point.
ObservedEngine::~ObservedEngine() { current_.store(nullptr); }

// The cast holds because base is the first member of Outer, so both share one address. It is valid
// only for the pointer that engine() returned.
ObservedEngine* ObservedEngine::From(LiveEngine* engine) { return reinterpret_cast<Outer*>(engine)->owner; }

int32_t ObservedEngine::RegisterCallbacks(LiveEngine* engine, const LiveEntryPoints* table) {
  ObservedEngine* self = From(engine);
  // Copied before the inner engine learns the observed entries, so a callback that comes during
  // registration already finds library_ filled.
  self->library_ = *table;
  // Static, so the table's address stays good after this call returns, even if the inner engine
  // keeps the pointer.
  static const LiveEntryPoints observed{&GetBits, &GetRawAudio, &GetRawImage, &GetCallError};
  return self->inner_->ops->RegisterCallbacks(self->inner_, &observed);
}

int32_t ObservedEngine::Connect(LiveEngine* engine, int32_t* slot, void* block, int32_t size, int32_t zero) {
  LiveEngine* inner = From(engine)->inner_;
  return inner->ops->Connect(inner, slot, block, size, zero);
}

int32_t ObservedEngine::Start(LiveEngine* engine, int32_t slot) {
  LiveEngine* inner = From(engine)->inner_;
  return inner->ops->Start(inner, slot);
}

int32_t ObservedEngine::Disconnect(LiveEngine* engine, int32_t slot) {
  LiveEngine* inner = From(engine)->inner_;
  return inner->ops->Disconnect(inner, slot);
}

int32_t ObservedEngine::SetDisplayMode(LiveEngine* engine, int32_t slot, int32_t mode) {
  LiveEngine* inner = From(engine)->inner_;
  return inner->ops->SetDisplayMode(inner, slot, mode);
}

int32_t ObservedEngine::ServerCommand(LiveEngine* engine, int32_t slot, int32_t code, int32_t value, int32_t a,
                                      int32_t b) {
  LiveEngine* inner = From(engine)->inner_;
  return inner->ops->ServerCommand(inner, slot, code, value, a, b);
}

int32_t ObservedEngine::ScalePicture(LiveEngine* engine, int32_t flag, int32_t one, const void* source,
                                     int32_t source_width, int32_t source_height, void* destination, int32_t width,
                                     int32_t height, int32_t a, int32_t b) {
  LiveEngine* inner = From(engine)->inner_;
  return inner->ops->ScalePicture(inner, flag, one, source, source_width, source_height, destination, width, height, a,
                                  b);
}

int32_t ObservedEngine::HttpGet(LiveEngine* engine, int32_t slot, const char* credentials, const char* url,
                                char* reply, int32_t* length) {
  LiveEngine* inner = From(engine)->inner_;
  return inner->ops->HttpGet(inner, slot, credentials, url, reply, length);
}

int ObservedEngine::GetBits(unsigned char slot, long bits, long extra) {
  return current_.load()->library_.KMX_GetBits(slot, bits, extra);
}

int ObservedEngine::GetRawAudio(unsigned char slot, long audio, long extra) {
  ObservedEngine* self = current_.load();
  const int result = self->library_.KMX_GetRawAudio(slot, audio, extra);
  // Counted after the library has answered. Answers of 1, 0 and 1 leave sound_blocks_ at 3 and
  // sound_queued_ at 2.
  ++self->sound_blocks_;
  if (result == 1) ++self->sound_queued_;
  return result;
}

int ObservedEngine::GetRawImage(unsigned char slot, long frame, long extra) {
  ObservedEngine* self = current_.load();
  // Counted before the library is called, so the picture counts whatever the answer is.
  ++self->pictures_;
  return self->library_.KMX_GetRawImage(slot, frame, extra);
}

void ObservedEngine::BeforeCallError(std::function<void()> step) {
  std::lock_guard lock(step_mutex_);
  before_call_error_ = std::move(step);
}

int ObservedEngine::GetCallError(int slot, int code, int a, int b) {
  ObservedEngine* self = current_.load();
  std::function<void()> step;
  {
    std::lock_guard lock(self->step_mutex_);
    // The step is copied under the lock and run after its release, so a step that blocks, or that
    // calls BeforeCallError itself, does not deadlock on step_mutex_.
    step = self->before_call_error_;
  }
  if (step) step();
  return self->library_.KMX_GetCallError(slot, code, a, b);
}

}  // namespace dvr::test
