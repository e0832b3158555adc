/*
 * UI tests that drive the main window, TFormMain, through Qt Test. Each test writes BMP pictures
 * into a temporary folder, shows or lists them, clicks the form's buttons, and then checks the
 * files written, the rasters shown and the message boxes raised. SetUp sends every message box
 * into `boxes` through SetMessageBoxShow before the form exists, and TearDown destroys the form
 * before it removes that hook. The expected pictures come from running RepairSpot on a copy of the
 * same raster, and they are compared by colour with SamePixels.
 */
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/bmp/BmpWriter.h"
#include "core/files/FileIO.h"
#include "core/Picture.h"
#include "core/repair/SpotRepair.h"
#include "support/SamePixels.h"
#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {
namespace {

// A 24-bit picture with a gradient and one hot pixel at (10, 12).
TBitmap Photo(int width, int height) {
  TBitmap raster;
  raster.SetSize(width, height, 24);
  // Each channel wraps in the uint8_t cast: at x = 39, 39 * 7 = 273 is stored as 17. The test
  // pictures are 40 wide, so that case does occur.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) raster.SetPixel(x, y, RGB(std::uint8_t(x * 7), std::uint8_t(y * 5), 90));
  // The white pixel is set after the gradient and overwrites it. It is the spot that SetSpot(10,
  // 12, ...) aims at.
  raster.SetPixel(10, 12, RGB(255, 255, 255));
  return raster;
}

// This reads whatever TPicture loads, BMP or JPEG, into a TBitmap, so that an output can be
// compared by pixels with the expected raster.
TBitmap Load(const std::string& path) {
  TPicture picture;
  picture.LoadFromFile(path);
  TBitmap raster;
  picture.AssignTo(raster);
  return raster;
}

using testing::SamePixels;

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // The hook is set before the form is built, so a box raised while the form starts is recorded
    // too.
    SetMessageBoxShow([this](const TMessageBox& box) { boxes.push_back(box); });
    // The empty argument list means no file is opened at start. The ini path lies inside the
    // temporary folder.
    form = std::make_unique<TFormMain>(QStringList{}, Path("glintmend.ini"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    // The form goes first, so a box raised while it is destroyed still lands in `boxes`.
    form.reset();
    SetMessageBoxShow(nullptr);
  }
  std::string Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)).toStdString(); }
  // Shows a picture as choosing it in the list or the open dialog does.
  void Show(const std::string& path) {
    form->ShowSource(QString::fromStdString(path));
  }
  // Clicks 全て変換 and waits for the batch, which runs off the window's
  // thread, to end.
  void RunBatch() {
    QTest::mouseClick(form->ButtonExecAll, Qt::LeftButton);
    // Batch() stays non-null while the batch runs. The wait gives up after 60 seconds and fails
    // the test.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Batch(); }, 60000));
  }
  void SetSpot(int x, int y, int w) {
    form->UpDownX->SetPosition(x);
    form->UpDownY->SetPosition(y);
    form->UpDownW->SetPosition(w);
  }

  QTemporaryDir folder;
  std::unique_ptr<TFormMain> form;
  std::vector<TMessageBox> boxes;
};

TEST_F(Conversion, TheSaveButtonWritesTheRepairedPictureBesideItsSource) {
  const TBitmap photo = Photo(40, 30);
  WriteBmp(photo, Path("photo.bmp"));
  Show(Path("photo.bmp"));
  SetSpot(10, 12, 5);
  QTest::mouseClick(form->ButtonExec, Qt::LeftButton);

  TBitmap expected = photo;
  // The expected raster is the same repair with the same X, Y and W that SetSpot put into the
  // controls.
  RepairSpot(expected, 10, 12, 5);
  ASSERT_TRUE(FileExists(Path("photo_.bmp")));
  EXPECT_TRUE(SamePixels(Load(Path("photo_.bmp")), expected));
  ASSERT_NE(form->ImageB->Graphic(), nullptr);
  TBitmap shown;
  form->ImageB->Picture().AssignTo(shown);
  EXPECT_TRUE(SamePixels(shown, expected));
  EXPECT_TRUE(SamePixels(Load(Path("photo.bmp")), photo)) << "the source stays as it was";

  // Without saving nothing more is written; as JPEG the next free name.
  QTest::mouseClick(form->ButtonExecView, Qt::LeftButton);
  EXPECT_FALSE(FileExists(Path("photo__.bmp")));
  // Index 1 selects JPEG output. The name photo_.jpg is still free because only photo_.bmp exists.
  form->ComboBoxFileType->setCurrentIndex(1);
  QTest::mouseClick(form->ButtonExec, Qt::LeftButton);
  ASSERT_TRUE(FileExists(Path("photo_.jpg")));
  // 0xFF is the first byte of a JPEG start marker.
  EXPECT_EQ(ReadWholeFile(Path("photo_.jpg")).at(0), 0xFF);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Conversion, WithNoPictureShownTheButtonsDoNothing) {
  form->ShowSource(QString::fromStdString(Path("gone.bmp")));
  QTest::mouseClick(form->ButtonExec, Qt::LeftButton);
  QTest::mouseClick(form->ButtonExecView, Qt::LeftButton);
  EXPECT_EQ(form->ImageB->Graphic(), nullptr);
  // The folder holds no file at all afterwards, not even the ini.
  EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(boxes.empty());
}

