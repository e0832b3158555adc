/*
 * Checks the two magnifiers: PaintBoxA draws the square around X, Y enlarged with a grey frame set
 * by W, and PaintBoxB draws the same square after the repair, without a frame. Expected pixels
 * come from the mapping the tests use, where view pixel d shows source offset floor(d * 2 / 5)
 * counted from X - 10 and Y - 10, and only view columns below 50 carry picture content. Further
 * tests cover clicks on the source view setting X and Y, which controls repaint the magnifiers,
 * and the one-box-per-picture report when a shown picture has no raster. Magnifiers adds Set, Show
 * and Background to WindowWithImages.
 */
#include <QScrollBar>

#include "WindowWithImages.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

class Magnifiers : public WindowWithImages {
 protected:
  // X, Y and W as the spin controls take them from the program.
  void Set(int x, int y, int w) {
    form->UpDownX->SetPosition(x);
    form->UpDownY->SetPosition(y);
    form->UpDownW->SetPosition(w);
  }
  void Show(const QString& path) {
    // Cleared first, so the path lands in row 0 and ClickRow(0) shows it.
    form->ListBoxFiles->clear();
    Append({path});
    ClickRow(0);
    ASSERT_EQ(form->FFileName, path);
  }
  // The box's own background, where nothing is drawn.
  QRgb Background(QWidget* box) { return Grab(box).pixel(box->width() - 1, 0); }
};

// The frame colour, opaque 0x808080 grey.
constexpr QRgb kFrame = 0xFF808080;

QRgb Grey(int v) { return qRgb(v, v, v); }

// The grey of the spot repair's worked example at (x, y), and what the
// repair at (3, 3) with W = 3 makes of its spot.
int Ramp(int x, int y) { return GetRValue(testing::WorkedExample().GetPixel(x, y)); }
using testing::kRepairedSpot;

TEST_F(Magnifiers, ShowTheSquareEnlargedBeforeAndAfterTheRepair) {
  Show(Bmp("ramp.bmp", 7, 7, [](int x, int y) { return RGB(Ramp(x, y), Ramp(x, y), Ramp(x, y)); }));
  Set(3, 3, 3);
  const QImage before = Grab(form->PaintBoxA), after = Grab(form->PaintBoxB);
  // The boxes differ in width, 61 against 65. Columns from 61 on exist only in the result view.
  ASSERT_EQ(before.size(), QSize(61, 49));
  ASSERT_EQ(after.size(), QSize(65, 49));
  const QRgb backgroundA = Background(form->PaintBoxA), backgroundB = Background(form->PaintBoxB);

  // Source columns and rows -7 to 12: the raster's 0 to 6 fill view pixels
  // 18 to 34 (view pixel d shows source offset floor(d * 2 / 5)).
  for (int dy = 0; dy < 49; ++dy)
    for (int dx = 0; dx < 65; ++dx) {
      const bool onFrame = (dx == 22 || dx == 27) && dy >= 22 && dy <= 27;
      const bool onFrameRow = (dy == 22 || dy == 27) && dx >= 22 && dx <= 27;
      // The integer division floors. For example, dx 18 gives 36 / 5 = 7 and sx 0, dx 34 gives sx
      // 6, and dx 35 gives sx 7, already outside the 7-pixel raster.
      const int sx = 3 - 10 + dx * 2 / 5, sy = 3 - 10 + dy * 2 / 5;
      const bool image = dx < 50 && sx >= 0 && sx <= 6 && sy >= 0 && sy <= 6;
      if (dx < 61) {
        // The frame is drawn over the picture, so frame pixels win over the image.
        const QRgb expected = onFrame || onFrameRow ? kFrame : image ? Grey(Ramp(sx, sy)) : backgroundA;
        ASSERT_EQ(before.pixel(dx, dy), expected) << "before " << dx << "," << dy;
      }
      // W = 3 around (3, 3) covers source pixels 2 to 4 in both directions. There the result view
      // shows kRepairedSpot instead of the ramp.
      const bool spot = sx >= 2 && sx <= 4 && sy >= 2 && sy <= 4;
      const QRgb repaired = !image ? backgroundB
                            : spot ? Grey(kRepairedSpot[sy - 2][sx - 2])
                                   : Grey(Ramp(sx, sy));
      ASSERT_EQ(after.pixel(dx, dy), repaired) << "after " << dx << "," << dy;
    }
  EXPECT_EQ(form->ImageA->Graphic()->Width(), 7);
  TBitmap shown;
  form->ImageA->Graphic()->AssignTo(shown);
  // The repair drawn in PaintBoxB is never written back into the source graphic.
  EXPECT_EQ(shown.GetPixel(3, 3), RGB(255, 255, 255)) << "a paint never changes the source";
}

