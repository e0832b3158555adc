// The streamed repair hands on exactly the rows of the whole-raster path:
// decode everything, repair every spot in order, read the raster top-down.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "JpegTestTools.h"
#include "core/base/Errors.h"
#include "core/jpeg/JpegDecoder.h"
#include "core/jpeg/JpegEncoder.h"
#include "core/jpeg/JpegRowEncoder.h"
#include "core/jpeg/StreamedJpegRepair.h"
#include "core/repair/SpotBands.h"

namespace glintmend {
namespace {

using namespace jpegtest;

// The expected bands reach one row beyond each square and are clipped to the image: (50,20,10)
// covers rows 14 to 26, and (5,1,4) would start at -2 but clips to 0. Ranges that share a row join
// and keep list order, ranges that only touch (12 and 13) stay apart, and spots reaching no row or
// with negative size are dropped.
TEST(SpotBands, GroupRepairsWhoseRowsOverlapAndKeepTheirOrder) {
  struct TCase {
    const char* what;
    std::vector<TSpot> spots;
    int height;
    std::vector<TSpotBand> bands;
  };
  const TCase cases[] = {
      {"one spot reaches a row beyond its square", {{50, 20, 10}}, 100, {{14, 26, {{50, 20, 10}}}}},
      {"clipped to the image", {{5, 1, 4}, {5, 98, 3}}, 100, {{0, 4, {{5, 1, 4}}}, {96, 99, {{5, 98, 3}}}}},
      {"sorted top-down, each alone", {{5, 60, 3}, {5, 10, 3}}, 100,
       {{8, 12, {{5, 10, 3}}}, {58, 62, {{5, 60, 3}}}}},
      {"adjacent rows do not join", {{5, 10, 3}, {5, 15, 3}}, 100,
       {{8, 12, {{5, 10, 3}}}, {13, 17, {{5, 15, 3}}}}},
      {"overlapping rows join, in list order", {{5, 14, 3}, {9, 10, 3}, {5, 80, 3}}, 100,
       {{8, 16, {{5, 14, 3}, {9, 10, 3}}}, {78, 82, {{5, 80, 3}}}}},
      {"a chain joins through its middle", {{1, 10, 3}, {1, 20, 3}, {1, 15, 4}}, 100,
       {{8, 22, {{1, 10, 3}, {1, 20, 3}, {1, 15, 4}}}}},
      {"nothing inside, or a negative size", {{5, 200, 3}, {5, -3, 3}, {5, 50, -4}}, 100, {}},
      {"an edge row just reached", {{5, -2, 3}}, 100, {{0, 0, {{5, -2, 3}}}}},
  };
  // In the chain, (1,15,4) spans rows 12 to 18 and shares row 12 with 8..12 and row 18 with
  // 18..22, so all three form 8..22. (5,-2,3) spans -4 to 0 and so just reaches row 0.
  for (const TCase& c : cases) {
    const std::vector<TSpotBand> bands = SpotBands(c.spots, c.height);
    ASSERT_EQ(bands.size(), c.bands.size()) << c.what;
    for (std::size_t i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(bands[i].top, c.bands[i].top) << c.what;
      EXPECT_EQ(bands[i].bottom, c.bands[i].bottom) << c.what;
      EXPECT_EQ(bands[i].spots, c.bands[i].spots) << c.what;
    }
  }
}

// Gathers the rows a streamed repair hands on into one raster, checking
// that they come in order.
class TGatherRows final : public TRowSink {
 public:
  TBitmap image;
  int next = 0;
  bool finished = false;

