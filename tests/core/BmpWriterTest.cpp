/*
 * Tests the BMP encoder and file writer. EncodeBmp hands its output to a callback as pieces, and
 * the local Encode helper joins them, so header fields and colour tables can be checked byte by
 * byte. WriteBmp's file, whether given a path or an already created TOutputFile, is then compared
 * against that encoding and against rasters read back through ReadBmp. Several cases check what is
 * left on disk when creation or writing fails: a file size limit, a small mounted file system, a
 * symlink at the path, or a directory in the way.
 */
#include "core/bmp/BmpWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/BmpFixture.h"
#include "core/bmp/BmpReader.h"
#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/JpegTestTools.h"
#include "core/files/OutputFile.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"
#include "support/SmallFileSystem.h"

namespace glintmend {
namespace {

using testing::TScratchDir;
using testing::TSmallFileSystem;
using test::GetU16;
using test::GetU32;

constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                 kWhite = RGB(255, 255, 255);

// Appends each piece in the order the callback gets it, so the vector ends up as the whole file.
std::vector<std::uint8_t> Encode(const TBitmap& raster) {
  std::vector<std::uint8_t> bytes;
  EncodeBmp(raster, [&bytes](TBytePieces pieces) {
    for (const auto& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  });
  return bytes;
}

// Sets the palette before the size; a default empty palette leaves the raster without one.
TBitmap Raster(int width, int height, int bpp, std::vector<TColor> palette = {}) {
  TBitmap r;
  r.SetPalette(std::move(palette));
  r.SetSize(width, height, bpp);
  return r;
}

// The cast wraps past 255, so Greys(300) continues 0..43 after 255; the writer never reaches those
// entries because it keeps only the first 256.
std::vector<TColor> Greys(int n) {
  std::vector<TColor> table;
  for (int i = 0; i < n; ++i) table.push_back(RGB(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
  return table;
}

// A 3-pixel row of 24 bits is 9 bytes, padded to a stride of 12, so the file is 54 + 2 * 12 = 78
// bytes.
TEST(BmpWriter, WritesA24BitRasterByteForByte) {
  TBitmap r = Raster(3, 2, 24);
  // 2835 and 1417 appear little-endian in the header as 0x13 0x0B and 0x89 0x05.
  r.XPelsPerMeter = 2835;
  r.YPelsPerMeter = 1417;
  r.SetPixel(0, 0, kRed);
  r.SetPixel(1, 0, kGreen);
  r.SetPixel(2, 0, kBlue);
  r.SetPixel(0, 1, kWhite);
  r.SetPixel(2, 1, RGB(1, 2, 3));
  for (int y = 0; y < 2; ++y)  // padding the raster holds is not written
    for (int i = 9; i < 12; ++i) r.MutableScanLine(y)[i] = 0xEE;

  // Pixels are stored blue, green, red, so red shows as 0, 0, 255, and the unset pixel at (1, 1)
  // is 0, 0, 0.
  const std::vector<std::uint8_t> expected = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                       // file header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,         // size .. compression
      24, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x89, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // image size .. important
      255, 255, 255, 0, 0, 0, 3, 2, 1, 0, 0, 0,                             // bottom row first
      0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
  };
  EXPECT_EQ(Encode(r), expected);
  TScratchDir dir;
  WriteBmp(r, dir / "a.bmp");
  EXPECT_EQ(ReadWholeFile(dir / "a.bmp"), expected);
}

// The file goes out in batches of rows straight from the raster; it must
// hold the same bytes as the encoding, padding zeroed, in every batch.
TEST(BmpWriter, TallRasterFileMatchesItsEncoding) {
  // Rows of width 3 keep the stride at 12 while 3000 rows force the file writer through many
  // batches.
  TBitmap r = Raster(3, 3000, 24);
  for (int y = 0; y < r.Height(); ++y) {
    for (int x = 0; x < 3; ++x) r.SetPixel(x, y, RGB(std::uint8_t(y), std::uint8_t(y >> 8), std::uint8_t(x)));
    for (int i = 9; i < 12; ++i) r.MutableScanLine(y)[i] = 0xEE;
  }
  const std::vector<std::uint8_t> encoded = Encode(r);
  // 54 header bytes plus 12 * 3000 pixel bytes.
  ASSERT_EQ(encoded.size(), 54u + 12 * 3000);
  // Byte 9 of the first stored row is padding, which the raster holds as 0xEE and the encoding
  // must zero.
  EXPECT_EQ(encoded[54 + 9], 0);
  TScratchDir dir;
  WriteBmp(r, dir / "tall.bmp");
  EXPECT_TRUE(ReadWholeFile(dir / "tall.bmp") == encoded);
}

TEST(BmpWriter, HeadersMasksAndColourTablesAgree) {
  struct Case {
    const char* name;
    std::function<TBitmap()> make;
    std::uint32_t headerSize, offBits, fileSize;
    std::uint32_t compression, colorsUsed;   // info header only
    std::vector<std::uint32_t> masks;        // at offset 54
    std::vector<std::uint8_t> tableStart;    // first bytes of the colour table
  };
  // Worked sizes: 101 * 3 = 303 rounds to a stride of 304; a 4-bit row of 3 pixels takes 2 bytes
  // padded to 4; three 4-byte masks put the pixels at 54 + 12 = 66; a core table is 256 * 3 = 768
  // bytes after a 12-byte header, giving 26 + 768 = 794.
  const std::vector<Case> cases = {
      {"101 x 7 colour raster, as from a JPEG: 54 + stride x height",
       [] { return Raster(101, 7, 24); }, 40, 54, 54 + 304 * 7, 0, 0, {}, {}},
      {"8 bits, 256 colours", [] { return Raster(4, 1, 8, Greys(256)); }, 40, 14 + 40 + 1024, 1078 + 4, 0, 256, {},
       {0, 0, 0, 0, 1, 1, 1, 0, 2, 2, 2, 0}},
      {"4 bits, short palette written as it is", [] { return Raster(3, 1, 4, {kRed, kGreen, kBlue}); },
       40, 54 + 12, 66 + 4, 0, 3, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}},
      {"1 bit without palette: two black entries", [] { return Raster(3, 1, 1); }, 40, 62, 62 + 4, 0, 2, {},
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"16 bits, bit fields without masks: 5-6-5",
       [] { TBitmap r = Raster(2, 1, 16); r.SetBitFields({}); return r; }, 40, 66, 66 + 4, 3, 0,
       {0xF800, 0x07E0, 0x001F}, {}},
      {"32 bits, bit fields without masks: 8-8-8",
       [] { TBitmap r = Raster(2, 1, 32); r.SetBitFields({}); return r; }, 40, 66, 66 + 8, 3, 0,
       {0xFF0000, 0xFF00, 0xFF}, {}},
      {"32 bits, masks of its own",
       [] { TBitmap r = Raster(1, 1, 32); r.SetBitFields({0xFF000000, 0xFF0000, 0xFF00}); return r; }, 40, 66,
       66 + 4, 3, 0, {0xFF000000, 0xFF0000, 0xFF00}, {}},
      {"16 bits without bit fields", [] { return Raster(2, 1, 16); }, 40, 54, 54 + 4, 0, 0, {}, {}},
      {"24 bits with a palette of its own", [] { return Raster(1, 1, 24, {kRed, kGreen}); }, 40, 62, 62 + 4, 0,
       2, {}, {0, 0, 255, 0, 0, 255, 0, 0}},
      {"24 bits with 300 colours: the first 256", [] { return Raster(1, 1, 24, Greys(300)); }, 40, 1078,
       1078 + 4, 0, 256, {}, {0, 0, 0, 0, 1, 1, 1, 0}},
      {"core header, 8 bits, 3 colours: 256 entries of 3 bytes",
       [] { TBitmap r = Raster(2, 1, 8, {kRed, kGreen, kBlue}); r.HeaderKind = THeaderKind::Core; return r; },
       12, 26 + 768, 794 + 4, 0, 0, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0}},
      {"core header, 24 bits", [] { TBitmap r = Raster(2, 1, 24); r.HeaderKind = THeaderKind::Core; return r; },
       12, 26, 26 + 8, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap r = c.make();
    const std::vector<std::uint8_t> file = Encode(r);
    ASSERT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(GetU32(file, 2), c.fileSize);
    EXPECT_EQ(GetU32(file, 6), 0u);
    EXPECT_EQ(GetU32(file, 10), c.offBits);
    EXPECT_EQ(GetU32(file, 14), c.headerSize);
    // A 12-byte core header stores width, height, planes and depth as 16-bit fields, while the
    // 40-byte header uses 32-bit width and height.
    if (c.headerSize == 12) {
      EXPECT_EQ(GetU16(file, 18), r.Width());
      EXPECT_EQ(GetU16(file, 20), r.Height());
      EXPECT_EQ(GetU16(file, 22), 1);
      EXPECT_EQ(GetU16(file, 24), r.BitsPerPixel());
    } else {
      EXPECT_EQ(GetU32(file, 18), std::uint32_t(r.Width()));
      EXPECT_EQ(GetU32(file, 22), std::uint32_t(r.Height()));
      EXPECT_EQ(GetU16(file, 26), 1);
      EXPECT_EQ(GetU16(file, 28), r.BitsPerPixel());
      EXPECT_EQ(GetU32(file, 30), c.compression);
      // The image size field must equal the pixel bytes, which is the file size minus the data
      // offset.
      EXPECT_EQ(GetU32(file, 34), c.fileSize - c.offBits);
      EXPECT_EQ(GetU32(file, 46), c.colorsUsed);
      EXPECT_EQ(GetU32(file, 50), 0u);
    }
    for (std::size_t i = 0; i < c.masks.size(); ++i) EXPECT_EQ(GetU32(file, 54 + 4 * i), c.masks[i]);
    // The colour table starts after the file header, the info header and any masks.
    const std::size_t tableAt = 14 + c.headerSize + 4 * c.masks.size();
    const std::vector<std::uint8_t> table(file.begin() + std::ptrdiff_t(tableAt),
                                          file.begin() + std::ptrdiff_t(tableAt + c.tableStart.size()));
    EXPECT_EQ(table, c.tableStart);
  }
}

// The masks written for a bit-field raster without masks are the ones its
// pixels were stored with.
TEST(BmpWriter, BitFieldRasterWithoutMasksKeepsItsColours) {
  // With an empty mask list the raster stores pixels in 5-6-5, so red is 0xF800 and green 0x07E0.
  TBitmap r = Raster(2, 1, 16);
  r.SetBitFields({});
  r.SetPixel(0, 0, kRed);
  r.SetPixel(1, 0, kGreen);
  const std::vector<std::uint8_t> file = Encode(r);
  const std::vector<std::uint8_t> pixels(file.begin() + 66, file.begin() + 70);
  // Little-endian 16-bit pixels at offset 66: 0xF800 becomes 0x00 0xF8 and 0x07E0 becomes 0xE0
  // 0x07.
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0x00, 0xF8, 0xE0, 0x07}));
  TBitmap back;
  ReadBmp(file.data(), file.size(), back);
  EXPECT_EQ(back.GetPixel(0, 0), kRed);
  EXPECT_EQ(back.GetPixel(1, 0), kGreen);
}

