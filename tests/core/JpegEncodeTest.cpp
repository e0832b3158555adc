// Writing JPEG files: the bytes are those of a plain libjpeg baseline encoder
// (cjpeg of libjpeg-turbo-progs with the same settings), the markers are
// exactly JFIF, two tables, SOF0, the standard Huffman tables and one scan;
// and the JPEG image object keeps its raster apart from its stream.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "JpegTestTools.h"
#include "core/base/Errors.h"
#include "core/jpeg/JpegImage.h"
#include "support/FileSizeLimit.h"

namespace glintmend {
namespace {

using namespace jpegtest;
using TBytes = std::vector<std::uint8_t>;

// Fails loudly, rather than handing an empty raster to every case, when the reference PPM cannot
// be parsed.
TBitmap TestPicture() {
  const std::string path = TestData("libjpeg-turbo/testorig.ppm");
  TPnm pnm;
  if (!ParsePnm(ReadBytes(path), pnm)) throw std::runtime_error(path + " is no binary PPM of 8-bit samples");
  return PpmToRaster(pnm);
}

TBytes Encode(const TBitmap& raster, int quality) {
  TJPEGImage jpeg;
  // The raster is given before the quality is set. Assigning a raster drops any stream, and
  // Compress then encodes with the quality set.
  jpeg.Assign(raster);
  jpeg.CompressionQuality = std::uint8_t(quality);
  jpeg.Compress();
  return jpeg.Data();
}

// ---- Markers -------------------------------------------------------------

// The sample tables of ITU-T T.81 Annex K, in natural (row) order.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Maps the position in a DQT payload to the natural row-major index. For example, entry 2 is index
// 8, which is row 1, column 0.
constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A DQT payload (one 8-bit table) for quality q.
TBytes QuantTable(int id, const std::array<int, 64>& base, int q) {
  // For q = 90 the scale is 20, so a base of 16 becomes (320 + 50) / 100 = 3 and 11 becomes 2. q =
  // 50 keeps the base, q = 100 makes every entry (0 + 50) / 100 = 0, raised to 1, and q = 1 makes
  // even the smallest base 10 reach 500, cut to 255.
  const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
  // The first byte holds the precision in the high nibble (0 for 8-bit samples) and the table id
  // in the low nibble.
  TBytes out{std::uint8_t(id)};
  for (int k = 0; k < 64; ++k)
    out.push_back(std::uint8_t(std::clamp((base[std::size_t(kZigzag[std::size_t(k)])] * scale + 50) / 100, 1, 255)));
  return out;
}

TBytes Run(int from, int to) {  // the byte values from..to
  TBytes out;
  for (int v = from; v <= to; ++v) out.push_back(std::uint8_t(v));
  return out;
}

TBytes Join(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// DHT payloads of Annex K.3: class/id, 16 counts, the symbols.
TBytes StandardHuffmanTable(int classId) {
  // The high nibble is the class (0 for DC, 1 for AC) and the low nibble is the table id. The 16
  // counts must add up to the number of symbols. For the DC tables that is 12, which is why Run(0,
  // 11) follows, and for the AC luminance table it is 162.
  switch (classId) {
    case 0x00: return Join({{0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, Run(0, 11)});
    case 0x01: return Join({{0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, Run(0, 11)});
    case 0x10:
      return Join({{0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
                   {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
                    0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42,
                    0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a,
                    0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a},
                   Run(0x34, 0x3a), Run(0x43, 0x4a), Run(0x53, 0x5a), Run(0x63, 0x6a),
                   Run(0x73, 0x7a), Run(0x83, 0x8a), Run(0x92, 0x9a), Run(0xa2, 0xaa),
                   Run(0xb2, 0xba), Run(0xc2, 0xca), Run(0xd2, 0xda), Run(0xe1, 0xea),
                   Run(0xf1, 0xfa)});
    // Any class/id other than the three above gets the AC chrominance table.
    default:
      return Join({{0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
                   {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41,
                    0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91,
                    0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
                    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
                    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a},
                   Run(0x43, 0x4a), Run(0x53, 0x5a), Run(0x63, 0x6a), Run(0x73, 0x7a),
                   Run(0x82, 0x8a), Run(0x92, 0x9a), Run(0xa2, 0xaa), Run(0xb2, 0xba),
                   Run(0xc2, 0xca), Run(0xd2, 0xda), Run(0xe2, 0xea), Run(0xf2, 0xfa)});
  }
}

struct TSegment {
  int marker;
  TBytes payload;  // without the length field
};

// Marker segments up to SOS, then EOI; fails when the entropy-coded data hold
// any marker (restart or other) or anything follows EOI.
std::vector<TSegment> Segments(const TBytes& file) {
  std::vector<TSegment> segments;
  std::size_t i = 0;
  // Records a non-fatal failure and returns the segments found so far, so the caller's marker
  // check then fails on a short list.
  auto fail = [&](const char* why) {
    ADD_FAILURE() << why << " at byte " << i;
    return segments;
  };
  // SOI carries no length, so it is added without a payload.
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return fail("no SOI");
  segments.push_back({0xD8, {}});
  i = 2;
  for (;;) {
    if (i + 4 > file.size() || file[i] != 0xFF) return fail("no marker");
    const int marker = file[i + 1];
    // The big-endian length counts its own two bytes. A DQT of 67 holds the id byte and 64
    // entries.
    const std::size_t length = std::size_t(file[i + 2]) << 8 | file[i + 3];
    if (length < 2 || i + 2 + length > file.size()) return fail("bad length");
    segments.push_back({marker, TBytes(file.begin() + long(i) + 4, file.begin() + long(i + 2 + length))});
    i += 2 + length;
    // Entropy-coded data follow SOS with no length, so the walk over marker segments stops here.
    if (marker == 0xDA) break;
  }
  // An FF followed by 00 is a stuffed data byte. Any other byte after FF ends the data.
  for (; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] != 0x00) break;
  // The first real marker must be EOI, and it must be the file's last two bytes.
  if (i + 2 != file.size() || file[i + 1] != 0xD9) return fail("marker inside the scan, or data after EOI");
  segments.push_back({0xD9, {}});
  return segments;
}

TEST(JpegEncode, WritesExactlyJfifTheScaledTablesSof0StandardHuffmanTablesAndOneScan) {
  TBitmap raster;
  raster.SetSize(37, 21, 24);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) raster.SetPixel(x, y, RGB(std::uint8_t(x * 7), std::uint8_t(y * 12), std::uint8_t(x * y)));

  // The payload is "JFIF" and NUL, version 1.01, density unit 0, a 1 x 1 density and no thumbnail.
  const TBytes jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  // The payload holds 8-bit precision, height 21, width 37 and three components. Component 1 is
  // sampled 2 x 2 with table 0, and components 2 and 3 are sampled 1 x 1 with table 1. Neither
  // side is a multiple of 16.
  const TBytes sof0 = {8, 0, 21, 0, 37, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  // Component 1 uses Huffman tables 0/0 and components 2 and 3 use 1/1. The scan covers
  // coefficients 0 to 63 with no successive approximation.
  const TBytes sos = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  for (int q : {1, 50, 90, 100}) {
    SCOPED_TRACE(q);
    const std::vector<TSegment> s = Segments(Encode(raster, q));
    std::vector<int> markers;
    for (const TSegment& segment : s) markers.push_back(segment.marker);
    // SOI, APP0, two DQT, SOF0, four DHT, SOS and EOI, with nothing else. There are no restart
    // markers and no comments.
    ASSERT_EQ(markers, (std::vector<int>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9}));
    EXPECT_EQ(s[1].payload, jfif);
    EXPECT_EQ(s[2].payload, QuantTable(0, kLuminance, q));
    EXPECT_EQ(s[3].payload, QuantTable(1, kChrominance, q));
    EXPECT_EQ(s[4].payload, sof0);
    EXPECT_EQ(s[5].payload, StandardHuffmanTable(0x00));
    EXPECT_EQ(s[6].payload, StandardHuffmanTable(0x10));
    EXPECT_EQ(s[7].payload, StandardHuffmanTable(0x01));
    EXPECT_EQ(s[8].payload, StandardHuffmanTable(0x11));
    EXPECT_EQ(s[9].payload, sos);

    // The landmarks of the scaling, read back in natural order.
    std::array<int, 64> luminance{}, chrominance{};
    // Undoes the zigzag so that rows of the tables can be compared directly.
    for (std::size_t k = 0; k < 64; ++k) {
      luminance[std::size_t(kZigzag[k])] = s[2].payload[1 + k];
      chrominance[std::size_t(kZigzag[k])] = s[3].payload[1 + k];
    }
    if (q == 90) {
      EXPECT_EQ(std::vector<int>(luminance.begin(), luminance.begin() + 8),
                (std::vector<int>{3, 2, 2, 3, 5, 8, 10, 12}));
    }
    if (q == 50) {
      EXPECT_EQ(luminance, kLuminance);
      EXPECT_EQ(chrominance, kChrominance);
    }
    if (q == 1 || q == 100)
      for (std::size_t k = 0; k < 64; ++k) {
        EXPECT_EQ(luminance[k], q == 1 ? 255 : 1);
        EXPECT_EQ(chrominance[k], q == 1 ? 255 : 1);
      }
  }
}

// ---- Byte for byte beside the reference encoder -----------------------------

TBitmap PaletteRaster(int bpp, int width, int height) {
  TBitmap r;
  std::vector<TColor> palette;
  // Each index gets a distinct pattern of channel values from i. The product wraps as a byte once
  // i * 37 passes 255.
  for (int i = 0; i < (1 << bpp); ++i) palette.push_back(RGB(std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 3)));
  r.SetPalette(palette);
  r.SetSize(width, height, bpp);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) r.SetPixel(x, y, palette[std::size_t((x * 5 + y * 3) % (1 << bpp))]);
  return r;
}

// The same picture at another depth, with junk where pixels have no colour.
TBitmap Redepth(const TBitmap& source, int bpp, bool bitFields) {
  TBitmap r;
  // The 16-bit masks are 5-6-5, and the 32-bit masks place the colour in the low three bytes.
  if (bitFields) r.SetBitFields(bpp == 16 ? TChannelMasks{0xF800, 0x07E0, 0x001F} : TChannelMasks{0xFF0000, 0xFF00, 0xFF});
  r.SetSize(source.Width(), source.Height(), bpp);
  for (int y = 0; y < r.Height(); ++y) {
    // The fourth byte of each 32-bit pixel gets varying junk before the colours go in. The output
    // must still match the reference, which sees only the colours through the PPM.
    if (bpp == 32) for (int x = 0; x < r.Width(); ++x) r.MutableScanLine(y)[4 * x + 3] = std::uint8_t(0xA5 + x);
    for (int x = 0; x < r.Width(); ++x) r.SetPixel(x, y, source.GetPixel(x, y));
  }
  return r;
}

TEST(JpegEncode, GivesTheReferenceEncodersBytes) {
  if (!HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
  const TBitmap photo = TestPicture();
  TJPEGImage grey;
  grey.LoadFromFile(TestData("go/video-005.gray.jpeg"));
  TBitmap one;
  one.SetSize(1, 1, 24);
  one.SetPixel(0, 0, RGB(200, 10, 99));
  struct TCase {
    const char* name;
    TBitmap raster;
    int quality;
  } cases[] = {
      {"photo Q90", photo, 90},
      {"photo Q75", photo, 75},
      {"photo Q1", photo, 1},
      {"photo Q100", photo, 100},
      {"photo Q49", photo, 49},
      {"photo, 32 bits", Redepth(photo, 32, false), 90},
      {"photo, 32 bits with masks", Redepth(photo, 32, true), 90},
      {"photo, 16 bits 5-6-5", Redepth(photo, 16, true), 80},
      {"greyscale JPEG's 8-bit raster", grey.Bitmap(), 50},
      {"4-bit palette, odd size", PaletteRaster(4, 13, 7), 90},
      {"1-bit palette", PaletteRaster(1, 33, 17), 90},
      {"one pixel", one, 90},
  };
  TScratchDir dir;
  const std::string ppm = dir / "in.ppm";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(ppm, RasterToPpm(c.raster));
    const TToolOutput reference =
        RunTool("cjpeg -dct float -quality " + std::to_string(c.quality) + " -baseline " + Quoted(ppm));
    ASSERT_TRUE(reference.ok);
    const TBytes ours = Encode(c.raster, c.quality);
    // Sizes are compared on their own, and the bytes through a bare equality test. A failure then
    // names the sizes without printing two whole streams.
    EXPECT_EQ(ours.size(), reference.bytes.size());
    EXPECT_TRUE(ours == reference.bytes);
  }
}

// ---- The image object -------------------------------------------------------

TEST(JpegImage, KeepsItsRasterApartFromItsStream) {
  TJPEGImage jpeg;
  // A new object encodes at quality 90 and has no stream, and is neither greyscale nor
  // progressive.
  EXPECT_EQ(jpeg.CompressionQuality, 90);
  EXPECT_FALSE(jpeg.Grayscale());
  EXPECT_FALSE(jpeg.ProgressiveEncoding());
  EXPECT_TRUE(jpeg.Data().empty());

  // A sharp 8-bit pattern that no JPEG round trip would keep.
  const TBitmap pattern = PaletteRaster(8, 40, 24);
  jpeg.Assign(pattern);
  jpeg.Compress();
  const TBytes stream = jpeg.Data();
  ASSERT_FALSE(stream.empty());
  // Drawing shows the raster given, never a decoding of the stream.
  EXPECT_EQ(jpeg.Bitmap().BitsPerPixel(), 8);
  TBitmap shown;
  jpeg.AssignTo(shown);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(shown.GetPixel(x, y), pattern.GetPixel(x, y));

  // A clone shares the stream and keeps its raster when the original moves on.
  std::unique_ptr<TGraphic> clone = jpeg.Clone();
  auto& copy = dynamic_cast<TJPEGImage&>(*clone);
  // Equal data pointers show the clone shares the stream buffer rather than holding its own.
  EXPECT_EQ(copy.Data().data(), jpeg.Data().data());
  TBitmap other;
  other.SetSize(5, 5, 24);
  jpeg.Assign(other);
  // Assigning a raster drops the original's stream, yet the clone's stream, width and pixels stay
  // as they were. Compressing the 5 x 5 raster afterwards does not reach the clone either.
  EXPECT_TRUE(jpeg.Data().empty());  // giving a raster drops the stream
  EXPECT_EQ(copy.Data(), stream);
  EXPECT_EQ(copy.Width(), 40);
  jpeg.Compress();
  EXPECT_EQ(copy.Data(), stream);
  EXPECT_EQ(copy.Bitmap().GetPixel(39, 23), pattern.GetPixel(39, 23));

  // Encoding again gives the same bytes: nothing carries over between runs.
  copy.Assign(pattern);
  copy.Compress();
  // Encoding the same pattern on the clone repeats the first stream byte for byte.
  EXPECT_EQ(copy.Data(), stream);
}

TEST(JpegImage, SavesItsStreamByteForByte) {
  TScratchDir dir;
  TBitmap empty;
  const TBitmap pattern = PaletteRaster(4, 9, 9);
  struct TCase {
    const char* name;
    const TBitmap* raster;  // given and saved without an explicit Compress
    // When this is false, SaveToFile must encode the raster itself.
    bool compressFirst;
  } cases[] = {{"empty raster", &empty, false},
               {"raster, encoded on saving", &pattern, false},
               {"raster, encoded before", &pattern, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TJPEGImage jpeg;
    jpeg.Assign(*c.raster);
    if (c.compressFirst) jpeg.Compress();
    const std::string file = dir / "out.jpg";
    jpeg.SaveToFile(file);
    EXPECT_EQ(ReadBytes(file), jpeg.Data());
    // An empty raster saves an empty stream and writes an empty file.
    EXPECT_EQ(jpeg.Data().empty(), c.raster->Empty());
    // Without a quality set, saving encodes at the default of 90.
    EXPECT_EQ(jpeg.Data(), Encode(*c.raster, 90));
  }
  // A loaded picture saves the file it came from.
  TJPEGImage loaded;
  loaded.LoadFromFile(TestData("libjpeg-turbo/testimgp.jpg"));
  // A loaded picture saves the bytes it was read from, not a new encoding.
  loaded.SaveToFile(dir / "copy.jpg");
  EXPECT_EQ(ReadBytes(dir / "copy.jpg"), ReadBytes(TestData("libjpeg-turbo/testimgp.jpg")));
}

TEST(JpegImage, SavingFailsWithTheFileErrors) {
  TScratchDir dir;
  const std::string plainFile = dir / "plain";
  WriteFile(plainFile, {1});
  std::filesystem::create_directory(dir / "folder.jpg");
  struct TCase {
    std::string path;
    std::string message;
    bool folderLeft;
    // Given in bytes. The 1024-byte limit makes the write stop short, as on a full disk.
    rlim_t sizeLimit;  // 0: none
  } cases[] = {
      {plainFile + "/x.jpg", "ファイル \"" + plainFile + "/x.jpg\" を作成できません。" + SystemErrorText(ENOTDIR), false, 0},
      {dir / "folder.jpg", "ファイル \"" + (dir / "folder.jpg") + "\" を作成できません。" + SystemErrorText(EISDIR), true, 0},
      // As on a full disk: the short write leaves nothing.
      {dir / "short.jpg", "ストリームへの書き込みエラー", false, 1024},
  };
  TJPEGImage jpeg;
  jpeg.Assign(PaletteRaster(8, 64, 64));
  jpeg.Compress();
  // The stream must be larger than the 1024-byte limit, or the third case would write in full.
  ASSERT_GT(jpeg.Data().size(), 1024u);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      std::optional<testing::TFileSizeLimit> limit;
      // The limit lives inside the try block, so it holds only for this save and is lifted before
      // the next case.
      if (c.sizeLimit) limit.emplace(c.sizeLimit);
      jpeg.SaveToFile(c.path);
      ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // Only the folder case leaves its path in place. A short write must leave no file at all.
    EXPECT_EQ(std::filesystem::exists(c.path), c.folderLeft);
  }
  EXPECT_EQ(ReadBytes(plainFile), TBytes{1});
  // The folder must hold exactly the plain file and folder.jpg, with nothing left by a failed
  // save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

}  // namespace
}  // namespace glintmend
