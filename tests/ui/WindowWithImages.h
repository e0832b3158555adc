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

#include "core/Color.h"
#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {

// A 24-bit BMP file of the given size, each pixel from `color`.
inline void WriteBmp(const QString& path, int width, int height,
                     const std::function<TColor(int x, int y)>& color) {
  const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = stride * std::uint32_t(height);
  QByteArray bytes(54 + qsizetype(pixelBytes), '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + pixelBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  bytes[26] = 1;   // planes
  bytes[28] = 24;  // bits per pixel
  put32(34, pixelBytes);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TColor c = color(x, y);
      const int at = 54 + int(stride) * (height - 1 - y) + 3 * x;
      bytes[at] = char(GetBValue(c));
      bytes[at + 1] = char(GetGValue(c));
      bytes[at + 2] = char(GetRValue(c));
    }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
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