// A source whose file is gone (the name chosen last names none) saves under
// the test name in the executable's folder.
TEST_F(Conversion, WithTheSourceFileGoneTheSaveGoesBesideTheExecutable) {
  WriteBmp(Photo(40, 30), Path("photo.bmp"));
  Show(Path("photo.bmp"));
  form->ShowSource(QString::fromStdString(Path("gone.bmp")));  // the picture stays
  const std::string testFile = (QCoreApplication::applicationDirPath() + QStringLiteral("/__test__.bmp")).toStdString();
  // The name is removed first, so that FileExists afterwards proves this click wrote it, and it is
  // removed again at the end.
  std::remove(testFile.c_str());
  SetSpot(10, 12, 5);
  QTest::mouseClick(form->ButtonExec, Qt::LeftButton);
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(FileExists(testFile));
  TBitmap expected = Photo(40, 30);
  RepairSpot(expected, 10, 12, 5);
  EXPECT_TRUE(SamePixels(Load(testFile), expected));
  std::remove(testFile.c_str());
}

TEST_F(Conversion, TheResultViewScrollsToTheSourceViewsPositionWithinItsRange) {
  WriteBmp(Photo(1200, 900), Path("large.bmp"));
  Show(Path("large.bmp"));
  // Events are processed so that the layout sets the scroll ranges of the 1200 x 900 picture
  // before the values are set.
  QCoreApplication::processEvents();
  QScrollBar* ah = form->ScrollBoxA->horizontalScrollBar();
  QScrollBar* av = form->ScrollBoxA->verticalScrollBar();
  ah->setValue(250);
  av->setValue(300);
  QTest::mouseClick(form->ButtonExecView, Qt::LeftButton);
  EXPECT_EQ(form->ScrollBoxB->horizontalScrollBar()->value(), 250);
  EXPECT_EQ(form->ScrollBoxB->verticalScrollBar()->value(), 300);

  // A narrow source view scrolls further than the wide result view can.
  form->Splitter1->setSizes({100, form->width() - 108});
  QCoreApplication::processEvents();
  ah->setValue(ah->maximum());
  QTest::mouseClick(form->ButtonExecView, Qt::LeftButton);
  QScrollBar* bh = form->ScrollBoxB->horizontalScrollBar();
  // The narrow source view has a larger horizontal range. The result view is clamped to its own
  // maximum instead of taking the source value.
  EXPECT_LT(bh->maximum(), ah->maximum());
  EXPECT_EQ(bh->value(), bh->maximum());
}

TEST_F(Conversion, TheBatchConvertsEveryListedFileAndGoesOnAfterAJpegThatCannotBeSaved) {
  WriteBmp(Photo(40, 30), Path("a.bmp"));
  // The missing entry is skipped without a box. The second a.bmp finds a_.bmp taken and writes
  // a__.bmp.
  for (const char* name : {"a.bmp", "missing.bmp", "a.bmp"}) form->ListBoxFiles->addItem(QString::fromStdString(Path(name)));
  RunBatch();
  EXPECT_TRUE(FileExists(Path("a_.bmp")));
  EXPECT_TRUE(FileExists(Path("a__.bmp")));
  EXPECT_TRUE(boxes.empty());

  // A folder holds the JPEG output's name, so that no file can be made there.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a_.jpg")));
  form->ComboBoxFileType->setCurrentIndex(1);
  RunBatch();
  // Each of the two a.bmp entries raises one box without an icon, and the batch still goes on past
  // the first.
  ASSERT_EQ(boxes.size(), 2u);
  for (const TMessageBox& box : boxes) {
    EXPECT_EQ(box.text, QStringLiteral("Jpg_Save_Error"));
    EXPECT_EQ(box.caption, QStringLiteral("Glintmend"));
    EXPECT_EQ(box.icon, TMessageBox::TIcon::None);
  }
}

TEST_F(Conversion, AnErrorEndsTheBatchAndReachesTheErrorDisplay) {
  WriteBmp(Photo(40, 30), Path("a.bmp"));
  // The file has the BMP signature followed by bytes that do not read as a bitmap.
  WriteWholeFile(Path("broken.bmp"), "BMnonsense", 10);
  for (const char* name : {"a.bmp", "broken.bmp", "a.bmp"}) form->ListBoxFiles->addItem(QString::fromStdString(Path(name)));
  form->ListBoxFiles->setCurrentRow(2);
  RunBatch();
  EXPECT_TRUE(FileExists(Path("a_.bmp")));
  // The failure at the second entry stops the batch, so the third entry is never converted.
  EXPECT_FALSE(FileExists(Path("a__.bmp")));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, TMessageBox::TIcon::Critical);
  EXPECT_TRUE(form->isVisible());
  // The entry that failed is selected, without being loaded.
  EXPECT_EQ(form->ListBoxFiles->currentRow(), 1);
  EXPECT_EQ(form->ListBoxFiles->selectedItems().size(), 1);
  EXPECT_TRUE(form->ListBoxFiles->item(1)->isSelected());
  EXPECT_EQ(form->ImageA->Graphic(), nullptr);
  EXPECT_TRUE(form->FFileName.isEmpty());
}

}  // namespace
}  // namespace glintmend
