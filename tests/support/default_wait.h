// How long a test waits, when it names no time, for something another
// thread or process is to do: bounded, so that a fault fails the test instead
// of hanging it, and far beyond what a slow machine needs (two cores, a
// sanitizer, the rest of the suite running beside it), so that only a fault
// does. Only the waits for what must happen use it; a check that something
// does not happen names its own short time.
#pragma once

#include <chrono>

namespace dvr::test {

inline constexpr std::chrono::milliseconds kDefaultWait{30000};

}  // namespace dvr::test
