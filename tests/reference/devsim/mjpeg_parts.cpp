/*
 * Splits a multipart MJPEG body into its parts and test-decodes single pictures. The parser walks
 * the body with one offset, takes the header block up to the blank line, and trusts Content-Length
 * to find the picture's end. A body that simply stops early still counts as well formed.
 */
#include "tests/reference/devsim/mjpeg_parts.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <vector>

namespace dvr::devsim::test {

namespace {

// The value of a header line "Name: value" in the header block, or empty.
std::string HeaderValue(const std::string& headers, const std::string& name) {
  const std::string key = "\r\n" + name + ": ";
  const std::size_t at = ("\r\n" + headers).find(key);
  if (at == std::string::npos) return {};
  // The match offset counts the CRLF put in front, so 2 comes off: for Content-Type on the first
  // line, 0 + 16 - 2 = 14, where the value begins.
  const std::size_t start = at + key.size() - 2;
  const std::size_t end = headers.find("\r\n", start);
  return headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::vector<MjpegPart> ParseMjpeg(const std::string& body, const std::string& boundary, bool* ok) {
  *ok = true;
  std::vector<MjpegPart> parts;
  const std::string opening = "--" + boundary + "\r\n";
  std::size_t at = 0;
  while (true) {
    const std::size_t header_end = body.find("\r\n\r\n", at);
    if (header_end == std::string::npos) return parts;
    if (body.compare(at, opening.size(), opening) != 0) {
      *ok = false;
      return parts;
    }
    // The + 2 keeps the last header line's CRLF, which HeaderValue searches for as the value's
    // end.
    const std::string headers = body.substr(at + opening.size(), header_end + 2 - at - opening.size());
    const std::string length_text = HeaderValue(headers, "Content-Length");
    if (HeaderValue(headers, "Content-Type") != "image/jpeg" || length_text.empty()) {
      *ok = false;
      return parts;
    }
    const std::size_t length = std::strtoul(length_text.c_str(), nullptr, 10);
    const std::size_t data = header_end + 4;
    // A picture cut off mid-transfer ends the parse with ok still true.
    if (body.size() < data + length + 2) return parts;
    if (body.compare(data + length, 2, "\r\n") != 0) {
      *ok = false;
      return parts;
    }
    parts.push_back({HeaderValue(headers, "X-Device-Time"), body.substr(data, length)});
    at = data + length + 2;
  }
}

bool DecodeJpeg(const std::string& jpeg, int* width, int* height) {
  tjhandle handle = tjInitDecompress();
  if (handle == nullptr) return false;
  int subsampling = 0, colourspace = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(jpeg.data()));
  bool ok = tjDecompressHeader3(handle, bytes, jpeg.size(), width, height, &subsampling, &colourspace) == 0;
  if (ok) {
    // BGRA takes 4 bytes a pixel; the pitch of 0 below means rows packed without padding.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(*width) * *height * 4);
    ok = tjDecompress2(handle, bytes, jpeg.size(), pixels.data(), *width, 0, *height, TJPF_BGRA, 0) == 0;
  }
  tjDestroy(handle);
  return ok;
}

}  // namespace dvr::devsim::test
