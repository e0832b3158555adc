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
  int files = 0, sameBytes = 0, noted = 0;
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
    // Every code longer than the fast tables read is noted, skipping or not.
    TMcuCoder::TWatched watched(tables.dc.size());
    for (std::size_t i = 0; i < watched.size(); ++i)
      for (int symbol = 0; symbol < 256; ++symbol) {
        watched[i][0][std::size_t(symbol)] = tables.dc[i]->Size(std::uint8_t(symbol)) > THuffmanCode::kFastBits;
        watched[i][1][std::size_t(symbol)] = tables.ac[i]->Size(std::uint8_t(symbol)) > THuffmanCode::kFastBits;
      }
    std::vector<TMcuCoder::TFoundCode> decoded, skipped, ran;
    TBitReader decoding(data, 0), skipping(data, 0), running(data, 0);
    TMcuCoder::TPredictors a{}, b{}, r{};
    for (std::size_t m = 0; m < layout.Count(); ++m) {
      ASSERT_TRUE(coder.Decode(decoding, a, &coefficients[m * values], &watched, &decoded)) << "MCU " << m;
      ASSERT_TRUE(coder.Skip(skipping, b, 1, data.Bits(), &watched, &skipped)) << "MCU " << m;
      ASSERT_EQ(decoding.Position(), skipping.Position()) << "MCU " << m;
      ASSERT_EQ(a, b) << "MCU " << m;
      // Left with the bits that lie there, ready to be read on.
      ASSERT_EQ(skipping.Peek(), TBitReader(data, skipping.Position()).Peek()) << "MCU " << m;
    }
    EXPECT_LE(decoding.Position(), data.Bits());
    // All of them at once, and with a limit short of their end.
    ASSERT_TRUE(coder.Skip(running, r, layout.Count(), data.Bits(), &watched, &ran));
    EXPECT_EQ(running.Position(), decoding.Position());
    EXPECT_EQ(r, a);
    auto same = [](const TMcuCoder::TFoundCode& x, const TMcuCoder::TFoundCode& y) {
      return x.end == y.end && x.scanIndex == y.scanIndex && x.ac == y.ac && x.symbol == y.symbol;
    };
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), skipped.begin(), skipped.end(), same));
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), ran.begin(), ran.end(), same));
    noted += !decoded.empty();
    // Runs of every length skipped, each followed by an MCU decoded.
    TBitReader mixed(data, 0);
    TMcuCoder::TPredictors p{};
    std::vector<JCOEF> one(values);
    for (std::size_t m = 0, run = 0; m < layout.Count(); m += run + 1, ++run) {
      ASSERT_TRUE(coder.Skip(mixed, p, std::min(run, layout.Count() - m - 1), data.Bits()));
      ASSERT_TRUE(coder.Decode(mixed, p, one.data())) << "after a run of " << run;
      const std::size_t decoded = std::min(m + run, layout.Count() - 1);
      ASSERT_TRUE(std::equal(one.begin(), one.end(), coefficients.begin() + std::ptrdiff_t(decoded * values)))
          << "MCU " << decoded;
    }
    TBitReader cut(data, 0);
    TMcuCoder::TPredictors z{};
    EXPECT_FALSE(coder.Skip(cut, z, layout.Count(), decoding.Position() - 1));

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
  EXPECT_GT(noted, 0);
}

// Blocks at the edges of reading past them: coefficients up to the last
// position and no end of block, runs of sixteen zeros up to it, codes one
// bit short of the short ones and the longest, values of every size. Read
// past one by one or all at once, they end where decoding ends them.
TEST(JpegMcuCoding, SkipsBlocksThatFillEveryPosition) {
  std::array<long, 257> dcCounts{}, acCounts{};
  for (int size = 0; size <= TMcuCoder::kMaxDcBits; ++size) dcCounts[std::size_t(size)] = 1;
  // Skewed counts: codes from 2 to 16 bits.
  for (int run = 0; run < 16; ++run)
    for (int size = 1; size <= TMcuCoder::kMaxAcBits; ++size) acCounts[std::size_t(run << 4 | size)] = 1L << std::max(0, 18 - run - size);
  acCounts[0x00] = 1 << 20;
  acCounts[0xF0] = 1 << 10;
  THuffmanCode dc, ac;
  ASSERT_TRUE(dc.Assign(OptimalHuffmanTable(dcCounts)));
  ASSERT_TRUE(ac.Assign(OptimalHuffmanTable(acCounts)));
  std::vector<std::array<JCOEF, 64>> blocks;
  auto block = [&](auto&& fill) {
    std::array<JCOEF, 64> b{};
    fill(b);
    blocks.push_back(b);
  };
  block([](auto& b) { b.fill(1); });                                     // every position, no end of block
  block([](auto&) {});                                                   // only an end of block
  block([](auto& b) { b[kZigzagToNatural[63]] = -3; });                  // runs of sixteen to the last
  block([](auto& b) { b[kZigzagToNatural[48]] = 5; });                   // and an end of block after them
  block([](auto& b) { for (int k = 0; k < 64; ++k) b[std::size_t(k)] = JCOEF(k % 2 ? 1023 : -700); });
  block([](auto& b) { for (int k = 0; k < 64; k += 2) b[kZigzagToNatural[std::size_t(k)]] = JCOEF(k - 30); });
  block([](auto& b) { b[kZigzagToNatural[62]] = 1; b[kZigzagToNatural[63]] = 1; });
  TMcuLayout layout;
  layout.columns = int(blocks.size());
  layout.rows = 1;
  layout.slots.push_back({});
  const TMcuCoder coder(layout, {&dc}, {&ac});

  std::vector<std::uint8_t> coded;
  TBitWriter writer(coded);
  TMcuCoder::TPredictors p{};
  for (const auto& b : blocks) ASSERT_TRUE(coder.Encode(writer, p, b.data()));
  writer.PadWithOnes();
  const TEntropyData data(coded);
  TBitReader decoding(data, 0), skipping(data, 0), running(data, 0);
  TMcuCoder::TPredictors a{}, b{}, r{};
  std::array<JCOEF, 64> decoded{};
  for (std::size_t m = 0; m < blocks.size(); ++m) {
    ASSERT_TRUE(coder.Decode(decoding, a, decoded.data())) << "block " << m;
    EXPECT_EQ(decoded, blocks[m]) << "block " << m;
    ASSERT_TRUE(coder.Skip(skipping, b, 1, data.Bits())) << "block " << m;
    ASSERT_EQ(skipping.Position(), decoding.Position()) << "block " << m;
    ASSERT_EQ(b, a) << "block " << m;
  }
  ASSERT_TRUE(coder.Skip(running, r, blocks.size(), data.Bits()));
  EXPECT_EQ(running.Position(), decoding.Position());
  EXPECT_EQ((decoding.Position() + 7) / 8, data.Size());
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
