// The spot list panel on its own, and the detection that fills it.
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PlantedSet.h"
#include "support/ScratchDir.h"
#include "ui/ErrorDisplay.h"
#include "ui/SpotListPanel.h"
#include "ui/WindowDetection.h"

namespace glintmend {
namespace {

using List = std::vector<TListedSpot>;

// SetUp sends message boxes into boxes instead of showing them, and records the panel's select,
// go-to and change callbacks. TearDown clears the box hook because its lambda captures this
// fixture.
class SpotListPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxShow([this](const TMessageBox& box) { boxes.push_back(box.text.toStdString()); });
    panel.OnSelect = [this](const TSpot& s) { selected.push_back(s); };
    panel.OnGoTo = [this](const TSpot& s) { goneTo.push_back(s); };
    panel.OnChange = [this] { ++changes; };
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }
  void TearDown() override { SetMessageBoxShow(nullptr); }
  QStringList Lines() const {
    QStringList lines;
    for (int row = 0; row < panel.List->count(); ++row) lines << panel.List->item(row)->text();
    return lines;
  }
  // Clicks the centre of the row's rectangle on the viewport, where the list takes mouse input;
  // Ctrl as the modifier extends the selection.
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(panel.List->viewport(), Qt::LeftButton, modifiers,
                      panel.List->visualItemRect(panel.List->item(row)).center());
  }

  TSpotListPanel panel;
  std::vector<std::string> boxes;
  std::vector<TSpot> selected, goneTo;
  int changes = 0;
};

// The duplicate Add returns false and does not notify, so changes is 2: one for Add and one for
// the whole AddFound batch. Of the three found entries, (121, 79) lies within 1 pixel of (120, 80)
// and is dropped, which leaves 3 lines; found lines also show the photo count and the score.
TEST_F(SpotListPanel, HeaderAndLinesSayWhatAConversionWillRepair) {
  EXPECT_EQ(panel.Header->text(), "0 箇所を修正");
  EXPECT_TRUE(panel.Add({{120, 80, 5}}));
  EXPECT_FALSE(panel.Add({{120, 80, 5}})) << "an equal spot is listed once";
  const List found{{{10, 20, 3}, 5, 6, 97}, {{121, 79, 3}, 4, 6, 80}, {{300, 200, 3}, 3, 6, 41}};
  EXPECT_EQ(panel.AddFound(found), 2u) << "none within 1 pixel of a listed one";
  EXPECT_EQ(panel.Header->text(), "3 箇所を修正");
  EXPECT_EQ(Lines(), (QStringList{"120, 80, 5", "10, 20, 3    5 / 6 枚、スコア 97", "300, 200, 3    3 / 6 枚、スコア 41"}));
  EXPECT_EQ(changes, 2);
}

