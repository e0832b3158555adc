// The fast way's own Huffman coding on every corpus file it takes: reading
// past blocks lands where decoding them does, the coefficients are
// libjpeg's, and coding them again gives the file's own bits back; coded
// again symbol by symbol with other tables, the same coefficients. Tables
// given room for more symbols keep the codes the data use.
#include <gtest/gtest.h>

#include "JpegLosslessTools.h"
#include "support/JpegOpened.h"
#include "core/jpeg/lossless/JpegFrame.h"
#include "core/jpeg/lossless/JpegHuffmanScan.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"
#include "core/jpeg/lossless/JpegScanTranscode.h"
#include "core/jpeg/lossless/JpegTableSwap.h"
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

// Every corpus file with one scan and no restart markers coded again symbol
// by symbol with tables made for its symbols (DC and AC alike): decoded
// with them, the same coefficients as the file. (Restart intervals: in the
// lossless repair's tests.)
TEST(JpegMcuCoding, TranscodesToOtherTablesKeepingTheCoefficients) {
  int files = 0, smaller = 0;
  for (const std::string& name : CorpusFiles()) {
    const TBytes bytes = jpegtest::ReadBytes(jpegtest::TestData(name));
    TJpegDecompressor d;
    testing::OpenJpeg(d, bytes);
    const TJpegStructure structure = ReadJpegStructure(bytes);
    if (d.cinfo.progressive_mode || d.cinfo.arith_code || structure.scans.size() != 1 ||
        structure.scans[0].intervals.size() != 1)
      continue;
    SCOPED_TRACE(name);
    ++files;
    const TJpegFrame frame = ReadJpegFrame(d.cinfo);
    TScanTables tables;
    ASSERT_TRUE(ReadScanTables(d.cinfo, tables));
    const TMcuLayout layout = MakeMcuLayout(frame, tables.components);
    const TScanTranscoder transcoder(bytes, structure.scans[0], layout, 0, tables.dc, tables.ac, {});
    TScanSymbolCounts counts;
    ASSERT_TRUE(transcoder.Count(counts));
    std::vector<THuffmanCode> made(2 * counts.size());
    std::vector<const THuffmanCode*> dc, ac;
    for (std::size_t i = 0; i < counts.size(); ++i)
      for (std::size_t c = 0; c < 2; ++c) {
        std::array<long, 257> sum{};
        std::copy(counts[i][c].begin(), counts[i][c].end(), sum.begin());
        ASSERT_TRUE(made[2 * i + c].Assign(OptimalHuffmanTable(sum)));
        (c ? ac : dc).push_back(&made[2 * i + c]);
      }
    std::vector<std::uint8_t> written;
    ASSERT_TRUE(transcoder.Write(dc, ac, written));

    const TJpegInterval& span = structure.scans[0].intervals[0];
    const TEntropyData original(std::span<const std::uint8_t>(bytes).subspan(span.begin, span.end - span.begin));
    const TEntropyData again(written);
    const TMcuCoder source(layout, tables.dc, tables.ac), target(layout, dc, ac);
    const std::size_t values = layout.slots.size() * 64;
    std::vector<JCOEF> a(values), b(values);
    TBitReader x(original, 0), y(again, 0);
    TMcuCoder::TPredictors px{}, py{};
    for (std::size_t m = 0; m < layout.Count(); ++m) {
      ASSERT_TRUE(source.Decode(x, px, a.data()));
      ASSERT_TRUE(target.Decode(y, py, b.data())) << "MCU " << m;
      ASSERT_EQ(a, b) << "MCU " << m;
    }
    EXPECT_EQ((y.Position() + 7) / 8, again.Size());  // padded to its last byte, no more
    smaller += again.Size() < original.Size();
  }
  EXPECT_GT(files, 10);
  EXPECT_GT(smaller, 0);  // tables made for the data beat standard ones
}

// Room for symbols a table lacks, the codes the data use kept: in code
// space the table leaves unused, else by codes one bit longer for the last
// symbol of lengths from 15 down.
TEST(JpegMcuCoding, TablesGivenRoomKeepTheirCodes) {
  struct TCase {
    const char* name;
    std::array<std::uint8_t, 17> bits;  // by length, 1 to 16
    std::vector<std::uint8_t> add;
    bool extends, lengthens;
  };
  const TCase cases[] = {
      // Three codes of 2 bits, the all-ones one free: room below it.
      {"longest at 2 bits", {0, 0, 3}, {0x31, 0x32, 0x33}, true, false},
      // Two codes at 16 bits, many free ones after them.
      {"room at 16 bits", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {0x31}, true, false},
      // Complete up to the all-ones code at 16 bits, a code at each length.
      {"full, five lengths to lengthen", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {0x31, 0x32, 0x33, 0x34, 0x35}, false, true},
      {"full, five lengths short of six", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {0x31, 0x32, 0x33, 0x34, 0x35, 0x36}, false, false},
      // Full, no code of 11 to 15 bits: the fast decoding tables would hide
      // shorter ones from the walk that finds them.
      {"full, no code of 11 to 15 bits", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 127}, {0xF1}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    JHUFF_TBL table{};
    int count = 0;
    for (int length = 1; length <= 16; ++length)
      for (int k = 0; k < c.bits[std::size_t(length)]; ++k, ++count) {
        table.bits[length] = c.bits[std::size_t(length)];
        table.huffval[count] = UINT8(count);
      }
    THuffmanCode before;
    ASSERT_TRUE(before.Assign(table));
    JHUFF_TBL extended{}, split{};
    std::vector<std::uint8_t> longer;
    ASSERT_EQ(ExtendedTable(table, c.add, extended), c.extends);
    ASSERT_EQ(LengthenedTable(table, c.add, THuffmanCode::kFastBits + 1, split, longer), c.lengthens);
    auto check = [&](const JHUFF_TBL& made, bool lengthened) {
      THuffmanCode after;
      ASSERT_TRUE(after.Assign(made));
      for (int symbol = 0; symbol < count; ++symbol) {
        const std::uint8_t s = std::uint8_t(symbol);
        const int isLonger = lengthened && std::find(longer.begin(), longer.end(), s) != longer.end();
        EXPECT_EQ(after.Size(s), before.Size(s) + isLonger) << symbol;
        EXPECT_EQ(after.Code(s), before.Code(s) << isLonger) << symbol;
      }
      for (std::uint8_t s : c.add) EXPECT_TRUE(after.Has(s)) << int(s);
    };
    if (c.extends) check(extended, false);
    if (c.lengthens) {
      EXPECT_EQ(longer.size(), c.add.size());
      check(split, true);
    }
  }
}

}  // namespace
}  // namespace glintmend
