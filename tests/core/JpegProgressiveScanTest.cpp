// Our own reading of progressive scans gives libjpeg's coefficients, scan
// kind by scan kind: DC first and refinement scans (interleaved or not), AC
// first scans with end-of-band runs, AC refinements with their correction
// bits, with and without restart intervals, tables redefined between scans.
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

// Every block of the file as our decoder reads it; false when it declines.
bool DecodeOurselves(const TBytes& file, TCoefficients& result) {
  TJpegDecompressor d;
  testing::OpenJpeg(d, file);
  const TJpegFrame frame = ReadJpegFrame(d.cinfo);
  TCoefficientWindow image = MakeCoefficientWindow(frame, {0, 0, frame.IMcuColumns(), frame.IMcuRows()});
  std::vector<TProgressiveScan> scans;
  if (!ReadProgressiveScans(file, ReadJpegStructure(file), frame, image, scans)) return false;
  result = ReadCoefficients(file);  // the layout; the blocks are replaced
  for (std::size_t c = 0; c < result.components.size(); ++c) result.components[c].blocks = image.components[c].coefficients;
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
      TCoefficients ours;
      ASSERT_TRUE(DecodeOurselves(out.bytes, ours));
      const TCoefficients reference = ReadCoefficients(out.bytes);
      ASSERT_TRUE(reference.progressive);
      for (std::size_t c = 0; c < reference.components.size(); ++c)
        EXPECT_EQ(ours.components[c].blocks, reference.components[c].blocks) << "component " << c;
      ++files;
    }
  }
  // The corpus's progressive files, from other encoders.
  for (const std::string& name : CorpusFiles()) {
    const TBytes bytes = ReadBytes(TestData(name));
    if (!ReadCoefficients(bytes).progressive || ReadCoefficients(bytes).arithmetic) continue;
    SCOPED_TRACE(name);
    TCoefficients ours;
    ASSERT_TRUE(DecodeOurselves(bytes, ours));
    const TCoefficients reference = ReadCoefficients(bytes);
    for (std::size_t c = 0; c < reference.components.size(); ++c)
      EXPECT_EQ(ours.components[c].blocks, reference.components[c].blocks) << "component " << c;
    ++files;
  }
  EXPECT_GT(files, 15);
}

}  // namespace
}  // namespace glintmend
