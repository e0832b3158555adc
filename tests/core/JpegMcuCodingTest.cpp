// The fast way's own Huffman coding on every corpus file it takes: reading
// past blocks lands where decoding them does, the coefficients are
// libjpeg's, and coding them again gives the file's own bits back.
#include <gtest/gtest.h>

#include "JpegLosslessTools.h"
#include "support/JpegOpened.h"
#include "core/jpeg/lossless/JpegFrame.h"
#include "core/jpeg/lossless/JpegHuffmanScan.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"
#include "core/jpeg/JpegStructure.h"

namespace glintmend {
namespace {

using namespace losslesstest;

TEST(JpegMcuCoding, DecodesSkipsAndEncodesLikeTheFile) {
  int files = 0, sameBytes = 0;
  for (const std::string& name : CorpusFiles()) {
    const TBytes bytes = jpegtest::ReadBytes(jpegtest::TestData(name));
    TJpegDecompressor d;
    j_decompress_ptr cinfo = &d.cinfo;
    testing::OpenJpeg(d, bytes);
    const TJpegStructure structure = ReadJpegStructure(bytes);
    if (cinfo->progressive_mode || cinfo->arith_code || structure.scans.size() != 1 ||
        structure.scans[0].intervals.size() != 1)
      continue;
    SCOPED_TRACE(name);
    ++files;
    const TJpegFrame frame = ReadJpegFrame(*cinfo);
    TScanTables tables;
    ASSERT_TRUE(ReadScanTables(*cinfo, tables));
    const TMcuLayout layout = MakeMcuLayout(frame, tables.components);
    const TMcuCoder coder(layout, tables.dc, tables.ac);
    const TJpegInterval& span = structure.scans[0].intervals[0];
    const TEntropyData data(std::span<const std::uint8_t>(bytes).subspan(span.begin, span.end - span.begin));

    const std::size_t values = layout.slots.size() * 64;
    std::vector<JCOEF> coefficients(layout.Count() * values);
    TBitReader decoding(data, 0), skipping(data, 0);
    TMcuCoder::TPredictors a{}, b{};
    for (std::size_t m = 0; m < layout.Count(); ++m) {
      ASSERT_TRUE(coder.Decode(decoding, a, &coefficients[m * values])) << "MCU " << m;
      ASSERT_TRUE(coder.Decode(skipping, b, nullptr)) << "MCU " << m;
      ASSERT_EQ(decoding.Position(), skipping.Position()) << "MCU " << m;
      ASSERT_EQ(a, b) << "MCU " << m;
    }
    EXPECT_LE(decoding.Position(), data.Bits());

    // The coefficients libjpeg reads.
    const TCoefficients reference = ReadCoefficients(bytes);
    int different = 0;
    for (std::size_t m = 0; m < layout.Count(); ++m)
      for (std::size_t s = 0; s < layout.slots.size(); ++s) {
        int row, column;
        layout.BlockOf(m, layout.slots[s], row, column);
        const TComponentCoefficients& comp = reference.components[std::size_t(layout.slots[s].component)];
        if (row >= comp.heightInBlocks || column >= comp.widthInBlocks) continue;  // padding blocks
        const JCOEF* ours = &coefficients[m * values + s * 64];
        different += !std::equal(ours, ours + 64, comp.Block(row, column));
      }
    EXPECT_EQ(different, 0);

    // Coded again: the same coefficients, and for a file of a plain encoder the same bytes.
    std::vector<std::uint8_t> recoded;
    TBitWriter writer(recoded);
    TMcuCoder::TPredictors c{};
    for (std::size_t m = 0; m < layout.Count(); ++m) ASSERT_TRUE(coder.Encode(writer, c, &coefficients[m * values]));
    writer.PadWithOnes();
    const TEntropyData again(recoded);
    TBitReader rereading(again, 0);
    TMcuCoder::TPredictors e{};
    std::vector<JCOEF> block(values);
    for (std::size_t m = 0; m < layout.Count(); ++m) {
      ASSERT_TRUE(coder.Decode(rereading, e, block.data()));
      ASSERT_TRUE(std::equal(block.begin(), block.end(), coefficients.begin() + std::ptrdiff_t(m * values)));
    }
    sameBytes += std::equal(recoded.begin(), recoded.end(), data.Stuffed().begin(), data.Stuffed().end());
  }
  EXPECT_GT(files, 10);
  EXPECT_GT(sameBytes, 0);
}

// Copying stretches of bits, as the patching copies what lies between the
// blocks it codes anew: within one byte, across bytes, past stuffing,
// from any bit to any bit.
TEST(JpegMcuCoding, CopiesAnyStretchOfBits) {
  const std::vector<std::uint8_t> stuffed = {0xB6, 0xFF, 0x00, 0x5A, 0x3C, 0xFF, 0xFF, 0x00, 0x81, 0x7E};
  const TEntropyData data(stuffed);
  ASSERT_EQ(data.Size(), 7u);
  auto bit = [&](std::size_t i) { return (data.Byte(i / 8) >> (7 - i % 8)) & 1; };
  for (std::size_t from = 0; from <= data.Bits(); ++from)
    for (std::size_t to = from; to <= data.Bits(); ++to)
      for (int lead = 0; lead < 8; lead += 3) {
        std::vector<std::uint8_t> out;
        TBitWriter writer(out);
        writer.Put(0, lead);
        writer.Copy(data, from, to);
        writer.PadWithOnes();
        const TEntropyData written(out);
        ASSERT_EQ(written.Bits(), (std::size_t(lead) + to - from + 7) / 8 * 8) << from << " to " << to;
        for (std::size_t i = from; i < to; ++i) {
          const std::size_t j = std::size_t(lead) + i - from;
          ASSERT_EQ((written.Byte(j / 8) >> (7 - j % 8)) & 1, bit(i)) << from << " to " << to << ", bit " << i;
        }
      }
}

}  // namespace
}  // namespace glintmend