  // Start copies the bit depth and palette so the gathered raster can be compared with the decoded
  // one.
  void Start(const TBitmap& format, int width, int height) override {
    image.SetSize(width, height, format.BitsPerPixel());
    image.SetPalette(format.Palette());
  }
  void Rows(const TBitmap& rows, int first, int count) override {
    EXPECT_EQ(rows.Width(), image.Width());
    // Each batch's rows, beginning at row first of the given bitmap, go into the next rows of
    // image. Because next only grows, rows arriving out of order or missing show up as mismatches.
    for (int i = 0; i < count; ++i, ++next)
      std::memcpy(image.MutableScanLine(next), rows.ScanLine(first + i), image.Stride());
  }
  void Finish() override { finished = true; }
};

// A photo-like JPEG whose size is no multiple of the sampling blocks:
// gradients, texture and a few bright points.
std::vector<std::uint8_t> GeneratedPhoto(int width, int height) {
  TBitmap raster;
  raster.SetSize(width, height, 24);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A fixed seed and a linear congruential step make the noise the same on each run. grain
      // takes the top four bits minus 8, giving -8 to 7.
      noise = noise * 1664525u + 1013904223u;
      const int grain = int(noise >> 28) - 8;
      // Pixels where 7x + 13y is a multiple of 97 are set near white.
      const bool hot = (x * 7 + y * 13) % 97 == 0;
      raster.SetPixel(x, y, hot ? RGB(255, 250, 240)
                                : RGB(std::uint8_t(40 + x * 150 / width + grain),
                                      std::uint8_t(90 + y * 120 / height + grain),
                                      std::uint8_t(120 + ((x / 9 + y / 7) % 5) * 20 + grain)));
    }
  std::vector<std::uint8_t> bytes;
  EncodeJpeg(raster, 92, bytes);
  return bytes;
}

struct TSource {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<TSource> Sources() {
  std::vector<TSource> sources = {{"generated 203 x 77", GeneratedPhoto(203, 77)}};
  for (const char* name : {"libjpeg-turbo/testorig.jpg", "libjpeg-turbo/testimgp.jpg",
                           "libjpeg-turbo/testimggray.jpg", "libjpeg-turbo/testimgari.jpg",
                           "go/video-005.gray.q50.2x2.progressive.jpeg", "go/video-001.cmyk.jpeg",
                           "go/video-001.q50.410.jpeg", "go/video-001.q50.422.jpeg",
                           "go/video-001.progressive.truncated.jpeg"})
    sources.push_back({name, ReadBytes(TestData(name))});
  return sources;
}

// Spot lists with the image's last column and row put in.
std::vector<std::vector<TSpot>> SpotLists(int width, int height) {
  const auto w = std::int16_t(width - 1), h = std::int16_t(height - 1);
  // The lists cover no spot, the first pixel, and a large spot on the last pixel. They add single
  // spots on neighbouring rows, a spot covering nearly the whole image, and overlapping and
  // separated sets. The last lists hold spots reaching in past the left and right edges, and ones
  // that are outside or have a negative size.
  return {
      {},
      {{1, 1, 3}},
      {{w, h, 10}},
      {{60, 15, 3}},
      {{60, 16, 3}},
      {{60, 17, 4}},
      {{50, 40, 99}},
      {{60, 30, 10}, {64, 34, 10}},
      {{20, 10, 4}, {150, 60, 6}, {22, 12, 4}},
      {{50, 10, 3}, {50, 15, 3}},
      {{-3, 30, 10}, {std::int16_t(w + 2), 30, 10}},
      {{300, 3000, 3}, {10, 10, -5}},
  };
}

// The whole-raster path.
TBitmap RepairedWhole(const std::vector<std::uint8_t>& bytes, const std::vector<TSpot>& spots) {
  TBitmap raster;
  DecodeJpeg(bytes.data(), bytes.size(), raster);
  RepairSpots(raster, spots);
  return raster;
}

std::string Describe(const std::vector<TSpot>& spots) {
  std::string text;
  for (const TSpot& s : spots)
    text += "(" + std::to_string(s.X) + "," + std::to_string(s.Y) + "," + std::to_string(s.W) + ")";
  return text.empty() ? "no spot" : text;
}

TEST(StreamJpegRepair, HandsOnTheRowsOfTheWholeRasterPath) {
  // One TRowBuffers is reused across every source and spot list, so anything left over from one
  // run would show up in the next.
  TRowBuffers buffers;  // shared by every file, as in a batch
  for (const TSource& source : Sources()) {
    TBitmap decoded;
    DecodeJpeg(source.bytes.data(), source.bytes.size(), decoded);
    for (const std::vector<TSpot>& spots : SpotLists(decoded.Width(), decoded.Height())) {
      SCOPED_TRACE(source.name + " " + Describe(spots));
      const TBitmap whole = RepairedWhole(source.bytes, spots);
      TGatherRows sink;
      EXPECT_EQ(StreamJpegRepair(source.bytes.data(), source.bytes.size(), spots, sink, buffers), nullptr);
      EXPECT_TRUE(sink.finished);
      ASSERT_EQ(sink.next, whole.Height());
      ASSERT_EQ(sink.image.BitsPerPixel(), whole.BitsPerPixel());
      EXPECT_EQ(sink.image.Palette(), whole.Palette());
      // Only width times bytes per pixel is compared in each row, leaving out any padding at the
      // end of a scan line.
      const std::size_t used = std::size_t(whole.Width()) * std::size_t(whole.BitsPerPixel() / 8);
      for (int y = 0; y < whole.Height(); ++y)
        ASSERT_EQ(std::memcmp(sink.image.ScanLine(y), whole.ScanLine(y), used), 0) << "row " << y;
    }
  }
}

TEST(StreamJpegRepair, EncodedStreamIsTheWholeRastersEncoding) {
  TRowBuffers buffers;
  std::vector<std::uint8_t> streamed, whole;
  for (const TSource& source : Sources()) {
    // Equal bytes show both that the streamed rows match the repaired raster and that
    // TJpegRowEncoder encodes them as EncodeJpeg does at quality 85.
    for (const std::vector<TSpot>& spots : {std::vector<TSpot>{{1, 1, 3}, {60, 30, 10}, {64, 34, 10}}}) {
      SCOPED_TRACE(source.name);
      TJpegRowEncoder encoder(85, streamed);
      EXPECT_EQ(StreamJpegRepair(source.bytes.data(), source.bytes.size(), spots, encoder, buffers), nullptr);
      EncodeJpeg(RepairedWhole(source.bytes, spots), 85, whole);
      EXPECT_EQ(streamed, whole);
    }
  }
}

// A sink that fails at its second batch of rows.
class TFailingSink final : public TRowSink {
 public:
  int calls = 0;
  void Start(const TBitmap&, int, int) override {}
  void Rows(const TBitmap&, int, int) override {
    // Throwing on the second call means one batch of rows has already been accepted.
    if (++calls == 2) throw std::runtime_error("sink full");
  }
  void Finish() override { ADD_FAILURE() << "finished after failing"; }
};

TEST(StreamJpegRepair, ASinkErrorIsReturnedAfterTheWholeFileIsDecoded) {
  TRowBuffers buffers;
  const std::vector<std::uint8_t> bytes = GeneratedPhoto(203, 77);
  TFailingSink sink;
  const std::vector<TSpot> spots = {{60, 40, 10}};
  // A sink error comes back as an exception_ptr instead of being thrown. calls staying at 2 shows
  // no later Rows reached the sink, and Finish records a failure if it is called.
  const std::exception_ptr error = StreamJpegRepair(bytes.data(), bytes.size(), spots, sink, buffers);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(sink.calls, 2);
  EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);

  // Decoding errors still leave: the sink never starts.
  const std::string text = "not a picture";
  TGatherRows gather;
  // A decoding error, unlike a sink error, is thrown as EJPEG, and no rows reach the sink.
  EXPECT_THROW(StreamJpegRepair(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), spots,
                                gather, buffers),
               EJPEG);
  EXPECT_EQ(gather.next, 0);
}

}  // namespace
}  // namespace glintmend
