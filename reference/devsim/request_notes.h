// What a request handler adds to the request's log entry.
#pragma once

#include <nlohmann/json.hpp>

namespace dvr::devsim {

struct RequestNotes {
  nlohmann::json extra = nlohmann::json::object();
};

}  // namespace dvr::devsim
