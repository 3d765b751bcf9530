// Every export of the libraries runs its body through Guarded, so that no
// exception leaves a library: anything thrown becomes the export's failure
// result.
#pragma once

#include <utility>

namespace dvr {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace dvr
