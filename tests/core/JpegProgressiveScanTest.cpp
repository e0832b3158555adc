// Our own reading of progressive scans gives libjpeg's coefficients, scan
// kind by scan kind: DC first and refinement scans (interleaved or not), AC
// first scans with end-of-band runs, AC refinements with their correction
// bits, with and without restart intervals, tables redefined between scans;
// and so do blocks read past at first and read again afterwards.
#include <gtest/gtest.h>

#include "JpegLosslessTools.h"
#include "core/jpeg/JpegStructure.h"
#include "core/jpeg/lossless/JpegAcSkip.h"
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

// Every block of `image` kept after its scans were read, and read into
// `result`; false when the decoder declines.
bool KeepEveryBlock(const TBytes& file, const TJpegStructure& structure, std::vector<TProgressiveScan>& scans,
                    TProgressiveImage& image, TCoefficients& result) {
  std::vector<TBlockPlace> every;
  for (std::size_t c = 0; c < image.components.size(); ++c)
    for (int row = 0; row < image.components[c].rows; ++row)
      for (int column = 0; column < image.components[c].columns; ++column) every.push_back({int(c), row, column});
  if (!KeepBlocks(file, structure, scans, image, every)) return false;
  result = BlocksOf(file, image);
  return true;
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
  return KeepEveryBlock(file, structure, scans, image, result);
}

// Read past the blocks after a window in the middle at first, as the
// repair reads a file without restart markers (with them it reads only the
// intervals holding the window: then true, `result` left as it is), then
// every block kept: the scans read on, each after those it needs.
bool DecodeOurselvesFromTheMiddle(const TBytes& file, TCoefficients& result) {
  const TJpegStructure structure = ReadJpegStructure(file);
  for (const TJpegScan& scan : structure.scans)
    if (scan.intervals.size() > 1) return true;
  TJpegDecompressor d;
  testing::OpenJpeg(d, file);
  const TJpegFrame frame = ReadJpegFrame(d.cinfo);
  TProgressiveImage image = MakeProgressiveImage(frame);
  const TIMcuRect window{frame.IMcuColumns() / 2, frame.IMcuRows() / 2, 1, 1};
  image.components[0].Keep(window.row * frame.components[0].v, window.column * frame.components[0].h);
  std::vector<TProgressiveScan> scans;
  const std::vector<TIMcuRect> windows{window};
  if (!ReadProgressiveScans(file, structure, frame, image, scans, windows)) return false;
  return KeepEveryBlock(file, structure, scans, image, result);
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
      TCoefficients ours, later, middle = reference;
      ASSERT_TRUE(DecodeOurselves(out.bytes, ours));
      ASSERT_TRUE(DecodeOurselvesKeepingLater(out.bytes, later));
      ASSERT_TRUE(DecodeOurselvesFromTheMiddle(out.bytes, middle));
      for (std::size_t c = 0; c < reference.components.size(); ++c) {
        EXPECT_EQ(ours.components[c].blocks, reference.components[c].blocks) << "component " << c;
        EXPECT_EQ(later.components[c].blocks, reference.components[c].blocks) << "component " << c << ", kept later";
        EXPECT_EQ(middle.components[c].blocks, reference.components[c].blocks) << "component " << c << ", middle";
      }
      ++files;
    }
  }
  // The corpus's progressive files, from other encoders.
  for (const std::string& name : CorpusFiles()) {
    const TBytes bytes = ReadBytes(TestData(name));
    if (!ReadCoefficients(bytes).progressive || ReadCoefficients(bytes).arithmetic) continue;
    SCOPED_TRACE(name);
    const TCoefficients reference = ReadCoefficients(bytes);
    TCoefficients ours, later, middle = reference;
    ASSERT_TRUE(DecodeOurselves(bytes, ours));
    ASSERT_TRUE(DecodeOurselvesKeepingLater(bytes, later));
    ASSERT_TRUE(DecodeOurselvesFromTheMiddle(bytes, middle));
    for (std::size_t c = 0; c < reference.components.size(); ++c) {
      EXPECT_EQ(ours.components[c].blocks, reference.components[c].blocks) << "component " << c;
      EXPECT_EQ(later.components[c].blocks, reference.components[c].blocks) << "component " << c << ", kept later";
      EXPECT_EQ(middle.components[c].blocks, reference.components[c].blocks) << "component " << c << ", middle";
    }
    ++files;
  }
  EXPECT_GT(files, 15);
}