TEST(BmpWriter, EmptyRasterGivesAnEmptyFile) {
  TScratchDir dir;
  const std::string path = dir / "empty.bmp";
  // The 12 old bytes must be cut away, so a zero size proves the file was truncated rather than
  // left untouched.
  WriteWholeFile(path, "old contents", 12);
  WriteBmp(TBitmap(), path);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  // Starts from a 1x1 raster so that Empty() afterwards shows the reader replaced it.
  TBitmap back = Raster(1, 1, 24);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  ReadBmp(bytes.data(), bytes.size(), back);
  EXPECT_TRUE(back.Empty());
}

// What a file read, written and read again must keep.
void ExpectSameRaster(const TBitmap& a, const TBitmap& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  EXPECT_EQ(a.BitsPerPixel(), b.BitsPerPixel());
  EXPECT_EQ(a.HeaderKind, b.HeaderKind);
  EXPECT_EQ(a.XPelsPerMeter, b.XPelsPerMeter);
  EXPECT_EQ(a.YPelsPerMeter, b.YPelsPerMeter);
  EXPECT_EQ(a.HasBitFields(), b.HasBitFields());
  EXPECT_EQ(a.EffectiveMasks(), b.EffectiveMasks());
  // A core table always has 2^bpp entries; the missing ones come back black.
  std::vector<TColor> palette = a.Palette();
  // Pads the expected palette with black entries up to 2^bpp for core files, e.g. 3 colours at 8
  // bits become 256.
  if (a.HeaderKind == THeaderKind::Core && a.BitsPerPixel() <= 8) palette.resize(std::size_t(1) << a.BitsPerPixel(), 0);
  EXPECT_EQ(palette, b.Palette());
  std::vector<TColor> pa, pb;
  RasterToRGB(a, pa);
  RasterToRGB(b, pb);
  EXPECT_TRUE(pa == pb);
}

