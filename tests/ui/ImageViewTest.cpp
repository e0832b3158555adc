/*
 * Builds a JPEG whose first Huffman table cannot be decoded and checks how the window reports the
 * failure, which only appears while painting. The error must not open a box inside the paint.
 * After repeated repaints of the source view and both magnifiers, with the event queue processed,
 * exactly one critical box must appear with a "JPEG エラー #" text ending in a period.
 * SetMessageBoxShow gathers boxes into a vector and is reset only after the form's scope ends.
 */
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {
namespace {

// A real JPEG whose first Huffman table is made impossible (three codes of
// length 1): it loads, and decoding fails when the scan starts.
std::vector<char> JpegThatFailsToDecode() {
  const std::string path = std::string(GLINTMEND_TESTDATA) + "/jpeg/libjpeg-turbo/testorig.jpg";
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  // If the stream left errno at zero, EIO stands in so that the message still names a reason.
  if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno ? errno : EIO));
  std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  // Finds the first DHT marker FF C4. The bound keeps the 16 count bytes, at i + 5 to i + 20,
  // inside the buffer.
  for (std::size_t i = 0; i + 21 < bytes.size(); ++i)
    if (std::uint8_t(bytes[i]) == 0xFF && std::uint8_t(bytes[i + 1]) == 0xC4) {
      // After the marker come two length bytes and the class/id byte, so the sixteen per-length
      // code counts start at i + 5.
      auto* counts = reinterpret_cast<std::uint8_t*>(&bytes[i + 5]);
      // Finds the largest count among code lengths 2 to 16 (indices 1 to 15).
      std::uint8_t* largest = std::max_element(counts + 1, counts + 16);
      *largest = std::uint8_t(*largest - 3 + counts[0]);
      counts[0] = 3;
      // Only the first table is changed.
      break;
    }
  return bytes;
}

TEST(ImageView, ADecodingErrorFoundWhilePaintingIsShownOnceAfterThePaint) {
  QTemporaryDir folder;
  const std::string path = folder.filePath(QStringLiteral("damaged.jpg")).toStdString();
  const std::vector<char> bytes = JpegThatFailsToDecode();
  // Guards against an empty or short read of the corpus file.
  ASSERT_GT(bytes.size(), 1000u);
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

  std::vector<TMessageBox> boxes;
  SetMessageBoxShow([&](const TMessageBox& box) { boxes.push_back(box); });
  {
    TFormMain form({}, folder.filePath(QStringLiteral("glintmend.ini")).toStdString());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ShowSource(QString::fromStdString(path));
    // repaint paints synchronously, so any box opened during decoding would already be in boxes at
    // 317.
    form.ImageA->repaint();
    EXPECT_TRUE(boxes.empty()) << "no modal box inside a paint";
    for (int i = 0; i < 3; ++i) {
      form.ImageA->repaint();
      form.PaintBoxA->repaint();
      form.PaintBoxB->repaint();
      // Processing events lets a box that was deferred out of the paint appear. Three rounds of
      // painting all three views show that later paints add nothing.
      QCoreApplication::processEvents();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, TMessageBox::TIcon::Critical);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("JPEG エラー #"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.endsWith(u'.'));
  }
  // Reset after the form's scope, so the form's destruction still reports into boxes.
  SetMessageBoxShow(nullptr);
}

}  // namespace
}  // namespace glintmend
