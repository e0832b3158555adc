/*
 * Checks OpenImage's three outcomes on a pair of pictures. A path that is missing or is a
 * directory returns false and changes neither graphic. A file the loader rejects lets
 * EInvalidGraphic through with both graphics unchanged. A good file returns true, loads into
 * imageA and leaves imageB empty.
 */
#include "conversion/OpenImage.h"

#include <gtest/gtest.h>

#include "core/base/Errors.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using testing::TScratchDir;

TEST(OpenImage, LoadsTheSourceAndEmptiesTheResultOnlyWhenAFileIsThere) {
  TScratchDir dir;
  testing::WriteFile(dir / "a.bmp",
                     testing::ReadFile(std::string(GLINTMEND_TESTDATA) + "/bmpsuite/g/rgb24.bmp"));
  testing::WriteFile(dir / "text.bmp", "no bitmap");

  TPicture imageA, imageB;
  imageA.Assign(std::make_unique<TBitmapGraphic>());
  imageB.Assign(std::make_unique<TBitmapGraphic>());
  // The graphic pointers kept here show that a failure leaves the very same objects in place, not
  // equal copies.
  TGraphic* const a = imageA.Graphic();
  TGraphic* const b = imageB.Graphic();

  // No file (or a directory): nothing changes.
  EXPECT_FALSE(OpenImage(dir / "missing.bmp", imageA, imageB));
  EXPECT_FALSE(OpenImage(dir.Path(), imageA, imageB));
  EXPECT_EQ(imageA.Graphic(), a);
  EXPECT_EQ(imageB.Graphic(), b);

  // A file the loader rejects: the error leaves, both views as they were.
  EXPECT_THROW(OpenImage(dir / "text.bmp", imageA, imageB), EInvalidGraphic);
  EXPECT_EQ(imageA.Graphic(), a);
  EXPECT_EQ(imageB.Graphic(), b);

  EXPECT_TRUE(OpenImage(dir / "a.bmp", imageA, imageB));
  ASSERT_NE(imageA.Graphic(), nullptr);
  EXPECT_EQ(imageA.Graphic()->Width(), 127);
  EXPECT_EQ(imageB.Graphic(), nullptr);
}

}  // namespace
}  // namespace glintmend
