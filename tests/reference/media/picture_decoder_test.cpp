// The shared picture decoder: JPEGs to BGRA with JPEG's full range, from
// bytes or a packet, pictures of changing sizes, packets that do not decode,
// decoding without conversion, and replacing the decoder with another codec.
#include "reference/media/picture_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/reference/live_engine/test_pictures.h"

namespace dvr::test {
namespace {

using media::BgraPicture;
using media::PictureDecoder;

struct Decoded {
  int count = 0;  // Decode's result
  std::vector<BgraPicture> pictures;
  std::vector<std::vector<uint8_t>> pixels;
};

Decoded DecodeBytes(PictureDecoder& decoder, const std::vector<uint8_t>& bytes, bool convert = true) {
  Decoded decoded;
  decoded.count = decoder.Decode(bytes.data(), bytes.size(), convert, [&](const BgraPicture& picture) {
    decoded.pictures.push_back(picture);
    const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height * media::kBgraBytesPerPixel;
    decoded.pixels.emplace_back(picture.pixels, picture.pixels + size);
  });
  return decoded;
}

// Every pixel within tolerance of (blue, green, red) and opaque.
::testing::AssertionResult AllPixelsAre(const std::vector<uint8_t>& pixels, int blue, int green, int red) {
  constexpr int kTolerance = 3;
  for (std::size_t at = 0; at + 3 < pixels.size(); at += 4) {
    const int expected[3] = {blue, green, red};
    for (int channel = 0; channel < 3; ++channel) {
      if (std::abs(pixels[at + channel] - expected[channel]) > kTolerance) {
        return ::testing::AssertionFailure() << "pixel " << at / 4 << " channel " << channel << " is "
                                             << int{pixels[at + channel]} << ", not " << expected[channel];
      }
    }
    if (pixels[at + 3] != 0xFF) return ::testing::AssertionFailure() << "pixel " << at / 4 << " is not opaque";
  }
  return ::testing::AssertionSuccess();
}

struct Colour {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
};

// The greys between the ends tell full range from video range: read as video
// range, 40 would come out near 28 and 220 near 237.
TEST(PictureDecoderTest, DecodesJpegsToBgraInFullRange) {
  const Colour colours[] = {{0, 0, 0}, {255, 255, 255}, {40, 40, 40}, {220, 220, 220}, {200, 120, 30}};
  PictureDecoder decoder;
  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  EXPECT_EQ(decoder.codec(), AV_CODEC_ID_MJPEG);
  for (const Colour& colour : colours) {
    SCOPED_TRACE(testing::Message() << int{colour.blue} << "," << int{colour.green} << "," << int{colour.red});
    const Decoded decoded = DecodeBytes(decoder, SolidJpeg(64, 48, colour.blue, colour.green, colour.red));
    ASSERT_EQ(decoded.count, 1);
    ASSERT_EQ(decoded.pictures.size(), 1u);
    EXPECT_EQ(decoded.pictures[0].width, 64);
    EXPECT_EQ(decoded.pictures[0].height, 48);
    EXPECT_TRUE(AllPixelsAre(decoded.pixels[0], colour.blue, colour.green, colour.red));
  }
}

TEST(PictureDecoderTest, APacketAndTheSameBytesGiveTheSamePicture) {
  const std::vector<uint8_t> jpeg = SceneJpeg(96, 64, 80);
  PictureDecoder from_bytes;
  PictureDecoder from_packet;
  ASSERT_TRUE(from_bytes.Open(AV_CODEC_ID_MJPEG));
  ASSERT_TRUE(from_packet.Open(AV_CODEC_ID_MJPEG));
  const Decoded bytes = DecodeBytes(from_bytes, jpeg);

  AVPacket* packet = av_packet_alloc();
  ASSERT_NE(packet, nullptr);
  ASSERT_EQ(av_new_packet(packet, static_cast<int>(jpeg.size())), 0);
  std::copy(jpeg.begin(), jpeg.end(), packet->data);
  std::vector<uint8_t> pixels;
  const int count = from_packet.Decode(packet, true, [&](const BgraPicture& picture) {
    pixels.assign(picture.pixels,
                  picture.pixels + static_cast<std::size_t>(picture.width) * picture.height * media::kBgraBytesPerPixel);
  });
  av_packet_free(&packet);

  ASSERT_EQ(bytes.count, 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pixels, bytes.pixels[0]);
}

// The conversion and the input buffer follow each picture's size, smaller
// and larger than the one before.
TEST(PictureDecoderTest, PicturesOfChangingSizesEachDecodeWhole) {
  const struct {
    int width;
    int height;
    Colour colour;
  } pictures[] = {{32, 16, {10, 200, 60}}, {704, 576, {250, 250, 250}}, {48, 32, {90, 30, 160}},
                  {320, 240, {0, 0, 0}}};
  PictureDecoder decoder;
  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  for (const auto& picture : pictures) {
    SCOPED_TRACE(testing::Message() << picture.width << "x" << picture.height);
    const Colour& colour = picture.colour;
    const Decoded decoded =
        DecodeBytes(decoder, SolidJpeg(picture.width, picture.height, colour.blue, colour.green, colour.red));
    ASSERT_EQ(decoded.pictures.size(), 1u);
    EXPECT_EQ(decoded.pictures[0].width, picture.width);
    EXPECT_EQ(decoded.pictures[0].height, picture.height);
    EXPECT_EQ(decoder.width(), picture.width);
    EXPECT_EQ(decoder.height(), picture.height);
    EXPECT_TRUE(AllPixelsAre(decoded.pixels[0], colour.blue, colour.green, colour.red));
  }
}

TEST(PictureDecoderTest, BytesThatDoNotDecodeGiveNoPictureAndTheDecoderGoesOn) {
  PictureDecoder decoder;
  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  std::vector<uint8_t> cut = SolidJpeg(64, 48, 1, 2, 3);
  cut.resize(20);
  const std::vector<std::vector<uint8_t>> broken = {std::vector<uint8_t>(500, 0x5A), cut, {}};
  for (const std::vector<uint8_t>& bytes : broken) {
    const Decoded decoded = DecodeBytes(decoder, bytes);
    EXPECT_EQ(decoded.count, 0) << bytes.size() << " bytes";
    EXPECT_TRUE(decoded.pictures.empty()) << bytes.size() << " bytes";
  }
  const Decoded good = DecodeBytes(decoder, SolidJpeg(64, 48, 200, 100, 50));
  ASSERT_EQ(good.pictures.size(), 1u);
  EXPECT_TRUE(AllPixelsAre(good.pixels[0], 200, 100, 50));
}

// Without conversion a picture is decoded (and counted, and its size kept)
// but not handed on.
TEST(PictureDecoderTest, WithoutConversionPicturesAreOnlyDecoded) {
  PictureDecoder decoder;
  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  const Decoded decoded = DecodeBytes(decoder, SolidJpeg(80, 60, 5, 5, 5), false);
  EXPECT_EQ(decoded.count, 1);
  EXPECT_TRUE(decoded.pictures.empty());
  EXPECT_EQ(decoder.width(), 80);
  EXPECT_EQ(decoder.height(), 60);
}

// Open replaces the decoder (the playback engine does so when a recording's
// coding changes); a decoder that is not open, or whose Open failed, decodes
// nothing.
TEST(PictureDecoderTest, OpenReplacesTheDecoderAndWithoutOneNothingDecodes) {
  const std::vector<uint8_t> jpeg = SolidJpeg(64, 48, 30, 60, 90);
  PictureDecoder decoder;
  EXPECT_EQ(decoder.codec(), AV_CODEC_ID_NONE);
  EXPECT_EQ(DecodeBytes(decoder, jpeg).count, -1);

  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_H264));
  EXPECT_EQ(decoder.codec(), AV_CODEC_ID_H264);
  EXPECT_TRUE(DecodeBytes(decoder, jpeg).pictures.empty());

  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  EXPECT_EQ(decoder.codec(), AV_CODEC_ID_MJPEG);
  const Decoded decoded = DecodeBytes(decoder, jpeg);
  ASSERT_EQ(decoded.pictures.size(), 1u);
  EXPECT_TRUE(AllPixelsAre(decoded.pixels[0], 30, 60, 90));

  EXPECT_FALSE(decoder.Open(AV_CODEC_ID_NONE));
  EXPECT_EQ(decoder.codec(), AV_CODEC_ID_NONE);
  EXPECT_EQ(DecodeBytes(decoder, jpeg).count, -1);
}

}  // namespace
}  // namespace dvr::test
