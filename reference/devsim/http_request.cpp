/*
 * Turns a raw request URI into a decoded path and an ordered argument list. SplitUri cuts at the
 * separators first and decodes each piece afterwards, so an encoded & or = stays inside its name
 * or value. Repeated names are all kept, and Argument returns the first.
 */
#include "reference/devsim/http_request.h"

#include "reference/devsim/reply_grammar.h"

namespace dvr::devsim {

std::optional<std::string> HttpRequest::Argument(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist: "%41" becomes "A", while "%4" and "%zz" are copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigitValue(text[i + 1]);
      const int low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// "/a?x=1%262&&y" gives path "/a" and arguments x="1&2" and y="". raw_uri may be a view of the
// request's own raw_uri, so that field must not be changed here.
void SplitUri(std::string_view raw_uri, HttpRequest* request) {
  const std::size_t mark = raw_uri.find('?');
  request->path = PercentDecode(raw_uri.substr(0, mark));
  request->query.clear();
  if (mark == std::string_view::npos) return;
  std::string_view rest = raw_uri.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view item = rest.substr(0, end);
    if (!item.empty()) {
      const std::size_t equals = item.find('=');
      if (equals == std::string_view::npos) {
        request->query.emplace_back(PercentDecode(item), "");
      } else {
        request->query.emplace_back(PercentDecode(item.substr(0, equals)), PercentDecode(item.substr(equals + 1)));
      }
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
}

}  // namespace dvr::devsim
