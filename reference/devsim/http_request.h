// A request as the device reads it: the method, the path and the query
// arguments in the order they came, percent-decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dvr::devsim {

struct HttpRequest {
  std::string method;
  std::string raw_uri;  // path and query exactly as received
  std::string path;     // the path, percent-decoded
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in the order received

  // The first value of a query argument, if present.
  std::optional<std::string> Argument(std::string_view name) const;
};

// Percent-decodes %XX sequences; everything else, '+' included, stays as it is.
std::string PercentDecode(std::string_view text);
// Splits "path?query" into a request's path and arguments.
void SplitUri(std::string_view raw_uri, HttpRequest* request);

}  // namespace dvr::devsim
