// Both conversions repair a spot list, when there is one, instead of X, Y, W.
#include <gtest/gtest.h>

#include "FakeParameters.h"
#include "conversion/BatchConversion.h"
#include "conversion/SingleConversion.h"
#include "core/bmp/BmpWriter.h"
#include "core/graphic/Graphic.h"
#include "core/repair/SpotRepair.h"
#include "support/ScratchDir.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

using testing::TFakeParameters;
using testing::TScratchDir;
using testing::WorkedExample;

// Fails the test on any JPEG save error; other observer calls keep the base behaviour.
class TQuietObserver final : public TBatchObserver {
 public:
  void JpgSaveError(const std::string&, const std::exception&) override { ADD_FAILURE(); }
};

// The expected raster is RepairSpots on the worked example with two overlapping spots in list
// order. The batch's written BMP and the single conversion's work raster must both equal it, and
// neither conversion may read X, Y, W.
TEST(SpotList, ReplacesXYWInTheBatchAndTheSingleConversion) {
  TScratchDir dir;
  WriteBmp(WorkedExample(), dir / "img.bmp");
  TFakeParameters parameters;
  parameters.spots = {{2, 3, 3}, {3, 3, 3}};
  TBitmap expected = WorkedExample();
  RepairSpots(expected, parameters.spots);

  TQuietObserver observer;
  RunParallelBatch({dir / "img.bmp"}, parameters, observer, 1);
  TBitmapGraphic written;
  written.LoadFromFile(dir / "img_.bmp");

  TPicture imageA, imageB;
  imageA.LoadFromFile(dir / "img.bmp");
  TBitmap work;
  ASSERT_TRUE(ConvertSingle(imageA, dir / "img.bmp", dir.Path() + "/", work, parameters, false, imageB));

  EXPECT_EQ(parameters.xywReads, 0);
  // Compares the first 7 by 7 pixels of both results.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(written.Bitmap().GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
      EXPECT_EQ(work.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
    }
}

}  // namespace
}  // namespace glintmend
