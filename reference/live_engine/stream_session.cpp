/*
 * Runs one connection's picture thread and, when wanted, its sound thread. Start blocks on a
 * promise that the picture thread fulfils through Opened, and only then may sound begin. Pictures
 * come either from the device's multipart HTTP stream or from FFmpeg; both paths end in
 * TakePicture, which decodes, restarts the stall clock and delivers. The stop flags and the stall
 * clock are what get a thread out of a waiting read, so Stop sets its flags before it joins.
 */
#include "reference/live_engine/stream_session.h"

#include <array>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "reference/live_engine/http_stream.h"
#include "reference/live_engine/multipart_reader.h"
#include "platform/local_time.h"
#include "reference/live_engine/sound_format.h"
#include "reference/live_engine/stream_cameras.h"

namespace dvr::live_engine {
namespace {

// A JPEG ends with its end-of-image marker; some servers add a few bytes
// (a line end) after it, never more than this.
constexpr std::size_t kJpegTrailerSlack = 16;
constexpr uint8_t kJpegMarker = 0xFF;
constexpr uint8_t kJpegEndOfImage = 0xD9;

// A JPEG cut short decodes into a partly grey picture without an error;
// its missing end-of-image marker tells it.
bool IsCompleteJpeg(const uint8_t* data, std::size_t size) {
  // With size 100, from is 82 and the loop tests the byte pairs from 98/99 down to 82/83, so up to
  // 16 bytes may follow the marker. Below 2 bytes the loop does not run and the picture counts as
  // incomplete; since at stops at from + 2, it cannot wrap below zero.
  const std::size_t from = size > kJpegTrailerSlack + 2 ? size - kJpegTrailerSlack - 2 : 0;
  for (std::size_t at = size; at >= from + 2; --at) {
    if (data[at - 2] == kJpegMarker && data[at - 1] == kJpegEndOfImage) return true;
  }
  return false;
}

uint8_t CodingOf(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_MJPEG:
      return kCodingMjpeg;
    case AV_CODEC_ID_H264:
      return kCodingH264;
    default:
      return kCodingOther;
  }
}

std::string Credentials(const StreamTarget& target) { return target.user + ":" + target.password; }

}  // namespace

// settings is kept by reference and must outlive the session. plan is moved into plan_, so the
// later members read plan_, which is declared before them and therefore already filled.
StreamSession::StreamSession(const EngineSettings& settings, SessionPlan plan)
    : settings_(settings),
      plan_(std::move(plan)),
      delivery_(plan_.slot, plan_.target.channel, plan_.entry_points),
      display_mode_(plan_.display_mode),
      picture_scale_(plan_.picture_scale) {}

StreamSession::~StreamSession() { Stop(); }

bool StreamSession::Start() {
  // Set before the thread exists, because InterruptTemplatedStream reads it there without a lock.
  open_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.connect_timeout_ms);
  std::future<bool> opened = open_result_.get_future();
  picture_thread_ = std::thread([this] { RunPictures(); });
  if (!opened.get()) {
    // The thread ends by itself after a failed open; joining it here makes open_error_ final
    // before the caller reads it.
    picture_thread_.join();
    return false;
  }
  SetDisplayMode(display_mode_.load());
  return true;
}

void StreamSession::SetDisplayMode(int mode) {
  display_mode_.store(mode);
  if (mode != kDisplayVideoAndSound || !plan_.sound || !settings_.device_protocol()) {
    StopSound();
    return;
  }
  std::lock_guard lock(sound_mutex_);
  // A running stream is left alone, so setting mode 3 again does not interrupt sound; if the
  // device has ended the stream, the same call starts it anew. The old thread must be joined
  // first, as assigning to a joinable std::thread terminates the process.
  if (sound_running_.load()) return;
  if (sound_thread_.joinable()) sound_thread_.join();  // a sound stream the device ended
  sound_stop_.store(false);
  // Set before the thread starts; set afterwards, it could overwrite the false of a stream that
  // ended at once and block later restarts.
  sound_running_.store(true);
  sound_thread_ = std::thread([this] {
    RunSound();
    sound_running_.store(false);
  });
}

void StreamSession::StopSound() {
  // Joining under the lock cannot deadlock with RunSound, which does not take sound_mutex_.
  std::lock_guard lock(sound_mutex_);
  sound_stop_.store(true);
  if (sound_thread_.joinable()) sound_thread_.join();
}

void StreamSession::Stop() {
  stop_.store(true);
  StopSound();
  if (picture_thread_.joinable()) picture_thread_.join();
}

// The first call decides the result and later ones return early, since setting a promise twice
// throws. RunPictures relies on this when it calls Opened(false) after every run.
void StreamSession::Opened(bool opened) {
  if (open_reported_) return;
  open_reported_ = true;
  if (opened) {
    // last_picture_ starts at 0, so without this Stalled would be true as soon as opened_ is set,
    // before a first picture could come.
    PictureArrived();
    opened_.store(true);
  }
  open_result_.set_value(opened);
}

