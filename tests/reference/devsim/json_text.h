// JSON texts the tests read (request logs, control interface replies,
// dvrhost's output), parsed in one file: nlohmann's parser is a template
// that takes seconds to compile in every file that calls it.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace dvr::test {

// Throws nlohmann::json::parse_error when text is not JSON.
nlohmann::json ParseJson(std::string_view text);

// A discarded value (is_discarded()) when text is not JSON.
nlohmann::json ParseJsonOrDiscarded(std::string_view text);

}  // namespace dvr::test
