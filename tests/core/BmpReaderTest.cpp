/*
 * Tests ReadBmp and TBitmapGraphic against BMP files built field by field with MakeBmp and against
 * the bmpsuite corpus. Built files cover each depth, header kind and row order, bit-field masks,
 * run-length data expanded to 24 bits and pixel data that end early. They also pin the exact error
 * class and message for damaged headers, and check that a failed read leaves the target raster as
 * it was. The corpus tests go through every file of the g, q, b and x folders, and FilesIn makes
 * the test fail when a folder holds a file no case lists.
 */
#include "core/bmp/BmpReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/BmpFixture.h"
#include "core/base/Errors.h"
#include "support/SamePixels.h"
#include "core/files/FileIO.h"
#include "core/graphic/Graphic.h"

namespace glintmend {
namespace {

using test::MakeBmp;
using test::TBmpFields;

constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                 kWhite = RGB(255, 255, 255), kBlack = 0;

struct TPixel {
  int x, y;
  TColor color;
};

// Reads into a fresh raster and lets any error out.
TBitmap Read(const std::vector<std::uint8_t>& bytes) {
  TBitmap raster;
  ReadBmp(bytes.data(), bytes.size(), raster);
  return raster;
}

// The name of the error ReadBmp raises, "" when it reads the bytes.
std::string ErrorOf(const std::vector<std::uint8_t>& bytes, TBitmap& out, std::string* message = nullptr) {
  // The message is stored only when a read throws; an Exception of any other class comes back as
  // other: with its text, so a wrong class shows in the failure.
  try {
    ReadBmp(bytes.data(), bytes.size(), out);
    return "";
  } catch (const Exception& e) {
    if (message) *message = e.what();
    if (dynamic_cast<const EInvalidGraphic*>(&e)) return "EInvalidGraphic";
    if (dynamic_cast<const EReadError*>(&e)) return "EReadError";
    if (dynamic_cast<const EOSError*>(&e)) return "EOSError";
    return std::string("other: ") + e.what();
  }
}

// Entry i is grey i; n must stay at or below 256 for the entries to be distinct.
std::vector<TColor> Greys(int n) {
  std::vector<TColor> table;
  for (int i = 0; i < n; ++i) table.push_back(RGB(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
  return table;
}

// Each case gives the expected depth, header kind and palette size, and checks that bit fields,
// pixel densities and sample pixels come through.
TEST(BmpReader, ReadsEveryDepthHeaderAndRowOrder) {
  struct Case {
    const char* name;
    TBmpFields fields;
    int bpp;
    THeaderKind kind;
    std::size_t paletteSize;
    std::vector<TPixel> pixels;
  };
  // Row strides are rounded up to 4 bytes. In the 1-bit case the first file row is the bottom one:
  // 0xA0 holds bits 1 0 1, blue red blue at y = 1, and 0x40 holds 0 1 0, red blue red at y = 0. In
  // the 4-bit case the bytes 0x01 0x20 hold indices 0, 1 and 2, and the three-entry palette is
  // kept at three.
  const std::vector<Case> cases = {
      {"1 bit, bottom-up rows",
       {.width = 3, .height = 2, .bitsPerPixel = 1, .xPelsPerMeter = 2835, .yPelsPerMeter = 1417,
        .table = {kRed, kBlue}, .pixels = {0xA0, 0, 0, 0, 0x40, 0, 0, 0}},
       1, THeaderKind::Info, 2,
       {{0, 0, kRed}, {1, 0, kBlue}, {2, 0, kRed}, {0, 1, kBlue}, {1, 1, kRed}, {2, 1, kBlue}}},
      {"4 bits, short palette kept as it is",
       {.width = 3, .bitsPerPixel = 4, .colorsUsed = 3, .table = {kRed, kGreen, kBlue}, .pixels = {0x01, 0x20, 0, 0}},
       4, THeaderKind::Info, 3, {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlue}}},
      {"8 bits, colours used 0 means 256",
       {.width = 2, .bitsPerPixel = 8, .table = Greys(256), .pixels = {5, 250, 0, 0}},
       8, THeaderKind::Info, 256, {{0, 0, RGB(5, 5, 5)}, {1, 0, RGB(250, 250, 250)}}},
      {"core header, 3-byte entries up to the pixel offset",
       {.headerSize = 12, .width = 2, .bitsPerPixel = 8, .table = {kRed, kGreen, kBlue}, .pixels = {2, 1, 0, 0}},
       8, THeaderKind::Core, 3, {{0, 0, kBlue}, {1, 0, kGreen}}},
      {"16 bits 5-5-5 without masks; white is 255",
       {.width = 2, .bitsPerPixel = 16, .pixels = {0xFF, 0x7F, 0x1F, 0x00}},
       16, THeaderKind::Info, 0, {{0, 0, kWhite}, {1, 0, kBlue}}},
      {"16 bits 5-6-5 masks after a 40-byte header",
       {.width = 2, .bitsPerPixel = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
        .pixels = {0x00, 0xF8, 0xE0, 0x07}},
       16, THeaderKind::Info, 0, {{0, 0, kRed}, {1, 0, kGreen}}},
      {"32 bits, masks inside a 124-byte header, channels in the high bytes",
       {.headerSize = 124, .width = 1, .bitsPerPixel = 32, .compression = 3,
        .masks = {0xFF000000, 0x00FF0000, 0x0000FF00}, .pixels = {0x00, 0x33, 0x22, 0x11}},
       32, THeaderKind::Info, 0, {{0, 0, RGB(0x11, 0x22, 0x33)}}},
      {"32 bits, masks inside a 52-byte header",
       {.headerSize = 52, .width = 1, .bitsPerPixel = 32, .compression = 3,
        .masks = {0x000000FF, 0x0000FF00, 0x00FF0000}, .pixels = {0x11, 0x22, 0x33, 0x00}},
       32, THeaderKind::Info, 0, {{0, 0, RGB(0x11, 0x22, 0x33)}}},
      {"24 bits, top-down rows",
       {.width = 1, .height = -2, .bitsPerPixel = 24, .pixels = {0, 0, 255, 0, 0, 255, 0, 0}},
       24, THeaderKind::Info, 0, {{0, 0, kRed}, {0, 1, kGreen}}},
      {"24 bits with a colour table of its own, pixels after a gap",
       {.width = 1, .bitsPerPixel = 24, .colorsUsed = 2, .table = {kRed, kGreen}, .offBits = 200,
        .pixels = {255, 0, 0, 0}},
       24, THeaderKind::Info, 2, {{0, 0, kBlue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the 5-5-5 case 0x7FFF gives 31 per channel, scaled to 255 rather than 248. In the
    // 124-byte header case the bytes 00 33 22 11 read as 0x11223300, and the high-byte masks take
    // 0x11, 0x22 and 0x33 as red, green and blue. In the 24-bit table case the bytes 255 0 0 are
    // B, G, R, so the pixel is blue, and the two-entry table is still kept.
    const TBitmap r = Read(MakeBmp(c.fields));
    EXPECT_EQ(r.Width(), c.fields.width);
    EXPECT_EQ(r.Height(), std::abs(c.fields.height));
    EXPECT_EQ(r.BitsPerPixel(), c.bpp);
    EXPECT_EQ(r.HeaderKind, c.kind);
    EXPECT_EQ(r.Palette().size(), c.paletteSize);
    // HasBitFields follows compression 3 alone.
    EXPECT_EQ(r.HasBitFields(), c.fields.compression == 3);
    EXPECT_EQ(r.XPelsPerMeter, c.fields.xPelsPerMeter);
    EXPECT_EQ(r.YPelsPerMeter, c.fields.yPelsPerMeter);
    for (const TPixel& p : c.pixels) EXPECT_EQ(r.GetPixel(p.x, p.y), p.color) << p.x << "," << p.y;
  }
}

// Run-length files come out as 24-bit rasters with no palette, and runs or literals that reach
// past a row's end are cut there.
TEST(BmpReader, ExpandsRunLengthDataTo24BitsClippingEveryRun) {
  const std::vector<TColor> palette = {kRed, kGreen, kBlue, kWhite};
  struct Case {
    const char* name;
    TBmpFields fields;
    std::vector<std::vector<TColor>> rows;  // top row first
  };
  // The RLE8 case, bottom row first: 1,1 paints green at x = 0; the literal 1 2 3, padded with a
  // 0, fills green, blue and white; the run of 5 reds finds the row full and is dropped; 0,0 moves
  // up a row; the delta 1,1 jumps to x = 1, y = 0; 1,3 paints one white; 0,1 ends the bitmap, so
  // 9,9 is never read. Pixels nothing paints are black, not palette entry 0, which is red.
  const std::vector<Case> cases = {
      {"RLE8: runs, literals, a run past the row end, end of line, delta, end of bitmap",
       {.width = 4, .height = 3, .bitsPerPixel = 8, .compression = 1, .colorsUsed = 4, .table = palette,
        .pixels = {1, 1, 0, 3, 1, 2, 3, 0, 5, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1, 9, 9}},
       {{kBlack, kWhite, kBlack, kBlack}, {kBlack, kBlack, kBlack, kBlack}, {kGreen, kGreen, kBlue, kWhite}}},
      {"RLE4: alternating runs, literals cut at the row end, a delta off the top",
       {.width = 5, .height = 2, .bitsPerPixel = 4, .compression = 2, .colorsUsed = 4, .table = palette,
        .pixels = {3, 0x12, 0, 3, 0x30, 0x20, 0, 0, 7, 0x33, 0, 2, 0, 9, 7, 0x11}},
       {{kWhite, kWhite, kWhite, kWhite, kWhite}, {kGreen, kBlue, kGreen, kWhite, kRed}}},
      {"RLE8: data ending inside a literal run",
       {.width = 4, .height = 1, .bitsPerPixel = 8, .compression = 1, .colorsUsed = 4, .table = palette, .pixels = {0, 4, 3, 2}},
       {{kWhite, kBlue, kBlack, kBlack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The RLE4 case: 3, 0x12 paints green, blue, green; the literal 3 0 2 gives white and red, its
    // third nibble cut at x = 5; 0,0 moves up; 7 whites fill row 0 and are cut to 5; the delta of
    // 9 rows leaves the picture, so the last run paints nothing. In the third case the literal of
    // 4 gets two indices before the data end.
    const TBitmap r = Read(MakeBmp(c.fields));
    ASSERT_EQ(r.BitsPerPixel(), 24);
    EXPECT_TRUE(r.Palette().empty());
    // Row 0 of c.rows is the top row, so each expected list reads the way the picture looks.
    ASSERT_EQ(r.Height(), int(c.rows.size()));
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) EXPECT_EQ(r.GetPixel(x, y), c.rows[y][x]) << x << "," << y;
  }
}

TEST(BmpReader, PixelDataEndingEarlyAreReadAsFarAsTheyGo) {
  // 2 x 3 at 24 bits: stride 8. The file holds the bottom row and one
  // pixel of the middle row.
  TBmpFields fields{.width = 2, .height = 3, .bitsPerPixel = 24,
                .pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0}};
  TBitmap r = Read(MakeBmp(fields));
  EXPECT_EQ(r.GetPixel(0, 2), kRed);
  EXPECT_EQ(r.GetPixel(1, 2), kGreen);
  EXPECT_EQ(r.GetPixel(0, 1), kBlue);
  // Pixels with no bytes behind them read as black.
  for (TPixel p : {TPixel{1, 1, 0}, {0, 0, 0}, {1, 0, 0}}) EXPECT_EQ(r.GetPixel(p.x, p.y), kBlack);

  // A pixel offset past the end of the file: no pixel data at all.
  fields.offBits = 4000;
  fields.pixels.clear();
  r = Read(MakeBmp(fields));
  EXPECT_EQ(r.Width(), 2);
  EXPECT_EQ(r.GetPixel(1, 2), kBlack);
}

// An empty input empties a raster that was 2 by 2 before, unlike a damaged file, which leaves the
// raster alone; reading a pixel of an empty raster gives clInvalid.
TEST(BmpReader, EmptyFileGivesAnEmptyRaster) {
  TBitmap r;
  r.SetSize(2, 2, 24);
  const std::uint8_t none = 0;
  ReadBmp(&none, 0, r);
  EXPECT_TRUE(r.Empty());
  EXPECT_EQ(r.GetPixel(0, 0), clInvalid);
  // A header that states 0 pixels gives the same.
  EXPECT_TRUE(Read(MakeBmp({.width = 0, .height = 5})).Empty());
}

// Each damaged file must raise the named error class with exactly the expected message, and the 1
// by 1 green raster passed in must come out unchanged.
TEST(BmpReader, RejectsDamagedFilesAndLeavesTheRasterAsItWas) {
  const std::string invalid = "ビットマップイメージが不正です";
  const std::string readError = "ストリームからの読み込みエラー";
  // The memory message is built from ENOMEM and SystemErrorText, so it follows the platform's own
  // text for that code.
  const std::string noMemory = "システムエラー。コード：" + std::to_string(ENOMEM) + ".\r\n" + SystemErrorText(ENOMEM);
  auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!',
                                          '!', '!', '!', '!', '!', '!', '!', '!'};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error, message;
  };
  // Offsets follow MakeBmp's layout. The header size field is bytes 14 to 17, so b[17] = 0x7F
  // makes it at least 0x7F000000. Masks sit at bytes 54 to 65 and are cut at 60. A 256-entry table
  // takes 1024 bytes from 54 and is cut after 1000. A core table of 16 three-byte entries starts
  // at 26 and is cut at 40, after 14 bytes. Over 2^28 pixels: 16384 x 16385 = 268451840, above
  // 268435456.
  const std::vector<Case> cases = {
      {"a text file", text, "EInvalidGraphic", invalid},
      {"one byte", {'x'}, "EInvalidGraphic", invalid},
      {"type BA", [] { auto b = MakeBmp({}); b[1] = 'A'; return b; }(), "EInvalidGraphic", invalid},
      {"planes 2", MakeBmp({.planes = 2}), "EInvalidGraphic", invalid},
      {"planes 0 in a core header", MakeBmp({.headerSize = 12, .planes = 0}), "EInvalidGraphic", invalid},
      {"a 16-byte header", MakeBmp({.headerSize = 16}), "EInvalidGraphic", invalid},
      {"2 bits per pixel", MakeBmp({.bitsPerPixel = 2, .table = {0, 0, 0, 0}}), "EInvalidGraphic", invalid},
      {"0 bits per pixel (embedded JPEG)", MakeBmp({.bitsPerPixel = 0, .compression = 4}), "EInvalidGraphic", invalid},
      {"embedded PNG", MakeBmp({.compression = 5}), "EInvalidGraphic", invalid},
      {"bit fields at 8 bits", MakeBmp({.bitsPerPixel = 8, .compression = 3, .masks = {1, 2, 4}}), "EInvalidGraphic", invalid},
      {"RLE8 at 4 bits", MakeBmp({.bitsPerPixel = 4, .compression = 1}), "EInvalidGraphic", invalid},
      {"RLE8 top-down", MakeBmp({.height = -1, .bitsPerPixel = 8, .compression = 1}), "EInvalidGraphic", invalid},
      {"negative width", MakeBmp({.width = -1}), "EInvalidGraphic", invalid},
      {"ends inside the file header", cut(MakeBmp({}), 10), "EReadError", readError},
      {"ends inside the info header", cut(MakeBmp({}), 40), "EReadError", readError},
      {"header size past the end", [] { auto b = MakeBmp({}); b[17] = 0x7F; return b; }(), "EReadError", readError},
      {"ends inside the masks", cut(MakeBmp({.bitsPerPixel = 16, .compression = 3, .masks = {1, 2, 4}}), 60), "EReadError", readError},
      {"ends inside the colour table", cut(MakeBmp({.bitsPerPixel = 8, .table = Greys(256)}), 14 + 40 + 1000), "EReadError", readError},
      {"colours used far past the end", MakeBmp({.bitsPerPixel = 8, .colorsUsed = 305402420, .table = Greys(2)}), "EReadError", readError},
      {"ends inside a core colour table", cut(MakeBmp({.headerSize = 12, .bitsPerPixel = 4, .table = Greys(16)}), 40), "EReadError", readError},
      {"3000000 x 2000000 at 24 bits", MakeBmp({.width = 3000000, .height = 2000000}), "EOSError", noMemory},
      {"2^31-1 columns at 32 bits", MakeBmp({.width = 0x7FFFFFFF, .bitsPerPixel = 32}), "EOSError", noMemory},
      // Above 2^28 pixels the header alone decides, whatever the depth.
      {"16384 x 16385 at 1 bit", MakeBmp({.width = 16384, .height = 16385, .bitsPerPixel = 1, .table = Greys(2)}), "EOSError", noMemory},
      {"16385 x 16384 top-down", MakeBmp({.width = 16385, .height = -16384, .bitsPerPixel = 1, .table = Greys(2)}), "EOSError", noMemory},
      {"RLE4, 16384 x 16385", MakeBmp({.width = 16384, .height = 16385, .bitsPerPixel = 4, .compression = 2, .table = Greys(16)}), "EOSError", noMemory},
      {"core header, 65535 x 65535", MakeBmp({.headerSize = 12, .width = 65535, .height = 65535, .bitsPerPixel = 1, .table = Greys(2)}), "EOSError", noMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap out;
    out.SetSize(1, 1, 24);
    out.SetPixel(0, 0, kGreen);
    std::string message;
    EXPECT_EQ(ErrorOf(c.bytes, out, &message), c.error);
    EXPECT_EQ(message, c.message);
    // Width 1 and the green pixel show the failed read did not touch out.
    EXPECT_EQ(out.Width(), 1);
    EXPECT_EQ(out.GetPixel(0, 0), kGreen);
  }
}

// A good load gives a raster 127 wide at 8 bits; the bad-planes file throws EInvalidGraphic and a
// missing file throws EFOpenError, and the raster from pal8.bmp stays after both.
TEST(BitmapGraphic, LoadReplacesTheRasterOnlyOnSuccess) {
  const std::string suite = GLINTMEND_TESTDATA "/bmpsuite/";
  TBitmapGraphic graphic;
  graphic.LoadFromFile(suite + "g/pal8.bmp");
  EXPECT_EQ(graphic.Width(), 127);
  EXPECT_EQ(graphic.Bitmap().GetPixel(0, 0), kRed);

  EXPECT_THROW(graphic.LoadFromFile(suite + "b/badplanes.bmp"), EInvalidGraphic);
  EXPECT_THROW(graphic.LoadFromFile(suite + "no such file.bmp"), EFOpenError);
  EXPECT_EQ(graphic.Width(), 127);
  EXPECT_EQ(graphic.Bitmap().BitsPerPixel(), 8);
}

// 16384 x 16384 is exactly 2^28 pixels, which is not refused. The file holds one pixel byte, 0x80,
// whose top bit gives index 1 (grey 1) to the bottom row's first pixel and index 0 to the next.
TEST(BmpReader, ARasterOfExactly2To28PixelsStillLoadsFromACutFile) {
  TBitmap out;
  EXPECT_EQ(ErrorOf(MakeBmp({.width = 16384, .height = 16384, .bitsPerPixel = 1, .table = Greys(2), .pixels = {0x80}}), out), "");
  EXPECT_EQ(out.Width(), 16384);
  EXPECT_EQ(out.Height(), 16384);
  EXPECT_EQ(out.GetPixel(0, 16383), RGB(1, 1, 1));  // the one byte held: the bottom row's first pixel
  EXPECT_EQ(out.GetPixel(1, 16383), RGB(0, 0, 0));
}

// ---- The bmpsuite corpus: files nobody here wrote. ----

std::string SuitePath(const std::string& name) { return GLINTMEND_TESTDATA "/bmpsuite/" + name; }

// Reads a corpus file whole and decodes it with Read, so errors propagate.
TBitmap ReadSuiteFile(const std::string& name) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(SuitePath(name));
  return Read(bytes);
}

// Names are folder-relative, as the cases list them, so the covered set can be compared with what
// the folder holds.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(SuitePath(folder)))
    names.insert(folder + "/" + entry.path().filename().string());
  return names;
}

using testing::SamePixels;

// Each file in g is checked by size and depth, then against another file of the same picture with
// SamePixels, or at sample pixels. The RLE files read at 24 bits, as run-length expansion gives,
// and the last check fails if any file in g is left unlisted.
TEST(BmpSuite, EveryGoodFileLoadsWithItsSizeAndPixels) {
  struct Case {
    std::string file;
    int width, height, bpp;
    std::string sameAs;  // a file of the same picture, pixel for pixel
    std::vector<TPixel> pixels;
  };
  // The suite's picture: red in the top-left corner, white inside the
  // letters at (31, 0)... checked on the first file of each family.
  const std::vector<Case> cases = {
      {"g/pal1.bmp", 127, 64, 1, "", {{0, 0, kWhite}, {126, 63, kBlack}}},
      {"g/pal1wb.bmp", 127, 64, 1, "g/pal1.bmp", {}},
      {"g/pal1bg.bmp", 127, 64, 1, "", {{0, 0, RGB(64, 255, 64)}, {126, 63, RGB(64, 64, 255)}}},
      {"g/pal4.bmp", 127, 64, 4, "", {{0, 0, kRed}, {126, 63, kBlack}}},
      {"g/pal4rle.bmp", 127, 64, 24, "g/pal4.bmp", {}},
      {"g/pal4gs.bmp", 127, 64, 4, "", {{0, 0, RGB(0x8B, 0x8B, 0x8B)}, {126, 63, RGB(0x5D, 0x5D, 0x5D)}}},
      {"g/pal8.bmp", 127, 64, 8, "", {{0, 0, kRed}, {31, 0, kWhite}, {126, 63, RGB(0x66, 0x55, 0x66)}}},
      {"g/pal8-0.bmp", 127, 64, 8, "g/pal8.bmp", {}},
      {"g/pal8os2.bmp", 127, 64, 8, "g/pal8.bmp", {}},
      {"g/pal8rle.bmp", 127, 64, 24, "g/pal8.bmp", {}},
      {"g/pal8topdown.bmp", 127, 64, 8, "g/pal8.bmp", {}},
      {"g/pal8v4.bmp", 127, 64, 8, "g/pal8.bmp", {}},
      {"g/pal8v5.bmp", 127, 64, 8, "g/pal8.bmp", {}},
      {"g/pal8gs.bmp", 127, 64, 8, "", {{0, 0, RGB(0x80, 0x80, 0x80)}, {126, 63, RGB(0x63, 0x63, 0x63)}}},
      {"g/pal8nonsquare.bmp", 127, 32, 8, "", {{0, 0, kRed}, {60, 30, RGB(0xFF, 0x2B, 0xFF)}}},
      {"g/pal8w124.bmp", 124, 61, 8, "", {{0, 0, kRed}, {123, 60, RGB(0x33, 0x55, 0x66)}}},
      {"g/pal8w125.bmp", 125, 62, 8, "", {{0, 0, kRed}, {124, 61, RGB(0x66, 0x55, 0x66)}}},
      {"g/pal8w126.bmp", 126, 63, 8, "", {{0, 0, kRed}, {125, 62, RGB(0x33, 0x55, 0x66)}}},
      {"g/rgb16.bmp", 127, 64, 16, "", {{0, 0, kRed}, {31, 0, kWhite}, {126, 63, RGB(0x63, 0x63, 0x7B)}}},
      {"g/rgb16bfdef.bmp", 127, 64, 16, "g/rgb16.bmp", {}},
      {"g/rgb16-565.bmp", 127, 64, 16, "", {{0, 0, kRed}, {31, 0, kWhite}, {126, 63, RGB(0x63, 0x61, 0x7B)}}},
      {"g/rgb16-565pal.bmp", 127, 64, 16, "g/rgb16-565.bmp", {}},
      {"g/rgb24.bmp", 127, 64, 24, "", {{0, 0, kRed}, {31, 0, kWhite}, {126, 63, RGB(0x60, 0x60, 0x7E)}}},
      {"g/rgb24pal.bmp", 127, 64, 24, "g/rgb24.bmp", {}},
      {"g/rgb32.bmp", 127, 64, 32, "g/rgb24.bmp", {}},
      {"g/rgb32bf.bmp", 127, 64, 32, "g/rgb24.bmp", {}},
      {"g/rgb32bfdef.bmp", 127, 64, 32, "g/rgb24.bmp", {}},
  };
  std::set<std::string> covered;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    covered.insert(c.file);
    const TBitmap r = ReadSuiteFile(c.file);
    EXPECT_EQ(r.Width(), c.width);
    EXPECT_EQ(r.Height(), c.height);
    EXPECT_EQ(r.BitsPerPixel(), c.bpp);
    if (!c.sameAs.empty()) {
      EXPECT_TRUE(SamePixels(r, ReadSuiteFile(c.sameAs)));
    }
    for (const TPixel& p : c.pixels) EXPECT_EQ(r.GetPixel(p.x, p.y), p.color) << p.x << "," << p.y;
  }
  EXPECT_EQ(covered, FilesIn("g"));
}

// "" = loads; otherwise the error's name.
struct TOutcome {
  std::string file;
  std::string error;
  std::string sameAs = "";
};

// Reads each file fresh through ErrorOf. A file expected to load must give a non-empty raster, and
// sameAs compares its pixels with another file. Listing too few or too many of the folder's files
// fails the final check.
void CheckOutcomes(const std::vector<TOutcome>& cases, const std::string& folder) {
  std::set<std::string> covered;
  for (const TOutcome& c : cases) {
    SCOPED_TRACE(c.file);
    covered.insert(c.file);
    TBitmap r;
    EXPECT_EQ(ErrorOf(ReadWholeFile(SuitePath(c.file)), r), c.error);
    if (c.error.empty()) {
      EXPECT_FALSE(r.Empty());
    }
    if (!c.sameAs.empty()) {
      EXPECT_TRUE(SamePixels(r, ReadSuiteFile(c.sameAs)));
    }
  }
  EXPECT_EQ(covered, FilesIn(folder));
}

// Each file in q is pinned either to loading, some with the same pixels as a reference file, or to
// EInvalidGraphic.
TEST(BmpSuite, QuestionableFilesLoadOrFailCleanly) {
  CheckOutcomes(
      {
          {"q/pal1huffmsb.bmp", "EInvalidGraphic"},  // OS/2 Huffman code, not bit fields
          {"q/pal1p1.bmp", ""},
          {"q/pal2.bmp", "EInvalidGraphic"},
          {"q/pal2color.bmp", "EInvalidGraphic"},
          {"q/pal4rlecut.bmp", ""},
          {"q/pal4rletrns.bmp", ""},
          {"q/pal8offs.bmp", "", "g/pal8.bmp"},
          {"q/pal8os2-hs.bmp", "", "g/pal8.bmp"},
          {"q/pal8os2-sz.bmp", "", "g/pal8.bmp"},
          {"q/pal8os2sp.bmp", "", "g/pal8.bmp"},
          {"q/pal8os2v2-16.bmp", "EInvalidGraphic"},
          {"q/pal8os2v2-40sz.bmp", "", "g/pal8.bmp"},
          {"q/pal8os2v2-sz.bmp", "", "g/pal8.bmp"},
          {"q/pal8os2v2.bmp", "", "g/pal8.bmp"},
          {"q/pal8oversizepal.bmp", "", "g/pal8.bmp"},
          {"q/pal8rlecut.bmp", ""},
          {"q/pal8rletrns.bmp", ""},
          {"q/rgb16-231.bmp", ""},
          {"q/rgb16-3103.bmp", ""},
          {"q/rgb16faketrns.bmp", "", "g/rgb16.bmp"},
          {"q/rgb24jpeg.bmp", "EInvalidGraphic"},
          {"q/rgb24largepal.bmp", "", "g/rgb24.bmp"},
          {"q/rgb24lprof.bmp", "", "g/rgb24.bmp"},
          {"q/rgb24png.bmp", "EInvalidGraphic"},
          {"q/rgb24prof.bmp", "", "g/rgb24.bmp"},
          {"q/rgb24rle24.bmp", "EInvalidGraphic"},  // OS/2 RLE24, JPEG to us
          {"q/rgb32-111110.bmp", ""},
          {"q/rgb32-7187.bmp", ""},
          {"q/rgb32-xbgr.bmp", "", "g/rgb24.bmp"},
          {"q/rgb32fakealpha.bmp", "", "g/rgb24.bmp"},
          {"q/rgb32h52.bmp", "", "g/rgb24.bmp"},
          {"q/rgba16-1924.bmp", ""},
          {"q/rgba16-4444.bmp", ""},
          {"q/rgba16-5551.bmp", "", "g/rgb16.bmp"},
          {"q/rgba32-1.bmp", ""},
          {"q/rgba32-1010102.bmp", "", "q/rgba32-1.bmp"},
          {"q/rgba32-2.bmp", "", "q/rgba32-1.bmp"},
          {"q/rgba32-61754.bmp", ""},
          {"q/rgba32-81284.bmp", "", "q/rgba32-1.bmp"},
          {"q/rgba32abf.bmp", "EInvalidGraphic"},  // compression 6
          {"q/rgba32h56.bmp", "", "q/rgba32-1.bmp"},
          {"q/rgba64.bmp", "EInvalidGraphic"},
      },
      "q");
}

// Damaged files in b either load, some with the same pixels as the matching good file, or fail
// with one of the three error classes.
TEST(BmpSuite, BadFilesFailWithADefinedErrorOrLoadWhatIsThere) {
  CheckOutcomes(
      {
          {"b/badbitcount.bmp", "EInvalidGraphic"},
          {"b/badbitssize.bmp", "", "g/pal1.bmp"},  // image size is not used
          {"b/baddens1.bmp", "", "g/pal1.bmp"},
          {"b/baddens2.bmp", "", "g/pal1.bmp"},
          {"b/badfilesize.bmp", "", "g/pal1.bmp"},  // file size is not used
          {"b/badheadersize.bmp", "", "g/pal1.bmp"},  // a 66-byte header reads as 40
          {"b/badpalettesize.bmp", "EReadError"},
          {"b/badplanes.bmp", "EInvalidGraphic"},
          {"b/badrle.bmp", ""},
          {"b/badrle4.bmp", ""},
          {"b/badrle4bis.bmp", ""},
          {"b/badrle4ter.bmp", ""},
          {"b/badrlebis.bmp", ""},
          {"b/badrleter.bmp", ""},
          {"b/badwidth.bmp", "EInvalidGraphic"},
          {"b/pal8badindex.bmp", ""},
          {"b/reallybig.bmp", "EOSError"},
          {"b/rgb16-880.bmp", ""},
          {"b/rletopdown.bmp", "EInvalidGraphic"},
          {"b/shortfile.bmp", ""},  // pixel data cut: read as far as they go
      },
      "b");
  // The x folder's one file must fail as invalid.
  CheckOutcomes({{"x/ba-bm.bmp", "EInvalidGraphic"}}, "x");
}

TEST(BmpSuite, CutFileKeepsTheRowsItHolds) {
  // 1 bit, 127 x 64, stride 16: 211 bytes of pixels are 13 whole rows and
  // 3 bytes of the 14th, from the bottom.
  const TBitmap cut = ReadSuiteFile("b/shortfile.bmp");
  const TBitmap whole = ReadSuiteFile("g/pal1.bmp");
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 127; ++x) {
      // The 13 whole rows are y = 51 to 63, and row 50 gets 3 bytes, 24 pixels at 1 bit each.
      // Pixels without data read as palette entry 0 here, whereas the RLE cases left them black.
      const bool held = y >= 51 || (y == 50 && x < 24);
      ASSERT_EQ(cut.GetPixel(x, y), held ? whole.GetPixel(x, y) : cut.Palette()[0]) << x << "," << y;
    }
}

}  // namespace
}  // namespace glintmend
