/*
 * Tests ConvertSingle on a BMP source prepared by TSetup, which writes the worked example as
 * img.bmp, loads it into imageA and makes an exe folder. The cases cover where the output goes
 * (beside the source with one more underscore each time, or as exe/__test__ when the source path
 * is gone), that links are never written through, that a conversion without saving only fills the
 * view, and that errors leave imageB's graphic object in place.
 */
#include "conversion/SingleConversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FakeParameters.h"
#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"
#include "core/jpeg/JpegImage.h"
#include "support/JpegEncoding.h"
#include "support/ScratchDir.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

using testing::IsRepairedExample;
using testing::ReadFile;
using testing::TFakeParameters;
using testing::TScratchDir;
using testing::WorkedExample;

using testing::EncodedAt;

// Members are built in declaration order, so dir exists before exeDir and source are taken from
// it; moving dir below them would read it before it is built.
struct TSetup {
  TScratchDir dir;
  std::string exeDir = dir.Path() + "/exe/";
  std::string source = dir / "img.bmp";
  TPicture imageA, imageB;
  TBitmap work;
  TFakeParameters parameters;

  TSetup() {
    std::filesystem::create_directory(exeDir);
    WriteBmp(WorkedExample(), source);
    imageA.LoadFromFile(source);
  }
  // The exe folder path is rebuilt from dir with a trailing slash, the form ConvertSingle is
  // given.
  bool Convert(bool save, const std::string& fileName) {
    return ConvertSingle(imageA, fileName, dir.Path() + "/exe/", work, parameters, save, imageB);
  }
};

// Two conversions per case: beside an existing source the second finds the first's output and adds
// another underscore, while under the test name the same file is replaced. Save type -1 behaves as
// BMP.
TEST(ConvertSingle, SavesBesideTheSourceOrUnderTheTestName) {
  struct Case { int saveType; bool sourceThere; std::vector<std::string> written; };
  const Case cases[] = {
      {0, true, {"img_.bmp", "img__.bmp"}},
      {1, true, {"img_.jpg", "img__.jpg"}},
      {-1, true, {"img_.bmp", "img__.bmp"}},
      {0, false, {"exe/__test__.bmp", "exe/__test__.bmp"}},
      {1, false, {"exe/__test__.jpg", "exe/__test__.jpg"}},
  };
  for (const Case& c : cases) {
    TSetup s;
    s.parameters.saveTypeIndex = c.saveType;
    // Quality 75, so the JPEG output can be compared with EncodedAt at that quality.
    s.parameters.q = 75;
    // moved-away.bmp does not exist, which sends the output to exe/__test__.
    const std::string fileName = c.sourceThere ? s.source : s.dir / "moved-away.bmp";
    // A test file is replaced, whatever it held.
    testing::WriteFile(s.exeDir + "__test__.bmp", "old");
    testing::WriteFile(s.exeDir + "__test__.jpg", "old");
    for (const std::string& name : c.written) {
      ASSERT_TRUE(s.Convert(true, fileName));
      ASSERT_TRUE(IsRepairedExample(s.work));
      const std::string path = s.dir / name;
      ASSERT_TRUE(std::filesystem::is_regular_file(path)) << name;
      if (c.saveType == 1) {
        // A JPEG output must be byte for byte the helper's encoding of the repaired raster.
        EXPECT_EQ(ReadFile(path), EncodedAt(s.work, 75)) << name;
      } else {
        TBitmapGraphic written;
        written.LoadFromFile(path);
        EXPECT_TRUE(IsRepairedExample(written.Bitmap())) << name;
      }
    }
  }
}

