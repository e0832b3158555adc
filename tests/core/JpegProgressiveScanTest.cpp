// Our own reading of progressive scans gives libjpeg's coefficients, scan
// kind by scan kind: DC first and refinement scans (interleaved or not), AC
// first scans with end-of-band runs, AC refinements with their correction
// bits, with and without restart intervals, tables redefined between scans;
// and so do blocks read past at first and read again afterwards.
#include <gtest/gtest.h>

#include "JpegLosslessTools.h"
#include "core/jpeg/JpegStructure.h"
#include "core/jpeg/lossless/JpegFrame.h"
#include "core/jpeg/lossless/JpegProgressiveScan.h"
#include "support/JpegOpened.h"

namespace glintmend {
namespace {

using namespace losslesstest;
using jpegtest::ReadBytes;
using jpegtest::TestData;

// The picture's blocks of `image` in libjpeg's layout, beside `file`'s.
TCoefficients BlocksOf(const TBytes& file, const TProgressiveImage& image) {
  TCoefficients result = ReadCoefficients(file);  // the layout; the blocks are replaced
  for (std::size_t c = 0; c < result.components.size(); ++c) {
    TComponentCoefficients& component = result.components[c];
    for (int row = 0; row < component.heightInBlocks; ++row)
      for (int column = 0; column < component.widthInBlocks; ++column)
        std::copy_n(image.components[c].Block(row, column), 64,
                    &component.blocks[(std::size_t(row) * std::size_t(component.widthInBlocks) + std::size_t(column)) * 64]);
  }
  return result;
}

// Every block of the file as our decoder reads it, kept from the start;
// false when it declines.
bool DecodeOurselves(const TBytes& file, TCoefficients& result) {
  TJpegDecompressor d;
  testing::OpenJpeg(d, file);
  const TJpegFrame frame = ReadJpegFrame(d.cinfo);
  TProgressiveImage image = MakeProgressiveImage(frame);
  KeepAll(image);
  std::vector<TProgressiveScan> scans;
  if (!ReadProgressiveScans(file, ReadJpegStructure(file), frame, image, scans)) return false;
  result = BlocksOf(file, image);
  return true;
}

// The same, read past every block but a few, then every block kept after
// the reading: each read again where the AC scans put it.
bool DecodeOurselvesKeepingLater(const TBytes& file, TCoefficients& result) {
  TJpegDecompressor d;
  testing::OpenJpeg(d, file);
  const TJpegFrame frame = ReadJpegFrame(d.cinfo);
  TProgressiveImage image = MakeProgressiveImage(frame);
  if (image.components[0].Contains(1, 2)) image.components[0].Keep(1, 2);
  const TJpegStructure structure = ReadJpegStructure(file);
  std::vector<TProgressiveScan> scans;
  if (!ReadProgressiveScans(file, structure, frame, image, scans)) return false;
  std::vector<TBlockPlace> every;
  for (std::size_t c = 0; c < image.components.size(); ++c)
    for (int row = 0; row < image.components[c].rows; ++row)
      for (int column = 0; column < image.components[c].columns; ++column) every.push_back({int(c), row, column});
  if (!KeepBlocks(file, structure, scans, image, every)) return false;
  result = BlocksOf(file, image);
  return true;
}

TEST(JpegProgressiveScan, ReadsEveryScanKindAsLibjpeg) {
  if (!jpegtest::HaveTool("jpegtran")) GTEST_SKIP() << "jpegtran is not installed";
  int files = 0;
  for (const char* source : {"libjpeg-turbo/testorig.jpg", "go/video-001.jpeg", "go/video-001.q50.444.jpeg"}) {
    for (const TProgressiveScript& script : kProgressiveScripts) {
      SCOPED_TRACE(std::string(source) + ", " + script.name);
      const jpegtest::TToolOutput out = Jpegtran(TestData(source), script);
      ASSERT_TRUE(out.ok);
      ASSERT_EQ(WarningsOf(out.bytes), 0);
      const TCoefficients reference = ReadCoefficients(out.bytes);
      ASSERT_TRUE(reference.progressive);
      TCoefficients ours, later;
      ASSERT_TRUE(DecodeOurselves(out.bytes, ours));
      ASSERT_TRUE(DecodeOurselvesKeepingLater(out.bytes, later));
      for (std::size_t c = 0; c < reference.components.size(); ++c) {
        EXPECT_EQ(ours.components[c].blocks, reference.components[c].blocks) << "component " << c;
        EXPECT_EQ(later.components[c].blocks, reference.components[c].blocks) << "component " << c << ", kept later";
      }
      ++files;
    }
  }
  // The corpus's progressive files, from other encoders.
  for (const std::string& name : CorpusFiles()) {
    const TBytes bytes = ReadBytes(TestData(name));
    if (!ReadCoefficients(bytes).progressive || ReadCoefficients(bytes).arithmetic) continue;
    SCOPED_TRACE(name);
    TCoefficients ours, later;
    ASSERT_TRUE(DecodeOurselves(bytes, ours));
    ASSERT_TRUE(DecodeOurselvesKeepingLater(bytes, later));
    const TCoefficients reference = ReadCoefficients(bytes);
    for (std::size_t c = 0; c < reference.components.size(); ++c) {
      EXPECT_EQ(ours.components[c].blocks, reference.components[c].blocks) << "component " << c;
      EXPECT_EQ(later.components[c].blocks, reference.components[c].blocks) << "component " << c << ", kept later";
    }
    ++files;
  }
  EXPECT_GT(files, 15);
}

}  // namespace
}  // namespace glintmend
