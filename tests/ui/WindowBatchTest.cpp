// 全て変換 runs off the window's thread: the window keeps painting, shows
// its progress, can cancel, and keeps everything that could race the batch
// disabled while it runs.
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/bmp/BmpWriter.h"
#include "core/files/FileIO.h"
#include "core/jpeg/JpegEncoder.h"
#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {
namespace {

class WindowBatch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // Each box's text is collected, and onBox, if set, runs while the box is up, while the batch
    // is still running.
    SetMessageBoxShow([this](const TMessageBox& box) {
      boxes.push_back(box.text.toStdString());
      if (onBox) onBox();
    });
    // The settings file lies in the test's folder, beside the pictures.
    form = std::make_unique<TFormMain>(QStringList{}, Path("glintmend.ini"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // A small bitmap, and a photo large enough that a batch of a few takes
    // a while.
    TBitmap small;
    small.SetSize(40, 30, 24);
    WriteBmp(small, Path("a.bmp"));
    TBitmap photo;
    photo.SetSize(3000, 2000, 24);
    for (int y = 0; y < photo.Height(); ++y)
      for (std::size_t i = 0; i < photo.Stride(); ++i) photo.MutableScanLine(y)[i] = std::uint8_t(i / 7 + y / 3);
    std::vector<std::uint8_t> jpeg;
    // Encoded at quality 90.
    EncodeJpeg(photo, 90, jpeg);
    WriteWholeFile(Path("photo.jpg"), jpeg.data(), jpeg.size());
  }
  void TearDown() override {
    form.reset();
    SetMessageBoxShow(nullptr);
  }
  std::string Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)).toStdString(); }
  void List(const std::vector<const char*>& names) {
    // Paths go straight into the list in the given order, duplicates included.
    for (const char* name : names) form->ListBoxFiles->addItem(QString::fromStdString(Path(name)));
  }
  // Batch() is null once no batch runs; the wait allows up to 60 seconds.
  void WaitForTheEnd() { ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Batch(); }, 60000)); }
  QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
  // Every control that must be disabled while a batch runs and enabled again after it.
  std::vector<QWidget*> BatchControls() const {
    return {form->LabelEditX, form->UpDownX, form->LabelEditY, form->UpDownY, form->LabelEditW, form->UpDownW,
            form->UpDownQ, form->ComboBoxFileType, form->ButtonOpen, form->ButtonClear, form->ButtonExec,
            form->ButtonExecView, form->ButtonExecAll, form->Parameters.CheckBoxLossless};
  }

  QTemporaryDir folder;
  std::unique_ptr<TFormMain> form;
  std::vector<std::string> boxes;
  std::function<void()> onBox;
};

TEST_F(WindowBatch, WhileABoxIsUpTheWindowPaintsShowsProgressAndKeepsTheControlsDisabled) {
  // With file type 1 the outputs end in .jpg, each name gaining another underscore while the name
  // is taken.
  List({"photo.jpg", "a.bmp", "photo.jpg", "photo.jpg"});
  form->ComboBoxFileType->setCurrentIndex(1);
  // A directory occupies the output name for a.bmp, so its save fails and raises a box.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a_.jpg")));  // entry 1 cannot be saved
  int painted = 0;
  // The original paint handler is kept and wrapped, so paints are counted but still drawn.
  auto paint = form->PaintBoxA->OnPaint;
  form->PaintBoxA->OnPaint = [&](QPainter& canvas) {
    ++painted;
    paint(canvas);
  };
  bool checked = false;
  onBox = [&] {
    // Only the first box is examined.
    if (checked) return;
    checked = true;
    EXPECT_TRUE(form->Batch());
    // The window serves paint events.
    const int before = painted;
    form->PaintBoxA->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted > before; }, 5000));
    // The dialog has appeared: files done of all, the current file.
    QProgressDialog* dialog = form->Batch()->Dialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 5000));
    // One file of four is done and a.bmp, the second, is in progress.
    EXPECT_EQ(dialog->labelText(), QStringLiteral("変換中 1 / 4\na.bmp"));
    EXPECT_NE(dialog->findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>()->text(), QStringLiteral("中止"));
    // Nothing that could change the batch or race it works.
    for (QWidget* control : BatchControls()) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    form->ListBoxFiles->setFocus();
    form->ListBoxFiles->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // Delete on the list must not remove an entry during the batch.
    QTest::keyClick(form->ListBoxFiles, Qt::Key_Delete);
    EXPECT_EQ(form->ListBoxFiles->count(), 4);
    const std::int16_t x = form->UpDownX->Position();
    // A click on the source view would pick a spot and change X; during the batch it must not.
    QTest::mouseClick(form->ImageA, Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(form->UpDownX->Position(), x);
  };
  QTest::mouseClick(form->ButtonExecAll, Qt::LeftButton);
  WaitForTheEnd();
  EXPECT_TRUE(checked);
  EXPECT_EQ(boxes, std::vector<std::string>{"Jpg_Save_Error"});
  // Each later photo gets one more underscore, since the earlier name is already taken.
  for (const char* name : {"photo_.jpg", "photo__.jpg", "photo___.jpg"}) EXPECT_TRUE(FileExists(Path(name))) << name;
  for (QWidget* control : BatchControls()) EXPECT_TRUE(control->isEnabled());
  EXPECT_FALSE(form->Batch());
}