TEST_F(SpotListPanel, SelectingGoingToAndDeletingLines) {
  panel.SetSpots({{{1, 1, 3}}, {{2, 2, 3}}, {{3, 3, 3}}, {{4, 4, 3}}});
  ClickRow(1);
  ASSERT_FALSE(selected.empty());
  EXPECT_EQ(selected.back(), (TSpot{2, 2, 3}));
  QTest::keyClick(panel.List, Qt::Key_Down);
  EXPECT_EQ(selected.back(), (TSpot{3, 3, 3})) << "the keyboard selects too";
  QTest::keyClick(panel.List, Qt::Key_Return);
  EXPECT_EQ(goneTo, (std::vector<TSpot>{{3, 3, 3}}));
  const QPoint first = panel.List->visualItemRect(panel.List->item(0)).center();
  // A double-click normally follows a press and release, so the whole sequence is sent before it.
  QTest::mousePress(panel.List->viewport(), Qt::LeftButton, {}, first);
  QTest::mouseRelease(panel.List->viewport(), Qt::LeftButton, {}, first);
  QTest::mouseDClick(panel.List->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(goneTo.back(), (TSpot{1, 1, 3}));

  ClickRow(1);
  // Rows 1 and 3 are selected, so the later Delete removes (2, 2, 3) and (4, 4, 3), leaving (1, 1,
  // 3) and (3, 3, 3).
  ClickRow(3, Qt::ControlModifier);
  panel.SetLocked(true);
  QTest::keyClick(panel.List, Qt::Key_Delete);
  EXPECT_EQ(panel.Spots().size(), 4u) << "the list waits while locked";
  EXPECT_FALSE(panel.ButtonRemove->isEnabled());
  EXPECT_FALSE(panel.ButtonFind->isEnabled());
  panel.SetLocked(false);
  QTest::keyClick(panel.List, Qt::Key_Delete);
  EXPECT_EQ(panel.Spots(), (List{{{1, 1, 3}}, {{3, 3, 3}}}));
  EXPECT_EQ(panel.Header->text(), "2 箇所を修正");
  const std::size_t selections = selected.size();
  panel.SetSpots({});
  EXPECT_EQ(selected.size(), selections) << "replacing the list selects nothing";
}

TEST_F(SpotListPanel, SpotFilesInTheCliFormat) {
  testing::TScratchDir folder;
  panel.SetSpots({{{10, 20, 3}, 5, 6, 97}, {{9999, 1, 99}}});
  panel.SaveFile(QString::fromStdString(folder / "spots.txt"));
  // Found entries keep their photos and score as a trailing comment; manual ones are written as
  // just X, Y and W.
  EXPECT_EQ(testing::ReadFile(folder / "spots.txt"), "X=10 Y=20 W=3  # in 5 of 6 photos, score 97\nX=9999 Y=1 W=99\n");

  // bad.txt fails on its second line, which lacks W. The error names the file and the line, and
  // neither failure touches the two listed spots.
  testing::WriteFile(folder / "bad.txt", "X=1 Y=2 W=3\nX=1 Y=2\n");
  testing::WriteFile(folder / "good.txt", "# mine\nX=7 Y=8 W=9\n");
  for (const char* name : {"bad.txt", "missing.txt"}) {
    panel.LoadFile(QString::fromStdString(folder / name));
    EXPECT_EQ(panel.Spots().size(), 2u) << "the list stays as it was";
  }
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find(folder / "bad.txt:2: expected X=<x> Y=<y> W=<w>"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find(folder / "missing.txt"), std::string::npos) << boxes[1];
  panel.LoadFile(QString::fromStdString(folder / "good.txt"));
  EXPECT_EQ(panel.Spots(), (List{{{7, 8, 9}}})) << "loading replaces the list";
}

TEST(WindowDetection, FindsBothPlantedDefectsInOrderWithoutTheDecoys) {
  testing::TScratchDir folder;
  std::vector<std::string> files = WritePlantedSet(folder);
  // A path that does not exist goes third and a file that is not a bitmap goes last. Both must be
  // reported as unreadable, in input order, while only the six real photos are counted.
  files.insert(files.begin() + 2, folder / "gone.bmp");
  testing::WriteFile(folder / "broken.bmp", "BM not a bitmap");
  files.push_back(folder / "broken.bmp");
  QWidget window;
  std::optional<TWindowDetection::TOutcome> outcome;
  auto run = std::make_unique<TWindowDetection>(&window, files, 2,
                                                [&](const TWindowDetection::TOutcome& o) { outcome = o; });
  // qWaitFor keeps the event loop running for up to 60 seconds, which lets the detection deliver
  // its outcome.
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
  ASSERT_EQ(outcome->found.size(), 2u);
  // The defect present in all six photos comes first. The weaker one appears where photo % 3 != 2,
  // that is in photos 0, 1, 3 and 4, and no decoy is reported.
  EXPECT_TRUE(NearSpot(outcome->found[0].spot, {40, 30, 3}));
  EXPECT_TRUE(NearSpot(outcome->found[1].spot, {120, 90, 3}));
  EXPECT_EQ(outcome->found[0].photos, 6);
  EXPECT_EQ(outcome->found[0].photoCount, 6);
  EXPECT_EQ(outcome->unreadable, (std::vector<std::string>{folder / "gone.bmp", folder / "broken.bmp"}));
  EXPECT_EQ(outcome->photos, 6u);
  const QString report = DetectionReport(*outcome);
  EXPECT_TRUE(report.contains(QString::fromStdString(folder / "gone.bmp"))) << report.toStdString();
  EXPECT_FALSE(report.contains("見つかりませんでした"));
}

TEST(WindowDetection, TooFewPhotosAndNothingFoundAreExplained) {
  // Fewer than three photos gets a message; three gets none.
  EXPECT_FALSE(DetectionNeedsPhotos(2).isEmpty());
  EXPECT_TRUE(DetectionNeedsPhotos(3).isEmpty());
  TWindowDetection::TOutcome outcome;
  outcome.photos = 2;
  EXPECT_EQ(DetectionReport(outcome), DetectionNeedsPhotos(2)) << "two of one size among others";
  outcome.photos = 5;
  EXPECT_EQ(DetectionReport(outcome), "修正箇所は見つかりませんでした。");
  // A cancelled run reports nothing, even though nothing was found.
  outcome.cancelled = true;
  EXPECT_EQ(DetectionReport(outcome), "");
}

TEST(WindowDetection, CancellingStopsAtTheNextPhotoAndFindsNothing) {
  testing::TScratchDir folder;
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i)
    for (const std::string& f : WritePlantedSet(folder)) files.push_back(f);
  QWidget window;
  std::optional<TWindowDetection::TOutcome> outcome;
  TWindowDetection run(&window, files, 1, [&](const TWindowDetection::TOutcome& o) { outcome = o; });
  // Cancel comes before the event loop has run at all; the outcome still arrives, marked cancelled
  // and with nothing found.
  run.Cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
  EXPECT_TRUE(outcome->cancelled);
  EXPECT_TRUE(outcome->found.empty());
  EXPECT_EQ(DetectionReport(*outcome), "");
}

}  // namespace
}  // namespace glintmend