TEST_F(Magnifiers, TheFrameFollowsWAndTheSquareStopsAtTheEdges) {
  Show(Bmp("grad.bmp", 120, 90, [](int x, int y) { return RGB(x, y, 7); }));
  struct Case { int x, y, w; int first, last; int firstImageColumn; };
  // The frame runs from column 15 to 34 for W = 10 and from 22 to 27 for W = 3. With X = 1, sx = 1
  // - 10 + dx * 2 / 5 first reaches 0 at dx 23, since 46 / 5 = 9.
  const Case cases[] = {{50, 50, 10, 15, 34, 0}, {50, 50, 3, 22, 27, 0}, {1, 50, 10, 15, 34, 23}};
  for (const Case& c : cases) {
    Set(c.x, c.y, c.w);
    const QImage before = Grab(form->PaintBoxA);
    const QRgb background = Background(form->PaintBoxA);
    for (int d = 0; d < 49; ++d) {
      const bool edge = d >= c.first && d <= c.last;
      // Along the full height, the first and last frame columns and the first frame row are grey
      // exactly between first and last.
      EXPECT_EQ(before.pixel(c.first, d) == kFrame, edge) << c.w << ": column " << c.first << " row " << d;
      EXPECT_EQ(before.pixel(c.last, d) == kFrame, edge) << c.w;
      EXPECT_EQ(before.pixel(d, c.first) == kFrame, edge) << c.w;
    }
    // Left of the raster: no image content.
    const int row = 5;
    for (int dx = 0; dx < 50; ++dx) {
      // Row 5 maps to sy = y - 10 + 2. The gradient's pixel (sx, sy) has the colour (sx, sy, 7).
      const int sx = c.x - 10 + dx * 2 / 5, sy = c.y - 10 + row * 2 / 5;
      EXPECT_EQ(before.pixel(dx, row), dx < c.firstImageColumn ? background : qRgb(sx, sy, 7)) << dx;
    }
  }
}

TEST_F(Magnifiers, WithoutAPictureTheFrameStandsAlone) {
  const QImage before = Grab(form->PaintBoxA), after = Grab(form->PaintBoxB);
  const QRgb backgroundA = Background(form->PaintBoxA), backgroundB = Background(form->PaintBoxB);
  for (int dy = 0; dy < 49; ++dy)
    for (int dx = 0; dx < 61; ++dx) {
      // With no picture, only the frame at columns and rows 15 to 34 is drawn, and the result view
      // stays blank.
      const bool frame = ((dx == 15 || dx == 34) && dy >= 15 && dy <= 34) ||
                         ((dy == 15 || dy == 34) && dx >= 15 && dx <= 34);
      ASSERT_EQ(before.pixel(dx, dy), frame ? kFrame : backgroundA) << dx << "," << dy;
      ASSERT_EQ(after.pixel(dx, dy), backgroundB) << dx << "," << dy;
    }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Magnifiers, AClickOnTheSourcePicksXAndYInPicturePixels) {
  Show(Bmp("wide.bmp", 12100, 40));
  struct Case { int x, y; int expectedX, expectedY; };
  // Picks are held within 1 to 9999: (0, 0) gives 1, 1 and column 12000 gives 9999. Points inside
  // the range are taken as they are.
  const Case cases[] = {{0, 0, 1, 1}, {12000, 7, 9999, 7}, {123, 39, 123, 39}, {9999, 20, 9999, 20}};
  for (const Case& c : cases) {
    // Scrolls the far columns into view before the click. processEvents applies the scroll.
    form->ScrollBoxA->ensureVisible(c.x, c.y, 10, 10);
    QApplication::processEvents();
    const QPoint at(c.x, c.y);
    QCursor::setPos(form->ImageA->mapToGlobal(at));
    // The click's position is in ImageA's own coordinates, which here are picture pixels whatever
    // the scroll.
    QTest::mouseClick(form->ImageA, Qt::LeftButton, {}, at);
    EXPECT_EQ(form->UpDownX->Position(), c.expectedX) << c.x;
    EXPECT_EQ(form->UpDownY->Position(), c.expectedY) << c.y;
  }
  EXPECT_GT(form->ScrollBoxA->horizontalScrollBar()->value(), 0) << "the far columns were scrolled to";
  // The right button picks nothing.
  QCursor::setPos(form->ImageA->mapToGlobal(QPoint(50, 5)));
  QTest::mouseClick(form->ImageA, Qt::RightButton, {}, QPoint(50, 5));
  // X still holds 9999 from the last case.
  EXPECT_EQ(form->UpDownX->Position(), 9999);
}

