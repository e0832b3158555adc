// Zooming the two views together, and picking the spot at any zoom.
#include <gtest/gtest.h>

#include "ui/ZoomScale.h"

namespace glintmend {
namespace {

TEST(ZoomScale, StepsRunFrom12_5To800PercentAndFitMayGoBelow) {
  EXPECT_EQ(ZoomStepIn(1.0), 2.0);
  EXPECT_EQ(ZoomStepOut(1.0), 2.0 / 3);
  EXPECT_EQ(ZoomStepOut(ZoomStepOut(1.0)), 0.5);
  EXPECT_EQ(ZoomStepIn(8.0), 8.0);
  EXPECT_EQ(ZoomStepOut(0.125), 0.125);
  EXPECT_EQ(ZoomStepIn(0.06), 0.125) << "from a fit below the steps";
  EXPECT_EQ(ZoomStepOut(0.06), 0.06);
  EXPECT_EQ(ZoomStepIn(0.7), 1.0) << "from a fit between two steps";
  EXPECT_EQ(ZoomStepOut(0.7), 2.0 / 3);

  // A 24-megapixel photo in a 393 x 233 view: about 6 %.
  const double fit = FitZoom(6000, 4000, 393, 233);
  EXPECT_NEAR(fit, 0.058, 0.001);
  EXPECT_LE(ZoomedSide(6000, fit), 393);
  EXPECT_LE(ZoomedSide(4000, fit), 233);
  EXPECT_EQ(FitZoom(10, 10, 393, 233), 8.0) << "a tiny picture stops at the last step";
}

TEST(ZoomScale, EachViewPixelShowsThePictureUnderItsCentre) {
  struct Case { int view, side, shown, picture; };
  const Case cases[] = {
      {0, 100, 100, 0}, {57, 100, 100, 57}, {-3, 100, 100, -3},  // 100 %: unchanged
      {0, 100, 400, 0}, {3, 100, 400, 0}, {4, 100, 400, 1}, {399, 100, 400, 99},  // 400 %
      {0, 100, 50, 1}, {61, 100, 50, 123}, {49, 100, 50, 99},  // 50 %: the second of each pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureCoordinate(c.view, c.side, c.shown), c.picture) << c.view << " of " << c.shown;
    const int first = ViewCoordinate(c.picture, c.side, c.shown);
    EXPECT_EQ(PictureCoordinate(first, c.side, c.shown), c.picture);
    EXPECT_LT(PictureCoordinate(first - 1, c.side, c.shown), c.picture);
  }
}

}  // namespace
}  // namespace glintmend
