// The BMP row writer takes rows top-down and gives WriteBmp's file.
#include "core/bmp/BmpRowWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/bmp/BmpReader.h"
#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/files/OutputFile.h"
#include "support/ScratchDir.h"
#include "support/SmallFileSystem.h"

namespace glintmend {
namespace {

using testing::TScratchDir;
using testing::TSmallFileSystem;

// Hands the raster to the writer in strips of the given heights, repeated.
void WriteInStrips(const TBitmap& raster, const std::string& path, std::vector<int> strips) {
  TBmpRowWriter writer(path);
  writer.Start(raster, raster.Width(), raster.Height());
  for (int y = 0, i = 0; y < raster.Height(); ++i) {
    const int n = std::min(strips[std::size_t(i) % strips.size()], raster.Height() - y);
    writer.Rows(raster, y, n);
    y += n;
  }
  writer.Finish();
}

TEST(BmpRowWriter, GivesWriteBmpsBytesForEveryDepthAndHeader) {
  TScratchDir dir;
  std::vector<std::pair<std::string, TBitmap>> rasters;
  for (const char* folder : {"g", "q", "b"})
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GLINTMEND_TESTDATA "/bmpsuite/") + folder)) {
      const std::vector<std::uint8_t> source = ReadWholeFile(entry.path().string());
      TBitmap raster;
      try {
        ReadBmp(source.data(), source.size(), raster);
      } catch (const Exception&) {
        continue;
      }
      if (!raster.Empty()) rasters.emplace_back(entry.path().filename().string(), std::move(raster));
    }
  // Rows whose padding holds garbage, which must not reach the file.
  TBitmap padded;
  padded.SetSize(5, 40, 24);
  for (int y = 0; y < 40; ++y)
    for (std::size_t i = 0; i < padded.Stride(); ++i) padded.MutableScanLine(y)[i] = std::uint8_t(i * 31 + y);
  rasters.emplace_back("garbage in the padding", std::move(padded));

  std::set<int> depths;
  for (const auto& [name, raster] : rasters) {
    SCOPED_TRACE(name);
    depths.insert(raster.BitsPerPixel());
    WriteBmp(raster, dir / "whole.bmp");
    for (const std::vector<int>& strips : {std::vector<int>{16}, {1, 3, 7}}) {
      WriteInStrips(raster, dir / "rows.bmp", strips);
      ASSERT_EQ(ReadWholeFile(dir / "rows.bmp"), ReadWholeFile(dir / "whole.bmp"));
      std::filesystem::remove(dir / "rows.bmp");
    }
  }
  EXPECT_EQ(depths, (std::set<int>{1, 4, 8, 16, 24, 32}));
}

TEST(BmpRowWriter, AFileNotFinishedIsRemovedAndCreationFailsAsForEveryOutput) {
  TScratchDir dir;
  TBitmap raster;
  raster.SetSize(10, 10, 24);
  {
    TBmpRowWriter writer(dir / "given up.bmp");
    writer.Start(raster, 10, 10);
    writer.Rows(raster, 0, 4);
    EXPECT_FALSE(std::filesystem::exists(dir / "given up.bmp"));  // named only when finished
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "given up.bmp"));

  // A folder in the way fails as creating any new output there does.
  std::filesystem::create_directory(dir / "folder.bmp");
  std::string expected;
  try {
    TOutputFile::CreateNew(dir / "folder.bmp");
  } catch (const EFCreateError& e) {
    expected = e.what();
  }
  EXPECT_FALSE(expected.empty());
  TBmpRowWriter writer(dir / "folder.bmp");
  try {
    writer.Start(raster, 10, 10);
    ADD_FAILURE() << "created";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.what(), expected);
  }
}

// A file system of 16 KiB: the write that does not fit fails, and no part
// of the file stays.
TEST(BmpRowWriter, FullDiskLeavesNothing) {
  TScratchDir dir;
  const TSmallFileSystem small(dir / "small");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.Why();
  const std::string& mountPoint = small.Path();
  TBitmap raster;
  raster.SetSize(200, 200, 24);
  EXPECT_THROW(WriteInStrips(raster, mountPoint + "/big.bmp", {16}), EWriteError);
  EXPECT_FALSE(std::filesystem::exists(mountPoint + "/big.bmp"));
}

}  // namespace
}  // namespace glintmend
