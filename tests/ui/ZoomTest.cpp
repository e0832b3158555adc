// Zooming the two views together, and picking the spot at any zoom.
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include "WindowWithImages.h"
#include "ui/ZoomController.h"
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

class Zoom : public WindowWithImages {
 protected:
  void Show(const QString& path) {
    Append({path});
    ClickRow(form->ListBoxFiles->count() - 1);
    ASSERT_EQ(form->FFileName, path);
  }
  void Keys(int key, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(form.get(), Qt::Key(key), Qt::ControlModifier);
  }
  // Clicks the source view where it shows `viewPoint`, scrolled there first.
  void ClickSource(QPoint viewPoint) {
    form->ScrollBoxA->ensureVisible(viewPoint.x(), viewPoint.y(), 10, 10);
    QApplication::processEvents();
    QCursor::setPos(form->ImageA->mapToGlobal(viewPoint));
    QTest::mouseClick(form->ImageA, Qt::LeftButton, {}, viewPoint);
  }
  // A turn of the wheel with Ctrl held, over a point of a view box's
  // viewport. (A wheel event made here reaches only its receiver, while the
  // user's wheel over a picture rises from the picture to the viewport.)
  void Wheel(TScrollBox* box, QPoint at, int angle) {
    QWidget* view = box->viewport();
    const QPointF global = view->mapToGlobal(QPointF(at));
    QWheelEvent wheel(QPointF(at), global, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
  }
};

TEST_F(Zoom, AClickPicksThePixelUnderThePointerAt50And400Percent) {
  Show(Bmp("p.bmp", 300, 200));
  struct Case { int key, presses; double zoom; QPoint view, picture; };
  const Case cases[] = {
      // 100 % -> 66.7 % -> 50 %: each view pixel shows the second of two.
      {Qt::Key_Minus, 2, 0.5, {61, 22}, {123, 45}},
      {Qt::Key_Minus, 0, 0.5, {0, 0}, {1, 1}},
      {Qt::Key_Minus, 0, 0.5, {149, 99}, {299, 199}},
      // 50 % -> 100 % -> 200 % -> 300 % -> 400 %: four view pixels a picture pixel.
      {Qt::Key_0, 1, 1.0, {123, 45}, {123, 45}},
      {Qt::Key_Plus, 3, 4.0, {4 * 123 + 3, 4 * 45}, {123, 45}},
      {Qt::Key_Plus, 0, 4.0, {4 * 299 + 3, 4 * 199 + 3}, {299, 199}},
      {Qt::Key_Plus, 0, 4.0, {2, 1}, {1, 1}},  // column and row 0 give 1, as at 100 %
  };
  for (const Case& c : cases) {
    Keys(c.key, c.presses);
    ASSERT_EQ(form->ImageA->Zoom(), c.zoom);
    EXPECT_EQ(form->ImageA->size(), QSize(300, 200) * c.zoom);
    EXPECT_EQ(form->ImageB->Zoom(), c.zoom) << "both views zoom together";
    ClickSource(c.view);
    EXPECT_EQ(QPoint(form->UpDownX->Position(), form->UpDownY->Position()), c.picture)
        << c.view.x() << "," << c.view.y() << " at " << c.zoom;
  }
}

TEST_F(Zoom, FitShowsThePictureWholeAndTheResultScrollsWithTheSource) {
  Show(Bmp("wide.bmp", 2400, 1600));
  Keys(Qt::Key_9);
  EXPECT_LT(form->ImageA->Zoom(), 0.17);
  for (TScrollBox* box : {form->ScrollBoxA, form->ScrollBoxB}) {
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
  }
  EXPECT_LE(form->ImageA->geometry().right(), form->ScrollBoxA->viewport()->width() - 1);

  // Ctrl + wheel over the source zooms around the pointer: the picture
  // pixel under it stays under it.
  Keys(Qt::Key_0);
  QTest::mouseClick(form->ButtonExecView, Qt::LeftButton);
  ASSERT_NE(form->ImageB->Graphic(), nullptr);
  const QPoint at(200, 100);
  const QPoint before = form->ImageA->PicturePoint(form->ImageA->mapFrom(form->ScrollBoxA->viewport(), at));
  Wheel(form->ScrollBoxA, at, 2 * 120);
  EXPECT_EQ(form->ImageA->Zoom(), 3.0);
  const QPoint after = form->ImageA->PicturePoint(form->ImageA->mapFrom(form->ScrollBoxA->viewport(), at));
  EXPECT_LE((after - before).manhattanLength(), 1) << "the point under the pointer stays";

  // While the result is shown the views scroll together, either way.
  QScrollBar* ah = form->ScrollBoxA->horizontalScrollBar();
  QScrollBar* bh = form->ScrollBoxB->horizontalScrollBar();
  QScrollBar* bv = form->ScrollBoxB->verticalScrollBar();
  EXPECT_EQ(bh->value(), ah->value());
  EXPECT_EQ(bv->value(), form->ScrollBoxA->verticalScrollBar()->value());
  ah->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(bh->value(), ah->value());
  bv->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(form->ScrollBoxA->verticalScrollBar()->value(), bv->value());
  Wheel(form->ScrollBoxB, QPoint(10, 10), -120);
  EXPECT_EQ(form->ImageA->Zoom(), 2.0) << "over the result view as well";
  EXPECT_EQ(bh->value(), ah->value());

  // Without a result each view scrolls alone.
  QTest::mouseClick(form->ButtonClear, Qt::LeftButton);
  const int resultAt = bh->value();
  ah->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(bh->value(), resultAt);
}

// From the fitted view on, each Ctrl + wheel step in and out keeps the
// picture point under the pointer where it is, in both views.
// (A 4:3 photo fits by its height, leaving room at the right; a 3:2 one
// stays narrower than the view at the first step.)
TEST_F(Zoom, EveryWheelStepFromFitKeepsThePointUnderThePointer) {
  auto under = [&](QPoint at) { return form->ImageA->PicturePoint(form->ImageA->mapFrom(form->ScrollBoxA->viewport(), at)); };
  for (const QSize size : {QSize(4000, 3000), QSize(3000, 2000)}) {
    Show(Bmp(QString("%1.bmp").arg(size.width()), size.width(), size.height()));
    QTest::mouseClick(form->ButtonExecView, Qt::LeftButton);
    ASSERT_NE(form->ImageB->Graphic(), nullptr);
    for (const QPoint at : {QPoint(200, 100), QPoint(30, 150), QPoint(370, 20), QPoint(5, 220)}) {
      Keys(Qt::Key_9);
      const double fit = form->ImageA->Zoom();
      QPoint before = under(at);
      for (int step : {120, 120, 120, 120, 120, 120, -120, -120, -120, -120, -120, -120}) {
        Wheel(form->ScrollBoxA, at, step);
        const QPoint after = under(at);
        // One view pixel of the coarser of the two zooms.
        const double slack = 1.0 / std::min(form->ImageA->Zoom(), 1.0) + 1;
        EXPECT_LE((after - before).manhattanLength(), 2 * slack)
            << at.x() << "," << at.y() << " at " << form->ImageA->Zoom() << " in " << size.width();
        EXPECT_EQ(form->ScrollBoxB->horizontalScrollBar()->value(), form->ScrollBoxA->horizontalScrollBar()->value());
        EXPECT_EQ(form->ImageB->pos() - form->ImageA->pos(), QPoint(1, 0)) << "the views stay lined up";
        before = after;
      }
      EXPECT_EQ(form->ImageA->Zoom(), std::max(fit, 0.125));
    }
  }
}

TEST_F(Zoom, TheZoomShowsBrieflyOverTheView) {
  Show(Bmp("p.bmp", 300, 200));
  const QLabel* label = form->findChild<TZoomController*>()->ZoomLabel();
  EXPECT_FALSE(label->isVisible()) << "not before a zoom";
  Keys(Qt::Key_Plus, 3);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), "400 %");
  Wheel(form->ScrollBoxB, QPoint(10, 10), -120);
  EXPECT_EQ(label->text(), "300 %");
  EXPECT_TRUE(label->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !label->isVisible(); }, 3000)) << "and goes";
}

}  // namespace
}  // namespace glintmend
