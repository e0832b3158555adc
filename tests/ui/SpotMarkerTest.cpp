// The spot marked over the source picture, at two zoom levels.
#include <QImage>

#include <set>

#include "WindowWithImages.h"
#include "ui/SpotMarker.h"

namespace glintmend {
namespace {

constexpr QRgb kPicture = 0xFF5A5A5A;  // RGB(90, 90, 90), the picture's grey

class SpotMarker : public WindowWithImages {
 protected:
  void SetUp() override {
    WindowWithImages::SetUp();
    Append({Bmp("grey.bmp", 60, 40)});
    ClickRow(0);
  }
  void Set(int x, int y, int w) {
    form->UpDownX->SetPosition(x);
    form->UpDownY->SetPosition(y);
    form->UpDownW->SetPosition(w);
  }
  static bool Dash(QRgb c) { return c == 0xFF000000 || c == 0xFFFFFFFF; }
  // Every pixel of the outline from (left, top) to (right, bottom) is part
  // of a dash, both colours show, and the pixels just inside and outside
  // are the picture's.
  static void ExpectOutline(const QImage& view, int left, int top, int right, int bottom) {
    std::set<QRgb> colours;
    for (int x = left; x <= right; ++x)
      for (int y : {top, bottom}) colours.insert(view.pixel(x, y));
    for (int y = top; y <= bottom; ++y)
      for (int x : {left, right}) colours.insert(view.pixel(x, y));
    EXPECT_EQ(colours, (std::set<QRgb>{0xFF000000, 0xFFFFFFFF})) << left << "," << top;
    for (int x = left + 1; x < right; ++x)
      for (int y : {top - 1, top + 1, bottom - 1, bottom + 1}) EXPECT_EQ(view.pixel(x, y), kPicture) << x << "," << y;
    for (int y = top + 1; y < bottom; ++y)
      for (int x : {left - 1, left + 1, right - 1, right + 1}) EXPECT_EQ(view.pixel(x, y), kPicture) << x << "," << y;
  }
  static int DashPixels(const QImage& view) {
    int count = 0;
    for (int y = 0; y < view.height(); ++y)
      for (int x = 0; x < view.width(); ++x) count += Dash(view.pixel(x, y));
    return count;
  }
};

TEST_F(SpotMarker, OutlinesTheRepairedSquareAndFollowsXYAndW) {
  // W = 5 repairs columns 18 to 22 and rows 13 to 17: the outline is just
  // outside them.
  Set(20, 15, 5);
  ExpectOutline(Grab(form->ImageA), 17, 12, 23, 18);
  EXPECT_EQ(DashPixels(Grab(form->ImageA)), 24);
  Set(30, 25, 4);  // W = 4 repairs a square of side 5 as well
  ExpectOutline(Grab(form->ImageA), 27, 22, 33, 28);
  Set(30, 25, 9);
  ExpectOutline(Grab(form->ImageA), 25, 20, 35, 30);

  // At 400 % the square is 4 view pixels a picture pixel.
  for (int i = 0; i < 3; ++i) QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
  ASSERT_EQ(form->ImageA->Zoom(), 4.0);
  Set(20, 15, 5);
  ExpectOutline(Grab(form->ImageA), 4 * 18 - 1, 4 * 13 - 1, 4 * 23, 4 * 18);

  // Near the edge the outline is cut off where the view ends.
  Set(1, 1, 5);
  const QImage corner = Grab(form->ImageA);
  EXPECT_TRUE(Dash(corner.pixel(4 * 4, 0)));
  EXPECT_TRUE(Dash(corner.pixel(0, 4 * 4)));
  EXPECT_EQ(corner.pixel(0, 8), kPicture);
  EXPECT_EQ(DashPixels(corner), 2 * 17 - 1);
}

TEST_F(SpotMarker, ASquareUnder5ViewPixelsBecomesACrossThatLeavesTheSpotClear) {
  // At 50 % a W of 3 shows as 1 or 2 view pixels.
  for (int i = 0; i < 2; ++i) QTest::keyClick(form.get(), Qt::Key_Minus, Qt::ControlModifier);
  ASSERT_EQ(form->ImageA->Zoom(), 0.5);
  Set(21, 15, 3);
  const QImage view = Grab(form->ImageA);
  const QPoint centre = form->ImageA->ViewPoint({21, 15});
  for (int d = 2; d <= 5; ++d)
    for (QPoint arm : {QPoint(d, 0), QPoint(-d, 0), QPoint(0, d), QPoint(0, -d)})
      EXPECT_TRUE(Dash(view.pixel(centre + arm))) << arm.x() << "," << arm.y();
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(view.pixel(centre + QPoint(dx, dy)), kPicture);
  EXPECT_EQ(DashPixels(view), 16);
}

TEST_F(SpotMarker, NeitherTheResultViewNorThePictureIsMarked) {
  Set(20, 15, 5);
  QTest::mouseClick(form->ButtonExecView, Qt::LeftButton);
  ASSERT_NE(form->ImageB->Graphic(), nullptr);
  EXPECT_EQ(DashPixels(Grab(form->ImageB)), 0);
  // The marker is drawn over the picture: the pixels under it are the
  // picture's own.
  TBitmap copy;
  form->ImageA->Graphic()->AssignTo(copy);
  EXPECT_EQ(copy.GetPixel(17, 12), RGB(90, 90, 90));
  EXPECT_EQ(copy.GetPixel(23, 18), RGB(90, 90, 90));
  // Nor is an empty view.
  QTest::mouseClick(form->ButtonClear, Qt::LeftButton);
  EXPECT_EQ(DashPixels(Grab(form->ImageA)), 0);
}

// Every listed spot is outlined in a solid colour at every zoom, the current
// one dashed over them; the picture stays as it was.
TEST(SpotMarkers, ListedSpotsAreSolidAndTheCurrentOneDashed) {
  QTemporaryDir folder;
  const QString path = folder.filePath("grey.bmp");
  WriteBmp(path, 60, 40, [](int, int) { return RGB(90, 90, 90); });
  TImageView view(nullptr);
  view.Picture().LoadFromFile(path.toStdString());
  const std::vector<TSpot> listed{{10, 10, 3}, {20, 15, 5}, {40, 30, 7}};
  const TSpot current{20, 15, 5};
  view.OnPaintOver = [&](QPainter& painter) { PaintSpotMarkers(painter, view, listed, current); };
  auto count = [](const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
  };
  QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i <= 4; ++i) {
    for (QPoint p : {QPoint(8 + i, 8), QPoint(8 + i, 12), QPoint(8, 8 + i), QPoint(12, 8 + i)})
      EXPECT_EQ(image.pixel(p), kListedMarkerColor) << p.x() << "," << p.y();
  }
  EXPECT_EQ(image.pixel(10, 10), kPicture);
  EXPECT_EQ(count(image, kListedMarkerColor), 16 + 32) << "the current spot is not drawn solid";
  EXPECT_EQ(count(image, 0xFF000000) + count(image, 0xFFFFFFFF), 24);

  // At 50 % the small ones become crosses, still solid.
  view.SetZoom(0.5);
  image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint centre = view.ViewPoint({10, 10});
  EXPECT_EQ(image.pixel(centre + QPoint(3, 0)), kListedMarkerColor);
  EXPECT_EQ(image.pixel(centre), kPicture);
  TBitmap copy;
  view.Graphic()->AssignTo(copy);
  EXPECT_EQ(copy.GetPixel(8, 8), RGB(90, 90, 90));
}

}  // namespace
}  // namespace glintmend
