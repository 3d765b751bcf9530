/*
 * Answers a recording request in two forms. Without a piece argument the reply describes the
 * recording and lists the file sizes of its pieces; with one, ReplyRange returns a byte range of
 * that piece's kmx or idx file. A client can thus read the sizes first and then fetch the ranges.
 * Served ranges count against the device's optional byte allowance, and the range that would
 * exceed it drops the connection instead.
 */
#include "reference/devsim/recording_requests.h"

#include <microhttpd.h>

#include <cstdio>
#include <fstream>

#include "reference/devsim/cgi_support.h"
#include "reference/devsim/request_notes.h"

namespace dvr::devsim {

namespace {

constexpr std::string_view kBytesContentType = "application/octet-stream";

std::string SlashTime(const SYSTEMTIME& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

std::string Description(const DiskRecording& recording) {
  std::string text = "Name=" + recording.name + "\nStart=" + SlashTime(recording.start) +
                     "\nSeconds=" + std::to_string(recording.seconds) +
                     "\nPieces=" + std::to_string(recording.pieces.size()) + "\n";
  // Pieces are numbered from 0, the same index the piece argument takes.
  for (std::size_t i = 0; i < recording.pieces.size(); ++i) {
    const std::string piece = "Piece" + std::to_string(i);
    text += piece + ".Kmx=" + std::to_string(recording.pieces[i].kmx_bytes) + "\n";
    text += piece + ".Idx=" + std::to_string(recording.pieces[i].idx_bytes) + "\n";
  }
  return text;
}

void NotFound(HttpExchange& exchange, std::string_view reason) {
  exchange.ReplyText(MHD_HTTP_NOT_FOUND, "ERROR: " + std::string(reason) + "\n");
}

// Whether a range of length bytes goes past what may still be served
// before a cut; the cut then happens, once.
bool CutsTheNetwork(SimulatedDevice::Impl& device, std::size_t length) {
  std::lock_guard lock(device.mutex);
  auto& left = device.recording_bytes_before_cut;
  if (!left) return false;
  // With 100 bytes left, a range of 60 leaves 40; one of 40 then still passes and leaves 0, while
  // one of 41 cuts. The reset disarms the limit, so later ranges pass uncounted.
  if (length > *left) {
    left.reset();
    return true;
  }
  *left -= length;
  return false;
}

// Bytes offset .. offset + length of one piece's file (fewer at its end).
void ReplyRange(SimulatedDevice::Impl& device, HttpExchange& exchange, const DiskRecording& recording) {
  const HttpRequest& request = exchange.request();
  const auto piece = IntArgument(request, "piece");
  const auto file = request.Argument("file");
  const auto offset = IntArgument(request, "offset");
  const auto length = IntArgument(request, "length");
  // A missing file argument equals neither name and is refused here too.
  if (!piece || !offset || !length || (file != "kmx" && file != "idx") || *offset < 0 || *length < 1 ||
      *length > kMaxRecordingRange) {
    return exchange.ReplyText(MHD_HTTP_BAD_REQUEST, "ERROR: piece, file=kmx|idx, offset, length\n");
  }
  if (*piece < 0 || static_cast<std::size_t>(*piece) >= recording.pieces.size()) return NotFound(exchange, "no such piece");
  const RecordingPiece& part = recording.pieces[static_cast<std::size_t>(*piece)];
  const uint64_t size = file == "kmx" ? part.kmx_bytes : part.idx_bytes;
  const uint64_t start = static_cast<uint64_t>(*offset);
  // An offset equal to the size is allowed and gives an empty 200 reply.
  if (start > size) return exchange.ReplyText(MHD_HTTP_RANGE_NOT_SATISFIABLE, "ERROR: offset past the end\n");
  // Shortened at the end of the file: size 1000, offset 900 and length 200 give 100 bytes.
  std::string bytes(std::min<uint64_t>(size - start, static_cast<uint64_t>(*length)), '\0');
  std::ifstream in(file == "kmx" ? part.kmx_path : part.idx_path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(start));
  // The size comes from the recording's entry, so a file that is missing or shorter than that
  // fails here rather than sending padding.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    return exchange.ReplyText(MHD_HTTP_INTERNAL_SERVER_ERROR, "ERROR: cannot read the piece\n");
  }
  // Checked after the read, so that failed requests use up none of the allowance and the bytes
  // really available are what counts.
  if (CutsTheNetwork(device, bytes.size())) return exchange.Drop();
  exchange.ReplyText(MHD_HTTP_OK, std::move(bytes), kBytesContentType);
}

}  // namespace

void HandleRecording(SimulatedDevice::Impl& device, HttpExchange& exchange, const Caller&, RequestNotes& notes) {
  const HttpRequest& request = exchange.request();
  const auto disk = IntArgument(request, "disk");
  const auto number = IntArgument(request, "number");
  if (!disk || !number) return exchange.ReplyText(MHD_HTTP_BAD_REQUEST, "ERROR: disk and number\n");
  const DiskRecording* recording = device.recordings == nullptr ? nullptr : device.recordings->Find(*disk, *number);
  if (recording == nullptr) return NotFound(exchange, "no such recording");
  // Noted before the range is examined, so refused and dropped ranges carry the recording's name
  // as well.
  notes.extra["recording"] = recording->name;
  if (!HasArgument(request, "piece")) return exchange.ReplyText(MHD_HTTP_OK, Description(*recording));
  ReplyRange(device, exchange, *recording);
}

}  // namespace dvr::devsim
