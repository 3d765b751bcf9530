/*
 * Wraps compressed pictures and mu-law samples in an MP4 or QuickTime container through
 * libavformat, without decoding them. Open builds the streams and the header, the two public write
 * methods pass through Write with one reused packet, and Finish adds the trailer, closes and
 * renames. The work hangs on context_, so a successful Open has to come first and nothing may be
 * written after Finish. A set part_path_ also marks an unfinished file that the destructor has to
 * remove.
 */
#include "reference/host/mp4_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <cstring>

#include "reference/capturist/kmx_format.h"

namespace dvr::host {
namespace {

constexpr int kPictureTimeBase = 1000;  // milliseconds
constexpr int kSoundRate = 8000;

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

// Runs the access unit through the filter as one packet and takes the side data it attaches. A
// failure at any step falls through to the frees and gives the same empty result as a picture
// without parameter sets, so a caller cannot tell the two apart.
std::vector<unsigned char> H264ParameterSets(const std::vector<unsigned char>& access_unit) {
  std::vector<unsigned char> sets;
  const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
  AVBSFContext* bsf = nullptr;
  if (filter == nullptr || av_bsf_alloc(filter, &bsf) < 0) return sets;
  AVPacket* packet = av_packet_alloc();
  bsf->par_in->codec_id = AV_CODEC_ID_H264;
  if (packet != nullptr && av_bsf_init(bsf) == 0 && av_new_packet(packet, static_cast<int>(access_unit.size())) == 0) {
    std::memcpy(packet->data, access_unit.data(), access_unit.size());
    // Sending hands the packet's buffer to the filter, and receiving fills the same struct with
    // the result. The side data belongs to that packet, so it is copied before the frees below.
    if (av_bsf_send_packet(bsf, packet) == 0 && av_bsf_receive_packet(bsf, packet) == 0) {
      std::size_t size = 0;
      const uint8_t* data = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
      if (data != nullptr) sets.assign(data, data + size);
    }
  }
  av_packet_free(&packet);
  av_bsf_free(&bsf);
  return sets;
}

Mp4Writer::~Mp4Writer() {
  Close();
  if (!part_path_.empty()) std::remove(part_path_.c_str());
}

// May run twice, from Finish and again from the destructor, so context_ and packet_ end up null.
// Freeing the context frees its streams too: pictures_ and sound_ must not be used afterwards.
void Mp4Writer::Close() {
  if (context_ != nullptr) {
    avio_closep(&context_->pb);
    avformat_free_context(context_);
    context_ = nullptr;
  }
  av_packet_free(&packet_);
}

bool Mp4Writer::Open(const std::string& path, const PictureFormat& pictures, bool sound, std::string* error) {
  path_ = path;
  // The MP4 muxer has no sample entry for mu-law; the QuickTime one does.
  const char* muxer = sound ? "mov" : "mp4";
  if (avformat_alloc_output_context2(&context_, nullptr, muxer, nullptr) < 0 || context_ == nullptr ||
      (packet_ = av_packet_alloc()) == nullptr) {
    *error = std::string("libavformat has no ") + muxer + " muxer";
    return false;
  }
  pictures_ = avformat_new_stream(context_, nullptr);
  if (pictures_ == nullptr) return *error = "out of memory", false;
  AVCodecParameters* picture = pictures_->codecpar;
  picture->codec_type = AVMEDIA_TYPE_VIDEO;
  picture->codec_id = pictures.coding == kmx::kCodingH264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MJPEG;
  picture->width = pictures.width;
  picture->height = pictures.height;
  if (!pictures.parameter_sets.empty()) {
    const std::size_t size = pictures.parameter_sets.size();
    // The context frees extradata itself, so the buffer has to come from FFmpeg's allocator; the
    // zeroed padding is for its bit readers, which may read past the end.
    picture->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (picture->extradata == nullptr) return *error = "out of memory", false;
    std::memcpy(picture->extradata, pictures.parameter_sets.data(), size);
    picture->extradata_size = static_cast<int>(size);
  }
  pictures_->time_base = AVRational{1, kPictureTimeBase};
  if (sound) {
    sound_ = avformat_new_stream(context_, nullptr);
    if (sound_ == nullptr) return *error = "out of memory", false;
    AVCodecParameters* audio = sound_->codecpar;
    audio->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codec_id = AV_CODEC_ID_PCM_MULAW;
    audio->sample_rate = kSoundRate;
    audio->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    audio->bits_per_coded_sample = 8;
    // One byte is one sample, which lets WriteSound pass count as both size and duration.
    audio->block_align = 1;
    sound_->time_base = AVRational{1, kSoundRate};
  }
  part_path_ = path + ".part";
  int result = avio_open(&context_->pb, part_path_.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) {
    // Nothing was opened, so the destructor must not remove a file of that name. After a later
    // failure the path stays set and the partial file goes.
    part_path_.clear();
    *error = "cannot create " + path + ".part: " + ErrorText(result);
    return false;
  }
  result = avformat_write_header(context_, nullptr);
  if (result < 0) {
    *error = "cannot write the header of " + path + ": " + ErrorText(result);
    return false;
  }
  return true;
}

// Takes pts and duration in units of 1/time_base second. One stamp serves as pts and dts, so
// pictures must come in display order with rising times. av_write_frame does not interleave: the
// caller has to hand over sound and pictures already ordered by time.
bool Mp4Writer::Write(AVStream* stream, const unsigned char* data, std::size_t size, int64_t pts, int64_t duration,
                      int time_base, bool key) {
  // The payload is only read during the call: no copy is made.
  packet_->data = const_cast<unsigned char*>(data);
  packet_->size = static_cast<int>(size);
  packet_->stream_index = stream->index;
  packet_->pts = packet_->dts = pts;
  packet_->duration = duration;
  packet_->flags = key ? AV_PKT_FLAG_KEY : 0;
  // The muxer may have replaced the stream's time base while writing the header. If it chose
  // 1/16000, a picture at 40 ms gets the stamp 640.
  av_packet_rescale_ts(packet_, AVRational{1, time_base}, stream->time_base);
  const int result = av_write_frame(context_, packet_);
  packet_->data = nullptr;
  packet_->size = 0;
  return result >= 0;
}

bool Mp4Writer::WritePicture(const std::vector<unsigned char>& payload, int64_t pts, int64_t duration, bool key) {
  return Write(pictures_, payload.data(), payload.size(), pts, duration, kPictureTimeBase, key);
}

bool Mp4Writer::WriteSound(const unsigned char* samples, std::size_t count, int64_t pts) {
  return sound_ != nullptr && Write(sound_, samples, count, pts, static_cast<int64_t>(count), kSoundRate, true);
}

bool Mp4Writer::Finish(std::string* error) {
  int result = av_write_trailer(context_);
  // Buffered bytes may be written only at this point, so a full disk can first show up here. Close
  // would drop that result, hence the separate call before it.
  if (result == 0) result = avio_closep(&context_->pb);
  Close();
  if (result < 0) {
    *error = "cannot write " + path_ + ": " + ErrorText(result);
    return false;
  }
  // Comes last, so the final name only ever gets a complete file. If it fails, part_path_ stays
  // set and the destructor removes the partial file.
  if (std::rename(part_path_.c_str(), path_.c_str()) != 0) {
    *error = "cannot rename " + part_path_ + " to " + path_;
    return false;
  }
  part_path_.clear();
  return true;
}

}  // namespace dvr::host
