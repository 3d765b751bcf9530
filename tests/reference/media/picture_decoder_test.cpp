// The shared picture decoder: JPEGs to BGRA with JPEG's full range, from
// bytes or a packet, pictures of changing sizes, packets that do not decode,
// decoding without conversion, and replacing the decoder with another codec.
#include "reference/media/picture_decoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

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

// TurboJPEG's own decode of the JPEG to BGRA at width x height (its size,
// or a size of one of its scaling factors), as a reference.
std::vector<uint8_t> TurboJpegBgra(const std::vector<uint8_t>& jpeg, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * media::kBgraBytesPerPixel);
  tjhandle decompressor = tjInitDecompress();
  const int result = tjDecompress2(decompressor, jpeg.data(), jpeg.size(), pixels.data(), width, 0, height, TJPF_BGRA, 0);
  tjDestroy(decompressor);
  return result == 0 ? pixels : std::vector<uint8_t>{};
}

// The JPEG path gives exactly TurboJPEG's own decode of the same file, from
// bytes and from a packet.
TEST(PictureDecoderTest, JpegPicturesAreTurboJpegsOwnDecode) {
  const struct {
    int width;
    int height;
  } sizes[] = {{704, 576}, {352, 288}, {33, 17}};
  PictureDecoder decoder;
  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const std::vector<uint8_t> jpeg = SceneJpeg(size.width, size.height, 80);
    const std::vector<uint8_t> expected = TurboJpegBgra(jpeg, size.width, size.height);
    ASSERT_FALSE(expected.empty());
    const Decoded decoded = DecodeBytes(decoder, jpeg);
    ASSERT_EQ(decoded.count, 1);
    ASSERT_EQ(decoded.pixels.size(), 1u);
    EXPECT_TRUE(decoded.pixels[0] == expected) << "the pixels differ from TurboJPEG's";

    AVPacket* packet = av_packet_alloc();
    ASSERT_EQ(av_new_packet(packet, static_cast<int>(jpeg.size())), 0);
    std::copy(jpeg.begin(), jpeg.end(), packet->data);
    std::vector<uint8_t> from_packet;
    decoder.Decode(packet, true, [&](const BgraPicture& picture) {
      from_packet.assign(picture.pixels, picture.pixels + expected.size());
    });
    av_packet_free(&packet);
    EXPECT_TRUE(from_packet == expected) << "the packet's pixels differ from TurboJPEG's";
  }
}

// Scaled JPEG pictures are TurboJPEG's own scaled decode; the coded size
// stays what width() and height() tell. Other denominators are refused.
TEST(PictureDecoderTest, JpegPicturesScaleByTurboJpegsFactors) {
  const struct {
    int denominator;
    int width;
    int height;
  } scales[] = {{2, 352, 288}, {4, 176, 144}, {8, 88, 72}, {1, 704, 576}};
  const std::vector<uint8_t> jpeg = SceneJpeg(704, 576, 80);
  PictureDecoder decoder;
  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  for (const auto& scale : scales) {
    SCOPED_TRACE(testing::Message() << "1/" << scale.denominator);
    ASSERT_TRUE(decoder.SetJpegScale(scale.denominator));
    const Decoded decoded = DecodeBytes(decoder, jpeg);
    ASSERT_EQ(decoded.pictures.size(), 1u);
    EXPECT_EQ(decoded.pictures[0].width, scale.width);
    EXPECT_EQ(decoded.pictures[0].height, scale.height);
    EXPECT_TRUE(decoded.pixels[0] == TurboJpegBgra(jpeg, scale.width, scale.height));
    EXPECT_EQ(decoder.width(), 704);
    EXPECT_EQ(decoder.height(), 576);
  }
  for (const int refused : {0, 3, 16, -2}) EXPECT_FALSE(decoder.SetJpegScale(refused)) << refused;
}

struct SizeCase {
  int width;
  int height;
  bool allowed;
};

// Each limit is checked from the header alone: a picture one pixel over any
// of them is refused, one on the limits is read (its size, without
// conversion, so no 256 MiB is made here).
TEST(PictureDecoderTest, PicturesAboveTheSizeLimitsAreRefusedFromTheirHeader) {
  const SizeCase cases[] = {
      {media::kMaxPictureWidth + 1, 100, false}, {100, media::kMaxPictureHeight + 1, false},
      {8192, 8193, false},                        {16000, 16000, false},
      {media::kMaxPictureWidth, 4096, true},      {8192, 8192, true},
  };
  static_assert(media::kMaxPicturePixels >= int64_t{8192} * 8192);
  const std::vector<uint8_t> jpeg = SolidJpeg(64, 48, 1, 2, 3);
  PictureDecoder decoder;
  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  for (const SizeCase& size : cases) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    EXPECT_EQ(media::PictureSizeAllowed(size.width, size.height), size.allowed);
    const Decoded decoded = DecodeBytes(decoder, WithHeaderSize(jpeg, size.width, size.height), false);
    EXPECT_EQ(decoded.count, size.allowed ? 1 : media::kPictureTooLarge);
  }
}

// The large grey pictures of the tests decode as what they claim to be.
TEST(PictureDecoderTest, TheLargeTestPicturesAreValidJpegs) {
  const std::vector<uint8_t> jpeg = LargeGreyJpeg(256, 64);
  const std::vector<uint8_t> reference = TurboJpegBgra(jpeg, 256, 64);
  ASSERT_FALSE(reference.empty());
  EXPECT_TRUE(AllPixelsAre(reference, 0x80, 0x80, 0x80));
  EXPECT_LT(LargeGreyJpeg(16000, 16000).size(), 3200u * 1000) << "3 MB, under the 8 MiB part limit";
}

// A 16000 x 16000 picture would take 1 GB as BGRA; refused, it takes nothing.
TEST(PictureDecoderTest, ARefusedPictureAllocatesNoPictureBuffer) {
  constexpr long kAllowanceKiB = 32 * 1024;
  const std::vector<uint8_t> huge = LargeGreyJpeg(16000, 16000);
  PictureDecoder decoder;
  ASSERT_TRUE(decoder.Open(AV_CODEC_ID_MJPEG));
  const long before = PeakResidentKiB();
  EXPECT_EQ(DecodeBytes(decoder, huge).count, media::kPictureTooLarge);
  EXPECT_LT(PeakResidentKiB() - before, kAllowanceKiB);
  EXPECT_EQ(DecodeBytes(decoder, SolidJpeg(64, 48, 1, 2, 3)).count, 1) << "the decoder goes on";
}

}  // namespace
}  // namespace dvr::test