void StreamSession::PictureArrived() { last_picture_.store(std::chrono::steady_clock::now().time_since_epoch().count()); }

void StreamSession::RememberPictureTime(const SYSTEMTIME& time) {
  std::lock_guard lock(picture_time_mutex_);
  picture_time_ = time;
}

std::optional<SYSTEMTIME> StreamSession::LastPictureTime() const {
  std::lock_guard lock(picture_time_mutex_);
  return picture_time_;
}

bool StreamSession::Stalled() const {
  const std::chrono::steady_clock::time_point last{std::chrono::steady_clock::duration(last_picture_.load())};
  return std::chrono::steady_clock::now() - last > std::chrono::milliseconds(settings_.stall_time_ms);
}

void StreamSession::RunPictures() {
  const bool own_protocol = plan_.stream_url.empty() && settings_.video_url_template.empty();
  const bool ended = own_protocol ? RunDevicePictures() : RunTemplatedPictures();
  // Fulfils the promise on every path that failed to open; otherwise Start would wait forever. A
  // break is reported only for a stream that had opened and was not stopped by the host.
  Opened(false);
  if (ended && opened_.load() && !stop_.load()) delivery_.Break();
}

bool StreamSession::TakePicture(media::PictureDecoder& decoder, std::span<const uint8_t> bytes, const AVPacket* packet,
                                uint8_t kind, uint8_t coding, const std::optional<SYSTEMTIME>& device_time) {
  if (coding == kCodingMjpeg && !IsCompleteJpeg(bytes.data(), bytes.size())) return true;  // skipped; the stall clock runs on
  // With nothing to show, the picture is still decoded: that keeps the stall clock and the
  // decoder's width and height current for the compressed frame below.
  const bool show = display_mode_.load() != kDisplayNothing;
  decoder.SetJpegScale(picture_scale_.load());
  const media::PictureSink sink = [&](const media::BgraPicture& picture) { delivery_.Picture(picture, device_time); };
  const int decoded = packet != nullptr ? decoder.Decode(packet, show, sink)
                                        : decoder.Decode(bytes.data(), bytes.size(), show, sink);
  // A picture above the size limits ends the stream: it is reported as a break.
  if (decoded < 0) return false;
  // Bytes that yield no picture do not restart the stall clock, so a stream that sends only
  // undecodable data still ends as stalled.
  if (decoded > 0) PictureArrived();
  if (device_time) RememberPictureTime(*device_time);
  delivery_.Bits(CompressedFrame{bytes.data(), bytes.size(), kind, coding, decoder.width(), decoder.height(), device_time});
  return true;
}

bool StreamSession::RunDevicePictures() {
  media::PictureDecoder decoder;
  if (!decoder.Open(AV_CODEC_ID_MJPEG)) return false;
  std::optional<MultipartReader> reader;
  bool decoding = true;
  // Each part is decoded from the reader's own buffer, without a copy.
  const auto take_part = [&](const MultipartPart& part) {
    // One Feed can complete several parts; those after a stop or a failed decode are dropped here.
    if (stop_.load() || !decoding) return;
    decoding = TakePicture(decoder, part.body, nullptr, kFrameKindKeyPicture, kCodingMjpeg, part.device_time);
  };
  HttpStream::Callbacks callbacks;
  callbacks.opened = [&](std::string_view content_type) {
    const std::string boundary = MultipartBoundary(content_type);
    if (boundary.empty()) return false;
    reader.emplace(boundary);
    // The open succeeds on the response headers, before any picture. From here on the stall time
    // limits the wait for the first one.
    Opened(true);
    return true;
  };
  // decoding is read after Feed, so a failure inside take_part ends the stream in the same call.
  // reader must have been filled by opened before this runs.
  callbacks.body = [&](const uint8_t* bytes, std::size_t size) { return reader->Feed(bytes, size, take_part) && decoding; };
  callbacks.stalled = [this] { return Stalled(); };

  const std::string url = DeviceRoot(plan_.target) + "/kmx/video?channel=" + std::to_string(plan_.target.channel);
  HttpStream stream(stop_);
  const StreamEnd end = stream.Run(url, Credentials(plan_.target).c_str(), settings_.connect_timeout_ms, callbacks);
  return end != StreamEnd::kStopped;
}

// FFmpeg polls this during blocking calls and aborts them on 1. Until Opened(true) the connect
// deadline applies, covering both opening the input and probing its streams; afterwards the stall
// time does.
int StreamSession::InterruptTemplatedStream(void* opaque) {
  const auto* session = static_cast<const StreamSession*>(opaque);
  if (session->stop_.load()) return 1;
  if (!session->opened_.load()) return std::chrono::steady_clock::now() >= session->open_deadline_ ? 1 : 0;
  return session->Stalled() ? 1 : 0;
}