TEST_F(WindowBatch, CancelDropsTheFilesInFlightAndKeepsWhatWasWritten) {
  List({"photo.jpg", "a.bmp", "photo.jpg", "photo.jpg", "photo.jpg"});
  form->ComboBoxFileType->setCurrentIndex(1);
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a_.jpg")));
  onBox = [&] {
    QProgressDialog* dialog = form->Batch()->Dialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 5000));
    // Cancel is pressed while the error box for a.bmp is up.
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
  };
  QTest::mouseClick(form->ButtonExecAll, Qt::LeftButton);
  WaitForTheEnd();
  EXPECT_EQ(boxes, std::vector<std::string>{"Jpg_Save_Error"});
  // Only entry 0's output was written; the photos after a.bmp were dropped.
  EXPECT_EQ(Files(), (QStringList{"a.bmp", "a_.jpg", "photo.jpg", "photo_.jpg"}));
  for (QWidget* control : BatchControls()) EXPECT_TRUE(control->isEnabled());
}

TEST_F(WindowBatch, PaintsWhileLargeFilesConvertAndClosingCancelsFirst) {
  // At the default type the outputs are bitmaps named photo_.bmp, photo__.bmp and so on.
  List({"photo.jpg", "photo.jpg", "photo.jpg", "photo.jpg", "photo.jpg", "photo.jpg", "photo.jpg", "photo.jpg"});
  int painted = 0;
  auto paint = form->PaintBoxA->OnPaint;
  form->PaintBoxA->OnPaint = [&](QPainter& canvas) {
    ++painted;
    paint(canvas);
  };
  QTest::mouseClick(form->ButtonExecAll, Qt::LeftButton);
  // Batch() is already set when the click returns, so the window is not blocked by the conversion.
  ASSERT_TRUE(form->Batch());
  form->PaintBoxA->repaint();
  // repaint paints at once, even while the batch is converting.
  EXPECT_EQ(painted, 1);
  EXPECT_TRUE(form->Batch());

  // Closing cancels the batch and waits for it: Batch() is null as soon as close returns.
  form->close();
  EXPECT_FALSE(form->Batch());
  EXPECT_TRUE(boxes.empty());
  // What was written is whole; nothing else is there.
  const std::size_t bmpSize = 54 + TBitmap::StrideFor(3000, 24) * 2000;
  const QStringList files = Files();
  std::string output = "photo_";
  int written = 0;
  // Counts consecutive outputs, each of which must be complete.
  for (; files.contains(QString::fromStdString(output + ".bmp")); output += "_", ++written)
    EXPECT_EQ(ReadWholeFile(Path((output + ".bmp").c_str())).size(), bmpSize);
  // Fewer than eight written shows the close stopped the batch before its end.
  EXPECT_LT(written, 8);
  // Besides a.bmp and photo.jpg only complete outputs remain, so no partial file is left.
  EXPECT_EQ(files.size(), 2 + written) << files.join(u' ').toStdString();
}

}  // namespace
}  // namespace glintmend