// The test name is replaced by a file of its own, never written through a
// link; an output name beside the source that is a link is passed by.
TEST(ConvertSingle, NeverWritesThroughALink) {
  // For each save type, __test__ and img_ are made links to victim; victim's content, the link
  // status of both output names and the one-entry exe folder are checked after a conversion to
  // each place.
  for (const int saveType : {0, 1}) {
    TSetup s;
    s.parameters.saveTypeIndex = saveType;
    const std::string ext = saveType == 1 ? ".jpg" : ".bmp";
    testing::WriteFile(s.dir / "victim", "mine");
    std::filesystem::create_symlink(s.dir / "victim", s.exeDir + "__test__" + ext);
    std::filesystem::create_symlink(s.dir / "victim", s.dir / ("img_" + ext));
    ASSERT_TRUE(s.Convert(true, s.dir / "moved-away.bmp"));
    ASSERT_TRUE(s.Convert(true, s.source));
    EXPECT_EQ(ReadFile(s.dir / "victim"), "mine") << ext;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(s.exeDir + "__test__" + ext)));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(s.dir / ("img__" + ext))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.exeDir), {}), 1) << "no temporary file left";
  }
}

// Without saving, neither folder gets a file; imageB holds a graphic of the save type's class that
// shows the repaired raster.
TEST(ConvertSingle, WithoutSavingShowsTheSameRepairedRasterAndWritesNothing) {
  for (const int saveType : {0, 1}) {
    TSetup s;
    s.parameters.saveTypeIndex = saveType;
    ASSERT_TRUE(s.Convert(false, s.source));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.exeDir),
                            std::filesystem::directory_iterator()), 0);
    EXPECT_FALSE(std::filesystem::exists(s.dir / "img_.bmp"));
    EXPECT_FALSE(std::filesystem::exists(s.dir / "img_.jpg"));

    ASSERT_NE(s.imageB.Graphic(), nullptr);
    EXPECT_STREQ(s.imageB.Graphic()->ClassName(), saveType == 1 ? "TJPEGImage" : "TBitmap");
    TBitmap shown;
    s.imageB.AssignTo(shown);
    EXPECT_TRUE(IsRepairedExample(shown)) << "the view shows the repair, not a decoding";
    // The view holds its own copy; the source view still holds the original.
    s.work.SetPixel(3, 3, RGB(1, 1, 1));
    s.imageB.AssignTo(shown);
    EXPECT_TRUE(IsRepairedExample(shown));
    TBitmap source;
    s.imageA.AssignTo(source);
    // (3, 3) is still white in imageA, as in the worked example before repair.
    EXPECT_EQ(source.GetPixel(3, 3), RGB(255, 255, 255));
  }
}

// With imageA cleared, ConvertSingle returns false and touches neither imageB's graphic, work nor
// the folder. Each error case below throws an Exception while imageB keeps the same graphic
// object.
TEST(ConvertSingle, NothingWithoutASourceAndErrorsKeepTheResultView) {
  {
    TSetup s;
    s.imageA.Clear();
    s.imageB.Assign(std::make_unique<TBitmapGraphic>());
    TGraphic* const before = s.imageB.Graphic();
    s.work = WorkedExample();
    EXPECT_FALSE(s.Convert(true, s.source));
    EXPECT_EQ(s.imageB.Graphic(), before);
    EXPECT_EQ(s.work.GetPixel(3, 3), RGB(255, 255, 255));
    EXPECT_FALSE(std::filesystem::exists(s.dir / "img_.bmp"));
  }
  struct Case { const char* what; int saveType; bool blockOutput; bool iconSource; };
  const Case cases[] = {
      {"BMP output cannot be created", 0, true, false},
      {"JPEG output cannot be created", 1, true, false},
      {"icon source", 0, false, true},
  };
  for (const Case& c : cases) {
    TSetup s;
    s.parameters.saveTypeIndex = c.saveType;
    if (c.blockOutput) {
      // Directories at both output names make creating the output fail for either save type.
      std::filesystem::create_directory(s.dir / "img_.bmp");
      std::filesystem::create_directory(s.dir / "img_.jpg");
    }
    if (c.iconSource) {
      // An empty .ico file loads into imageA without error here; it is the conversion that throws.
      testing::WriteFile(s.dir / "i.ico", "");
      s.imageA.LoadFromFile(s.dir / "i.ico");
    }
    s.imageB.Assign(std::make_unique<TBitmapGraphic>());
    TGraphic* const before = s.imageB.Graphic();
    EXPECT_THROW(s.Convert(true, s.source), Exception) << c.what;
    EXPECT_EQ(s.imageB.Graphic(), before) << c.what;
  }
}

}  // namespace
}  // namespace glintmend
