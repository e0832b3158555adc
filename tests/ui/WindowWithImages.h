// A main window for the tests of the file list and the magnifiers: its
// settings in a folder of its own, the boxes it would show collected, and
// small picture files written on demand.
#pragma once
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QListWidgetItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/pixels/Color.h"
#include "core/bmp/BmpWriter.h"
#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {

// A 24-bit BMP file of the given size, each pixel from `color`.
inline void WriteBmp(const QString& path, int width, int height,
                     const std::function<TColor(int x, int y)>& color) {
  TBitmap raster;
  raster.SetSize(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) raster.SetPixel(x, y, color(x, y));
  WriteBmp(raster, QFile::encodeName(path).toStdString());
}

class WindowWithImages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    SetMessageBoxShow([this](const TMessageBox& box) { boxes.push_back(box.text.toStdString()); });
    form = std::make_unique<TFormMain>(QStringList{}, folder.filePath("glintmend.ini").toStdString());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    form.reset();
    SetMessageBoxShow(nullptr);
  }

  // A picture file in the test's folder; its path.
  QString Bmp(const QString& name, int width, int height,
              const std::function<TColor(int, int)>& color = [](int, int) { return RGB(90, 90, 90); }) {
    const QString path = folder.filePath(name);
    WriteBmp(path, width, height, color);
    return path;
  }
  void Append(const QStringList& names) {
    for (const QString& name : names) form->ListBoxFiles->Append(name);
  }
  QStringList Entries() const {
    QStringList entries;
    for (int row = 0; row < form->ListBoxFiles->count(); ++row)
      entries.append(form->ListBoxFiles->item(row)->text());
    return entries;
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < form->ListBoxFiles->count(); ++row)
      if (form->ListBoxFiles->item(row)->isSelected()) rows.push_back(row);
    return rows;
  }
  QPoint RowCentre(int row) const {
    return form->ListBoxFiles->visualItemRect(form->ListBoxFiles->item(row)).center();
  }
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(form->ListBoxFiles->viewport(), Qt::LeftButton, modifiers, RowCentre(row));
  }
  // Width and height of the source view's picture; -1, -1 for none.
  std::pair<int, int> Shown() const {
    const TGraphic* graphic = form->ImageA->Graphic();
    return graphic ? std::pair{graphic->Width(), graphic->Height()} : std::pair{-1, -1};
  }
  // What a paint box shows now.
  static QImage Grab(QWidget* box) { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QTemporaryDir folder;
  std::unique_ptr<TFormMain> form;
  std::vector<std::string> boxes;
};

}  // namespace glintmend