// Counts the paints of both magnifiers.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returns false, so every paint still reaches the box.
    return false;
  }
};

TEST_F(Magnifiers, XYAndWRepaintThemWhileQAndTheSaveTypeDoNot) {
  Show(Bmp("p.bmp", 30, 30));
  PaintCounter counter;
  form->PaintBoxA->installEventFilter(&counter);
  form->PaintBoxB->installEventFilter(&counter);
  struct Case { const char* name; std::function<void()> change; bool repaints; };
  const Case cases[] = {
      {"Q", [&] { form->UpDownQ->SetPosition(55); }, false},
      {"save type", [&] { form->ComboBoxFileType->setCurrentIndex(1); }, false},
      {"X", [&] { form->UpDownX->SetPosition(7); }, true},
      {"Y", [&] { form->UpDownY->SetPosition(8); }, true},
      {"W", [&] { form->UpDownW->SetPosition(5); }, true},
      {"X typed", [&] { QTest::keyClicks(form->LabelEditX, "1"); }, true},
  };
  for (const Case& c : cases) {
    // Waiting before the reset keeps paints still pending from the previous change out of the
    // count.
    QTest::qWait(30);
    counter.paints = 0;
    c.change();
    QTest::qWait(30);
    // A repainting change paints each of the two boxes once.
    EXPECT_EQ(counter.paints, c.repaints ? 2 : 0) << c.name;
  }
}

// A 16 x 16 icon file of one 32-bit image.
QString WriteIcon(const QString& path) {
  QByteArray bytes;
  auto put16 = [&](int v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto put32 = [&](std::uint32_t v) { put16(int(v & 0xFFFF)); put16(int(v >> 16)); };
  // A 40-byte header, 16 x 16 pixels of 4 bytes, and a 1-bit mask of 16 rows padded to 4 bytes
  // each: 40 + 1024 + 64 = 1128.
  const std::uint32_t imageBytes = 40 + 16 * 16 * 4 + 16 * 4;
  // Reserved 0, type 1 for an icon, one entry.
  put16(0), put16(1), put16(1);                       // icon directory of one entry
  // Width 16, height 16, no palette, reserved byte.
  bytes.append(char(16)).append(char(16)).append(char(0)).append(char(0));
  // The image starts at 22, after the 6-byte directory header and its 16-byte entry.
  put16(1), put16(32), put32(imageBytes), put32(22);  // planes, bits, size, offset
  // Bitmap header: size 40, width 16, height 32 (colours and mask stacked), one plane, 32 bits, no
  // compression, image size 0.
  put32(40), put32(16), put32(32), put16(1), put16(32), put32(0), put32(0);
  // Resolutions and colour counts, all zero.
  put32(0), put32(0), put32(0), put32(0);
  // Every colour byte is 0x7F.
  bytes.append(QByteArray(16 * 16 * 4, char(0x7F)));  // colours
  bytes.append(QByteArray(16 * 4, char(0)));          // mask
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST_F(Magnifiers, APictureWithoutRasterIsReportedOncePerPictureShown) {
  const QString icon = WriteIcon(folder.filePath("i.ico"));
  const std::vector<std::string> once = {"TIcon を TBitmap に代入することはできません."};
  Show(icon);
  ASSERT_EQ(Shown(), std::pair(16, 16));
  // The wait lets a box deferred out of painting appear.
  QTest::qWait(50);
  EXPECT_EQ(boxes, once);
  // Later paints, of either box, say nothing more.
  form->PaintBoxA->repaint();
  form->PaintBoxB->repaint();
  Set(20, 20, 5);
  QTest::qWait(50);
  EXPECT_EQ(boxes, once);
  // The same file shown again is another picture.
  ClickRow(0);  // already current: no change
  QTest::mouseClick(form->ButtonClear, Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_EQ(boxes, once);
  Show(icon);
  QTest::qWait(50);
  // Showing the same file again after Clear counts as a new picture and raises a second box.
  EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
}  // namespace glintmend
