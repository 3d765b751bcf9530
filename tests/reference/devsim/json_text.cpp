/*
 * Wraps nlohmann's parser twice: once throwing on bad text, once with exceptions switched off.
 */
#include "tests/reference/devsim/json_text.h"

namespace dvr::test {

nlohmann::json ParseJson(std::string_view text) { return nlohmann::json::parse(text); }

nlohmann::json ParseJsonOrDiscarded(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

}  // namespace dvr::test
