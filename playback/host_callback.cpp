#include "playback/host_callback.h"

namespace dvr::playback {
namespace {

thread_local int callback_depth = 0;

}  // namespace

HostCallbackScope::HostCallbackScope() { ++callback_depth; }

HostCallbackScope::~HostCallbackScope() { --callback_depth; }

bool InsideHostCallback() { return callback_depth > 0; }

}  // namespace dvr::playback
