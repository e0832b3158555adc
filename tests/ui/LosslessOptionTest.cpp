// 無劣化: the check box beside the specified controls, stored in the
// settings, and what it does to both conversions.
#include <QCheckBox>

#include <filesystem>
#include <span>
#include <string>

#include "WindowWithImages.h"
#include "core/files/FileIO.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"
#include "settings/IniFile.h"

namespace glintmend {
namespace {

std::vector<std::uint8_t> Corpus(const char* name) {
  return ReadWholeFile(std::string(GLINTMEND_TESTDATA) + "/jpeg/" + name);
}

class LosslessOption : public WindowWithImages {
 protected:
  // Copies a corpus file into the temporary folder under the given name and returns its path.
  QString Jpeg(const QString& name, const char* corpusName) {
    const QString path = folder.filePath(name);
    const std::vector<std::uint8_t> bytes = Corpus(corpusName);
    // encodeName gives the local 8-bit file name that the std::string based writer needs.
    WriteWholeFile(QFile::encodeName(path).toStdString(), bytes.data(), bytes.size());
    return path;
  }
  // Returns the file's bytes as a string, so gtest can compare whole files.
  std::string Read(const QString& name) const {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(QFile::encodeName(folder.filePath(name)).toStdString());
    return {bytes.begin(), bytes.end()};
  }
  void SetSpot(int x, int y, int w) {
    form->UpDownX->Parameter().SetPosition(x);
    form->UpDownY->Parameter().SetPosition(y);
    form->UpDownW->Parameter().SetPosition(w);
  }
};

TEST_F(LosslessOption, SitsInTheFreeSpaceAndIsStoredOnlyOnceChecked) {
  QCheckBox* box = form->Parameters.CheckBoxLossless;
  EXPECT_EQ(box->text(), QStringLiteral("無劣化"));
  EXPECT_EQ(box->toolTip(), QStringLiteral("JPEG は元のデータを保ち、修正範囲にかかるブロックだけを書き換えます"));
  EXPECT_FALSE(box->isChecked());
  // The box must lie inside Panel1 and overlap none of its visible direct children.
  EXPECT_TRUE(form->Panel1->rect().contains(box->geometry()));
  for (QWidget* other : form->Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (other == box || !other->isVisible()) continue;
    EXPECT_FALSE(other->geometry().intersects(box->geometry())) << other->metaObject()->className();
  }

  const std::string settings = QFile::encodeName(folder.filePath("glintmend.ini")).toStdString();
  // Destroying the form writes its settings. An unchecked box writes no key, so the reader's
  // default "none" comes back.
  form.reset();
  EXPECT_EQ(TIniFile(settings).ReadString("Options", "Lossless", "none"), "none");
  form = std::make_unique<TFormMain>(QStringList{}, settings);
  form->Parameters.CheckBoxLossless->setChecked(true);
  form.reset();
  // Once checked, the stored value is "1". A new form at 548 reads it back as checked.
  EXPECT_EQ(TIniFile(settings).ReadString("Options", "Lossless", "none"), "1");
  form = std::make_unique<TFormMain>(QStringList{}, settings);
  EXPECT_TRUE(form->Parameters.CheckBoxLossless->isChecked());
}

// Checked, a JPEG source is written as the lossless repair of its bytes
// whatever the save type, and the result view shows it; a BMP source
// follows the save type. Unchecked, the specified conversion stands.
TEST_F(LosslessOption, SingleConversionRepairsAJpegInItsOwnBytes) {
  const QString photo = Jpeg("photo.jpg", "libjpeg-turbo/testorig.jpg");
  // The same corpus bytes the window reads, so the expected repair can be computed here
  // independently.
  const std::vector<std::uint8_t> source = Corpus("libjpeg-turbo/testorig.jpg");
  SetSpot(100, 70, 9);
  // Index 0 is the bitmap save type, which the lossless JPEG path must ignore.
  form->ComboBoxFileType->setCurrentIndex(0);  // Bitmap
  form->ShowSource(photo);

  form->Parameters.CheckBoxLossless->setChecked(true);
  form->ButtonExec->click();
  const TSpot spot{100, 70, 9};
  const std::vector<std::uint8_t> repaired = RepairJpegLosslessly(source, std::span<const TSpot>(&spot, 1));
  // Byte-for-byte equal to RepairJpegLosslessly over the same spot. No bitmap is written
  // alongside.
  EXPECT_EQ(Read("photo_.jpg"), std::string(repaired.begin(), repaired.end()));
  EXPECT_FALSE(QFile::exists(folder.filePath("photo_.bmp")));
  ASSERT_NE(form->ImageB->Graphic(), nullptr);
  EXPECT_EQ(form->ImageB->Graphic()->Width(), 227);
  EXPECT_EQ(form->ImageB->Graphic()->Height(), 149);

  form->Parameters.CheckBoxLossless->setChecked(false);
  form->ButtonExec->click();
  // Unchecked, the bitmap save type applies again. No second-generation photo__.jpg appears.
  EXPECT_TRUE(QFile::exists(folder.filePath("photo_.bmp")));
  EXPECT_FALSE(QFile::exists(folder.filePath("photo__.jpg")));

  const QString bmp = Bmp("img.bmp", 30, 20);
  form->Parameters.CheckBoxLossless->setChecked(true);
  form->ShowSource(bmp);
  form->ButtonExec->click();
  // A bitmap source with the box checked still follows the save type.
  EXPECT_TRUE(QFile::exists(folder.filePath("img_.bmp")));
  EXPECT_TRUE(boxes.empty());
}

// In 全て変換 a file the lossless repair refuses shows the Jpg_Save_Error
// box and the batch goes on.
TEST_F(LosslessOption, BatchShowsTheJpegSaveBoxForARefusalAndGoesOn) {
  Append({Jpeg("cmyk.jpg", "go/video-001.cmyk.jpeg"), Jpeg("photo.jpg", "libjpeg-turbo/testorig.jpg"),
          Bmp("img.bmp", 30, 20)});
  SetSpot(10, 10, 3);
  form->ComboBoxFileType->setCurrentIndex(0);
  form->Parameters.CheckBoxLossless->setChecked(true);
  form->ButtonExecAll->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Batch(); }, 60000));
  // Exactly one box, raised for the refused CMYK file. Its output is not written, while the other
  // two are.
  EXPECT_EQ(boxes, std::vector<std::string>{"Jpg_Save_Error"});
  EXPECT_FALSE(QFile::exists(folder.filePath("cmyk_.jpg")));
  EXPECT_TRUE(QFile::exists(folder.filePath("photo_.jpg")));
  EXPECT_TRUE(QFile::exists(folder.filePath("img_.bmp")));
}

}  // namespace
}  // namespace glintmend