// Files the reader rejects are skipped; each loaded one must write a file whose size field matches
// its length and whose pixel area is exactly stride times height.
TEST(BmpWriter, EverySuiteFileThatLoadsRoundTrips) {
  TScratchDir dir;
  const std::string out = dir / "out.bmp";
  int roundTrips = 0;
  for (const char* folder : {"g", "q", "b"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GLINTMEND_TESTDATA "/bmpsuite/") + folder)) {
      SCOPED_TRACE(entry.path().string());
      const std::vector<std::uint8_t> source = ReadWholeFile(entry.path().string());
      TBitmap first;
      try {
        ReadBmp(source.data(), source.size(), first);
      } catch (const Exception&) {
        continue;  // the reader tests say which fail
      }
      WriteBmp(first, out);
      const std::vector<std::uint8_t> written = ReadWholeFile(out);
      // 26 bytes is the smallest header, a 14-byte file header plus a 12-byte core header.
      ASSERT_GE(written.size(), 26u);
      EXPECT_EQ(GetU32(written, 2), written.size());
      EXPECT_EQ(written.size() - GetU32(written, 10), first.Stride() * std::size_t(first.Height()));
      TBitmap second;
      ReadBmp(written.data(), written.size(), second);
      ExpectSameRaster(first, second);
      ++roundTrips;
    }
  }
  EXPECT_GT(roundTrips, 0);
}

