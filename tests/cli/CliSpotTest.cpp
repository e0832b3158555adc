// glintmend-cli with a list of spots: --spot and --spots.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliRun.h"
#include "core/bmp/BmpWriter.h"
#include "core/graphic/Graphic.h"
#include "core/repair/SpotRepair.h"
#include "support/JpegEncoding.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using testing::ReadFile;
using testing::RunCli;
using testing::TRun;
using testing::TScratchDir;
using testing::WriteFile;

// 24 x 24 with a different colour at every pixel, so that every repair
// leaves its own trace.
TBitmap Gradient() {
  // Red is 10x, green 10y and blue x*y mod 256; red and green reach at most 230, so each (x, y)
  // gets its own colour.
  TBitmap raster;
  raster.SetSize(24, 24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) raster.SetPixel(x, y, RGB(10 * x, 10 * y, (x * y) % 256));
  return raster;
}

// The reference result: the spots repaired in memory by the library, in the order given.
TBitmap Repaired(std::vector<TSpot> spots) {
  TBitmap raster = Gradient();
  RepairSpots(raster, spots);
  return raster;
}

TBitmap ReadBmp(const std::string& path) {
  TBitmapGraphic graphic;
  graphic.LoadFromFile(path);
  return graphic.Bitmap();
}

// Different sizes never match; otherwise every pixel must be equal.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

TEST(CliSpots, OverlappingSpotsAreRepairedOneAfterAnotherInCommandLineOrder) {
  // Two overlapping squares: the second reads what the first wrote.
  const std::vector<TSpot> inOrder{{8, 8, 7}, {11, 10, 5}, {15, 15, 3}};
  const std::vector<TSpot> reversed{{15, 15, 3}, {11, 10, 5}, {8, 8, 7}};
  // Guards the test: if the order made no difference, the checks below could not tell which order
  // the program used.
  ASSERT_FALSE(SamePixels(Repaired(inOrder), Repaired(reversed)));

  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  // In the mixed case second.txt holds only the middle spot, so --spot, the file and --spot
  // together give the three spots in their original order.
  const Case cases[] = {
      {"--spot", {"--spot", "8,8,7", "--spot=11,10,5", "--spot", "15,15,3"}},
      {"--spots", {"--spots", "all.txt"}},
      {"mixed, X= Y= W= ignored", {"X=3", "--spot", "8,8,7", "Y=4", "--spots=second.txt", "W=9", "--spot", "15,15,3"}},
  };
  for (const Case& c : cases) {
    TScratchDir dir;
    WriteBmp(Gradient(), dir / "img.bmp");
    // all.txt uses CRLF line ends, a comment line, a trailing comment and a blank line, all of
    // which the list reader must accept.
    WriteFile(dir / "all.txt", "# two overlapping, then one apart\r\nX=8 Y=8 W=7\r\nX=11 Y=10 W=5 # over it\r\n\r\nX=15 Y=15 W=3\r\n");
    // A tab also separates the fields.
    WriteFile(dir / "second.txt", "X=11\tY=10\tW=5\n");
    std::vector<std::string> args = c.args;
    args.push_back("img.bmp");
    const TRun bmp = RunCli(dir, args);
    EXPECT_EQ(bmp.status, 0) << c.what << "\n" << bmp.err;
    EXPECT_EQ(bmp.OutLines(), std::vector<std::string>{"img_.bmp"}) << c.what;
    EXPECT_TRUE(SamePixels(ReadBmp(dir / "img_.bmp"), Repaired(inOrder))) << c.what;

    // T=1 at the front: the same repair must come out as the JPEG encoding at quality 90, compared
    // byte for byte.
    args.insert(args.begin(), "T=1");
    const TRun jpeg = RunCli(dir, args);
    EXPECT_EQ(jpeg.status, 0) << c.what << "\n" << jpeg.err;
    EXPECT_EQ(ReadFile(dir / "img_.jpg"), testing::EncodedAt(Repaired(inOrder), 90)) << c.what;
  }
}

TEST(CliSpots, ASpotListThatCannotBeUsedWritesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string errHas;
  };
  const Case cases[] = {
      {"empty file", {"--spots", "empty.txt"}, "glintmend-cli: no spot in empty.txt\n"},
      {"only comments", {"--spot", "5,5,3", "--spots", "comments.txt"}, "no spot in comments.txt"},
      {"malformed line", {"--spots", "bad.txt"}, "glintmend-cli: bad.txt:2: expected X=<x> Y=<y> W=<w>"},
      {"value out of range", {"--spots", "range.txt"}, "range.txt:1: W=100 is out of range (3 to 99)"},
      {"malformed file after a good one", {"--spots", "good.txt", "--spots", "bad.txt"}, "bad.txt:2:"},
      {"missing file", {"--spots", "missing.txt"}, "glintmend-cli: missing.txt: "},
      {"no file named", {"--spots"}, "--spots needs a file"},
      {"bad --spot", {"--spot", "5,5,100"}, "--spot 5,5,100: expected X,Y,W"},
      {"--spot without value", {"--spot"}, "--spot needs X,Y,W"},
  };
  for (const Case& c : cases) {
    TScratchDir dir;
    WriteBmp(Gradient(), dir / "img.bmp");
    WriteFile(dir / "empty.txt", "");
    WriteFile(dir / "comments.txt", "# nothing yet\n\n");
    WriteFile(dir / "bad.txt", "X=5 Y=5 W=3\nX=5, Y=5, W=3\n");
    WriteFile(dir / "range.txt", "X=5 Y=5 W=100\n");
    WriteFile(dir / "good.txt", "X=5 Y=5 W=3\n");
    std::vector<std::string> args = c.args;
    // Cases ending in a bare option get no picture after it, so that the option really lacks its
    // value.
    if (args.back() != "--spots" && args.back() != "--spot") args.push_back("img.bmp");
    const TRun run = RunCli(dir, args);
    // Each is a usage error: status 2, nothing on stdout and img_.bmp never created, even when a
    // good list or spot comes first.
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_NE(run.err.find(c.errHas), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "img_.bmp")) << c.what;
  }
}

}  // namespace
}  // namespace glintmend