// Reading past AC blocks gives the same masks and positions in plain code
// as with BMI2 and POPCNT, and refuses the same damaged data.
TEST(JpegProgressiveScan, ReadsPastBlocksAlikeInPlainCode) {
  if (!jpegtest::HaveTool("jpegtran")) GTEST_SKIP() << "jpegtran is not installed";
  int scansCompared = 0;
  for (const char* source : {"libjpeg-turbo/testorig.jpg", "go/video-001.q50.444.jpeg"})
    for (const TProgressiveScript& script : kProgressiveScripts) {
    const TBytes file = Jpegtran(TestData(source), script).bytes;
    ASSERT_FALSE(file.empty());
    TJpegDecompressor d;
    testing::OpenJpeg(d, file);
    const TJpegFrame frame = ReadJpegFrame(d.cinfo);
    TProgressiveImage image = MakeProgressiveImage(frame);
    const TJpegStructure structure = ReadJpegStructure(file);
    std::vector<TProgressiveScan> scans;
    ASSERT_TRUE(ReadProgressiveScans(file, structure, frame, image, scans));
    for (bool damaged : {false, true}) {
      // Each way with masks of its own, scan after scan.
      std::vector<std::vector<std::uint64_t>> masks[2];
      for (std::vector<std::vector<std::uint64_t>>& m : masks)
        for (const TJpegComponent& c : frame.components)
          m.emplace_back(std::size_t(c.widthInBlocks) * std::size_t(c.heightInBlocks));
      for (std::size_t s = 0; s < scans.size(); ++s) {
        const TProgressiveScan& scan = scans[s];
        if (scan.header.IsDc() || scan.restartInterval) continue;
        const TJpegInterval span = structure.scans[s].intervals[0];
        TBytes bytes(file.begin() + std::ptrdiff_t(span.begin), file.begin() + std::ptrdiff_t(span.end));
        if (damaged) bytes[bytes.size() / 2] ^= 0x5A;
        const TEntropyData data(bytes);
        const TUnstuffedData unstuffed(data);
        const TAcSkipTable table(*scan.tables->Ac(scan.header.acTables[0]), scan.header.IsRefinement());
        const std::size_t count = scan.layout.Count();
        const std::vector<std::uint32_t> kept(count, 0);
        std::ptrdiff_t read[2];
        TAcSkipCursor cursor[2];
        std::vector<std::uint32_t> starts[2];
        std::vector<std::uint8_t> fresh[2];
        for (int way = 0; way < 2; ++way) {
          starts[way].assign(count, 0);
          fresh[way].assign(count, 0);
          auto skip = scan.header.IsRefinement() ? (way ? SkipAcRefinementBlocksPlain : SkipAcRefinementBlocks)
                                                 : (way ? SkipAcFirstBlocksPlain : SkipAcFirstBlocks);
          const TAcSkipBlocks blocks{masks[way][std::size_t(scan.header.components[0])].data(), kept.data(), count,
                                     starts[way].data(), fresh[way].data()};
          read[way] = skip(table, {scan.header.Ss, scan.header.Se}, unstuffed, blocks, cursor[way]);
        }
        SCOPED_TRACE(::testing::Message() << source << ", " << script.name << ", scan " << s
                                          << (damaged ? ", damaged" : ""));
        EXPECT_EQ(read[0], read[1]);
        if (!damaged) EXPECT_EQ(read[0], std::ptrdiff_t(count));
        EXPECT_EQ(cursor[0].position, cursor[1].position);
        EXPECT_EQ(cursor[0].endOfBandRun, cursor[1].endOfBandRun);
        EXPECT_EQ(starts[0], starts[1]);
        EXPECT_EQ(fresh[0], fresh[1]);
        EXPECT_EQ(masks[0], masks[1]);
        if (!damaged) {
          // Where the scan's own reading ended, padding aside.
          EXPECT_EQ(cursor[0].position, scan.positions.ends[0]);
          for (std::size_t u = 0; u < count; ++u) ASSERT_EQ(starts[0][u], scan.positions.starts[u]) << "unit " << u;
        }
        ++scansCompared;
      }
    }
  }
  EXPECT_GT(scansCompared, 10);
}

}  // namespace
}  // namespace glintmend