TEST(BmpWriter, CoreAnd256ColourFilesKeepTheirLayout) {
  TScratchDir dir;
  struct Case {
    const char* file;
    std::uint32_t headerSize, offBits, colorsUsedAt46;
  };
  // The core file keeps a 768-byte table of 3-byte entries; the 40-byte-header files keep a table
  // of 4 bytes per colour at its own length, 256 or 252 entries, with colours used set to match.
  for (const Case& c : {Case{"g/pal8os2.bmp", 12, 14 + 12 + 768, 0}, Case{"g/pal8-0.bmp", 40, 14 + 40 + 1024, 256},
                        Case{"g/pal8v5.bmp", 40, 14 + 40 + 4 * 252, 252}}) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> source = ReadWholeFile(std::string(GLINTMEND_TESTDATA "/bmpsuite/") + c.file);
    TBitmap r;
    ReadBmp(source.data(), source.size(), r);
    WriteBmp(r, dir / "out.bmp");
    const std::vector<std::uint8_t> written = ReadWholeFile(dir / "out.bmp");
    EXPECT_EQ(GetU32(written, 14), c.headerSize);
    EXPECT_EQ(GetU32(written, 10), c.offBits);
    if (c.headerSize == 40) {
      EXPECT_EQ(GetU32(written, 46), c.colorsUsedAt46);
    }
  }
}