bool StreamSession::RunTemplatedPictures() {
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) return false;
  format->interrupt_callback.callback = &StreamSession::InterruptTemplatedStream;
  format->interrupt_callback.opaque = this;
  AVDictionary* options = nullptr;
  if (!settings_.stream_options.empty()) av_dict_parse_string(&options, settings_.stream_options.c_str(), "=", ":", 0);
  const bool stream_camera = !plan_.stream_url.empty();
  const std::string url = stream_camera
                              ? UrlWithCredentials(plan_.stream_url, plan_.target.user, plan_.target.password)
                              : ExpandUrlTemplate(settings_.video_url_template, plan_.target);
  const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);  // frees format on failure
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  if (opened < 0) {
    open_error_ = opened;
    return false;
  }

  media::PictureDecoder decoder;
  AVPacket* packet = av_packet_alloc();
  int index = -1;
  if (packet != nullptr && avformat_find_stream_info(format, nullptr) >= 0) {
    index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  }
  // A failed packet allocation or probe leaves index at -1 and shares this exit; testing index
  // first keeps it from being used on streams.
  if (index < 0 || !decoder.Open(format->streams[index]->codecpar)) {
    open_error_ = AVERROR_STREAM_NOT_FOUND;
    av_packet_free(&packet);
    avformat_close_input(&format);
    return false;
  }
  const uint8_t coding = CodingOf(format->streams[index]->codecpar->codec_id);
  Opened(true);
  // End of file, a read error and an interrupt all leave the loop the same way; RunPictures then
  // tells a break from a stop by stop_.
  while (!stop_.load() && av_read_frame(format, packet) >= 0) {
    bool decoding = true;
    if (packet->stream_index == index) {
      // Each MJPEG frame stands alone, so it counts as a key picture whatever the packet flag
      // says.
      const bool key = coding == kCodingMjpeg || (packet->flags & AV_PKT_FLAG_KEY) != 0;
      // A stream camera's frames carry this computer's clock, so the
      // library never sets the clock of a camera it cannot reach that way.
      const std::optional<SYSTEMTIME> time =
          stream_camera ? std::optional<SYSTEMTIME>(platform::LocalTimeNow()) : std::nullopt;
      decoding = TakePicture(decoder, {packet->data, static_cast<std::size_t>(packet->size)}, packet,
                             key ? kFrameKindKeyPicture : kFrameKindPicture, coding, time);
    }
    av_packet_unref(packet);
    if (!decoding) break;
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return true;
}

void StreamSession::RunSound() {
  std::vector<uint8_t> mu_law;
  mu_law.reserve(kSoundBlockSamples);
  std::array<int16_t, kSoundBlockSamples> linear{};
  const bool pictures_carry_clock = settings_.video_url_template.empty();
  HttpStream::Callbacks callbacks;
  callbacks.opened = [](std::string_view) { return true; };
  callbacks.body = [&](const uint8_t* bytes, std::size_t size) {
    for (std::size_t at = 0; at < size; ++at) {
      mu_law.push_back(bytes[at]);
      // Blocks are cut regardless of how the network splits the data: 1500 bytes give one block of
      // 1024 and leave 476 for the next call. A remainder at the end of the stream is not
      // delivered.
      if (mu_law.size() < kSoundBlockSamples) continue;
      // Where pictures carry the device clock, sound carries the clock of the
      // last picture; sound before the first such picture is not recorded
      // (the library drops it anyway until a picture has come).
      const std::optional<SYSTEMTIME> time = pictures_carry_clock ? LastPictureTime() : std::nullopt;
      if (time || !pictures_carry_clock) {
        delivery_.Bits(CompressedFrame{mu_law.data(), mu_law.size(), kFrameKindSound, kCodingOther, 0, 0, time});
      }
      for (std::size_t sample = 0; sample < mu_law.size(); ++sample) linear[sample] = DecodeMuLaw(mu_law[sample]);
      // Sound is played even when the block was held back from recording for lack of a clock.
      delivery_.Sound(linear.data(), mu_law.size());
      mu_law.clear();
    }
    return true;
  };
  callbacks.stalled = [] { return false; };
  const std::string url = DeviceRoot(plan_.target) + "/kmx/audio?channel=" + std::to_string(plan_.audio_channel);
  // Watching sound_stop_ rather than stop_ lets sound be switched off while pictures go on. The
  // result of Run is not used: the end of sound is no break of the connection.
  HttpStream stream(sound_stop_);
  stream.Run(url, Credentials(plan_.target).c_str(), settings_.connect_timeout_ms, callbacks);
}

}  // namespace dvr::live_engine