// A 1x1 24-bit raster is 54 + 4 bytes, so 58 shows nothing of the earlier 100x100 file survives.
TEST(BmpWriter, ExistingFileIsTruncated) {
  TScratchDir dir;
  const std::string path = dir / "a.bmp";
  WriteBmp(Raster(100, 100, 24), path);
  WriteBmp(Raster(1, 1, 24), path);
  EXPECT_EQ(std::filesystem::file_size(path), 58u);
}

// Builds the message a failed creation is expected to carry: the quoted path followed by the
// system's text for the error number.
std::string CreateError(const std::string& path, int error) {
  return "ファイル \"" + path + "\" を作成できません。" + SystemErrorText(error);
}

TEST(BmpWriter, FileThatCannotBeCreatedFailsAndLeavesNothing) {
  TScratchDir dir;
  WriteWholeFile(dir / "plain", "x", 1);
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    const char* name;
    std::string path;
    std::string message;
  };
  // Each path fails for a different reason, giving ENOTDIR, EISDIR and ENOENT in turn.
  const std::vector<Case> cases = {
      {"parent is a regular file", dir / "plain/x.bmp", CreateError(dir / "plain/x.bmp", ENOTDIR)},
      {"a directory in the way", dir / "folder", CreateError(dir / "folder", EISDIR)},
      {"missing folder", dir / "none/x.bmp", CreateError(dir / "none/x.bmp", ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteBmp(Raster(10, 10, 24), c.path);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "plain/x.bmp"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
  // Only the plain file and the folder may remain, so no temporary file is left by any failed
  // attempt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

// A file named by a link is replaced by the new file, never written through.
TEST(BmpWriter, ALinkAtThePathIsReplacedNotFollowed) {
  TScratchDir dir;
  // The link points to a device that fails every write, so success proves the link itself was
  // replaced.
  std::filesystem::create_symlink("/dev/full", dir / "full.bmp");
  WriteBmp(Raster(2, 2, 24), dir / "full.bmp");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "full.bmp")));
  // A 2x2 24-bit raster has 6-byte rows padded to 8, so 54 + 2 * 8 = 70 bytes.
  EXPECT_EQ(std::filesystem::file_size(dir / "full.bmp"), 54u + 2 * 8);
}

// A write that fails part-way leaves no file: neither a new output nor, for
// a replacing write, anything but the old file.
TEST(BmpWriter, AFailedWriteLeavesNoPartOfTheFile) {
  TScratchDir dir;
  WriteWholeFile(dir / "old.bmp", "old", 3);
  // 200 rows of 600 bytes far exceed the 4096-byte limit, so both writes must fail part-way.
  const TBitmap raster = Raster(200, 200, 24);
  {
    // The limit holds only inside this block; the checks after it run without it.
    testing::TFileSizeLimit limit(4096);
    TOutputFile file = TOutputFile::CreateNew(dir / "new_.bmp");
    EXPECT_THROW(WriteBmp(raster, file), EWriteError);
    // Writing over an existing path must fail without touching the old three bytes.
    EXPECT_THROW(WriteBmp(raster, dir / "old.bmp"), EWriteError);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "new_.bmp"));
  EXPECT_EQ(ReadWholeFile(dir / "old.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // One entry means neither the new file nor any temporary file for the replacing write remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A file system of 16 KiB: a bigger file ends with a short write, and
// nothing of it stays on disk.
TEST(BmpWriter, FullDiskFailsAndLeavesNoFile) {
  TScratchDir dir;
  const TSmallFileSystem small(dir / "small");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.Why();
  const std::string& mountPoint = small.Path();
  // The output is created before writing, so the failure comes from a short write rather than from
  // creation.
  TOutputFile file = TOutputFile::CreateNew(mountPoint + "/big_.bmp");
  try {
    WriteBmp(Raster(200, 200, 24), file);
    ADD_FAILURE() << "written";
  } catch (const EWriteError& e) {
    // The error must report the full-disk code and the path it was writing to.
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
    EXPECT_EQ(e.Path(), mountPoint + "/big_.bmp");
  }
  // The mount point must be empty, so the partly written file was removed.
  EXPECT_TRUE(std::filesystem::is_empty(mountPoint));
}

}  // namespace
}  // namespace glintmend
