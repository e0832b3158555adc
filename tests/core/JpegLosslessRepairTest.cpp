// The lossless repair: only the blocks under the repaired squares change,
// the file keeps its segments, frame, coding, restart markers and trailing
// bytes, the two ways through the code agree, damaged files are refused,
// and the repaired squares come out as well as a full re-encoding with the
// file's own tables would make them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "JpegLosslessTools.h"
#include "core/base/Errors.h"
#include "core/repair/SpotRepair.h"
#include "core/jpeg/lossless/JpegHuffmanCode.h"
#include "core/jpeg/lossless/JpegHuffmanScan.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"
#include "core/jpeg/JpegStructure.h"

namespace glintmend {
namespace {

using namespace losslesstest;
using jpegtest::ReadBytes;
using jpegtest::TestData;

TBytes Repaired(const TBytes& file, std::span<const TSpot> spots, bool fastPath, TLosslessReport* report = nullptr) {
  TLosslessOptions options;
  options.fastPath = fastPath;
  return RepairJpegLosslessly(file, spots, report, options);
}

TSpotRect SquareOf(const TSpot& s, int width, int height) {
  const int h = s.W / 2;
  return {std::max(s.X - h, 0), std::max(s.Y - h, 0), std::min(s.X + h + 1, width), std::min(s.Y + h + 1, height)};
}

// The pixel rectangle of a block of a component.
TSpotRect BlockPixels(const TCoefficients& f, const TComponentCoefficients& c, int row, int column) {
  const int w = 8 * f.maxH / c.h, h = 8 * f.maxV / c.v;
  return {column * w, row * h, (column + 1) * w, (row + 1) * h};
}

bool Meet(const TSpotRect& a, const TSpotRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The bytes of every APPn and COM segment, in file order.
std::vector<TBytes> Segments(const TBytes& file) {
  std::vector<TBytes> result;
  for (const TJpegSegment& s : ReadJpegStructure(file).segments)
    if (IsAppMarker(s.marker) || s.marker == kMarkerCom)
      result.emplace_back(file.begin() + std::ptrdiff_t(s.offset), file.begin() + std::ptrdiff_t(s.offset + s.size));
  return result;
}

// Each scan's header bytes after the length (components, Ss, Se, Ah/Al).
std::vector<TBytes> ScanHeaders(const TBytes& file) {
  std::vector<TBytes> result;
  const TJpegStructure s = ReadJpegStructure(file);
  for (const TJpegScan& scan : s.scans) {
    const TJpegSegment& sos = s.segments[scan.header];
    result.emplace_back(file.begin() + std::ptrdiff_t(sos.offset + 4), file.begin() + std::ptrdiff_t(sos.offset + sos.size));
  }
  return result;
}

std::size_t RestartMarkers(const TBytes& file) {
  std::size_t count = 0;
  for (const TJpegScan& scan : ReadJpegStructure(file).scans) count += scan.intervals.size() - 1;
  return count;
}

bool SameFrame(const TCoefficients& a, const TCoefficients& b) {
  if (a.width != b.width || a.height != b.height || a.progressive != b.progressive ||
      a.arithmetic != b.arithmetic || a.restartInterval != b.restartInterval || a.space != b.space ||
      a.components.size() != b.components.size())
    return false;
  for (std::size_t c = 0; c < a.components.size(); ++c) {
    const auto &x = a.components[c], &y = b.components[c];
    if (x.id != y.id || x.h != y.h || x.v != y.v || x.quant != y.quant) return false;
  }
  return true;
}

struct TSweepCase {
  const char* name;
  // The spots for a picture of this size.
  std::vector<TSpot> (*spots)(int width, int height);
};

const TSweepCase kSweep[] = {
    {"middle", [](int w, int h) { return std::vector<TSpot>{{std::int16_t(w / 2), std::int16_t(h / 2), 9}}; }},
    {"top left corner", [](int, int) { return std::vector<TSpot>{{1, 1, 10}}; }},
    {"bottom right corner",
     [](int w, int h) { return std::vector<TSpot>{{std::int16_t(w - 2), std::int16_t(h - 1), 7}}; }},
    {"three spots, two overlapping",
     [](int w, int h) {
       return std::vector<TSpot>{{std::int16_t(w / 3), std::int16_t(h / 3), 11},
                                 {std::int16_t(w / 3 + 4), std::int16_t(h / 3 + 2), 5},
                                 {std::int16_t(w - 20), std::int16_t(h - 15), 3}};
     }},
};

TEST(JpegLosslessRepair, CorpusSweep) {
  int fastFiles = 0;
  for (const std::string& name : CorpusFiles()) {
    TSquaredError ours, full;
    const TBytes source = ReadBytes(TestData(name));
    const TCoefficients before = ReadCoefficients(source);
    const TBitmap decoded = DecodePlain(source);
    for (const TSweepCase& sweep : kSweep) {
      SCOPED_TRACE(name + ", " + sweep.name);
      const std::vector<TSpot> spots = sweep.spots(before.width, before.height);
      TLosslessReport fastReport, slowReport;
      const TBytes fast = Repaired(source, spots, true, &fastReport);
      const TBytes slow = Repaired(source, spots, false, &slowReport);
      EXPECT_FALSE(slowReport.fastPath);
      fastFiles += fastReport.fastPath;
      EXPECT_GT(slowReport.changedBlocks, 0u);
      EXPECT_EQ(fastReport.changedBlocks, slowReport.changedBlocks);

      const TCoefficients after = ReadCoefficients(slow);
      ASSERT_TRUE(SameFrame(before, after));
      const TCoefficients afterFast = ReadCoefficients(fast);
      ASSERT_TRUE(SameFrame(before, afterFast));
      EXPECT_EQ(Segments(slow), Segments(source));
      EXPECT_EQ(ScanHeaders(slow).size(), ScanHeaders(source).size());

      std::vector<TSpotRect> squares;
      for (const TSpot& s : spots) squares.push_back(SquareOf(s, before.width, before.height));
      // Both ways give the same coefficients; outside the covered blocks
      // they are the source's.
      std::set<std::tuple<std::size_t, int, int>> covered;
      for (std::size_t c = 0; c < before.components.size(); ++c) {
        const TComponentCoefficients& comp = before.components[c];
        int differentWays = 0, changedOutside = 0;
        for (int r = 0; r < comp.heightInBlocks; ++r)
          for (int k = 0; k < comp.widthInBlocks; ++k) {
            const JCOEF* a = after.components[c].Block(r, k);
            differentWays += !std::equal(a, a + 64, afterFast.components[c].Block(r, k));
            bool isCovered = false;
            for (const TSpotRect& s : squares) isCovered = isCovered || Meet(BlockPixels(before, comp, r, k), s);
            if (isCovered) covered.insert({c, r, k});
            else changedOutside += !std::equal(a, a + 64, comp.Block(r, k));
          }
        EXPECT_EQ(differentWays, 0) << "component " << c;
        EXPECT_EQ(changedOutside, 0) << "component " << c;
      }

      // Pixels change only within the covered blocks grown by one pixel.
      const TBitmap repairedDecoded = DecodePlain(slow);
      int changedPixelsOutside = 0;
      for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
          if (repairedDecoded.GetPixel(x, y) == decoded.GetPixel(x, y)) continue;
          bool near = false;
          for (const auto& [c, r, k] : covered) {
            const TSpotRect b = BlockPixels(before, before.components[c], r, k);
            near = near || (x >= b.left - 1 && x <= b.right && y >= b.top - 1 && y <= b.bottom);
          }
          changedPixelsOutside += !near;
        }
      EXPECT_EQ(changedPixelsOutside, 0);

      // Inside the squares, as close to the exact repair as a full
      // re-encoding with the file's own tables.
      TBitmap exact = decoded;
      RepairSpots(exact, spots);
      const TBitmap reencoded = DecodePlain(EncodeWithTablesOf(exact, before));
      for (const TSpotRect& s : squares) {
        ours.Add(exact, repairedDecoded, s);
        full.Add(exact, reencoded, s);
      }
    }
    // Pooled over the file's squares: one 3 x 3 square holds too few
    // samples for a fair figure.
    EXPECT_GE(ours.Psnr(), full.Psnr() - 1.0) << name;
  }
  EXPECT_GT(fastFiles, 0);
}

TEST(JpegLosslessRepair, SpotsOutsideThePictureLeaveTheFileAsItIs) {
  const TBytes source = ReadBytes(TestData("libjpeg-turbo/testorig.jpg"));
  const std::vector<TSpot> spots{{-20, 10, 9}, {10, 3000, 9}, {10, 10, -4}};
  for (bool fast : {true, false}) {
    TLosslessReport report;
    EXPECT_EQ(Repaired(source, spots, fast, &report), source);
    EXPECT_EQ(report.changedBlocks, 0u);
  }
}

// ---- Many spots -------------------------------------------------------------

// Spots over the whole picture, of many sizes, overlapping each other and
// the picture's edges, in a fixed pseudo-random order.
std::vector<TSpot> ScatteredSpots(int width, int height, int count) {
  std::vector<TSpot> spots;
  std::uint32_t state = 24;
  const auto next = [&state](int range) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 8) % std::uint32_t(range));
  };
  for (int i = 0; i < count; ++i)
    spots.push_back({std::int16_t(next(width + 8) - 4), std::int16_t(next(height + 8) - 4),
                     std::int16_t(3 + next(14))});
  return spots;
}

// So many spots that their windows merge into one over the whole picture:
// the fast way decodes the file itself and changes the scan's own blocks,
// the coefficient rewrite decodes a window made of its coefficients, and
// both give the same coefficients.
TEST(JpegLosslessRepair, SpotsOverTheWholePictureGiveTheRewritesCoefficients) {
  int fastFiles = 0;
  for (const std::string& name : CorpusFiles()) {
    SCOPED_TRACE(name);
    const TBytes source = ReadBytes(TestData(name));
    const TCoefficients before = ReadCoefficients(source);
    const std::vector<TSpot> spots =
        ScatteredSpots(before.width, before.height, std::max(before.width * before.height / 150, 50));
    TLosslessReport fastReport, slowReport;
    const TCoefficients fast = ReadCoefficients(Repaired(source, spots, true, &fastReport));
    const TCoefficients slow = ReadCoefficients(Repaired(source, spots, false, &slowReport));
    fastFiles += fastReport.fastPath;
    EXPECT_GT(slowReport.changedBlocks, 0u);
    EXPECT_EQ(fastReport.changedBlocks, slowReport.changedBlocks);
    ASSERT_TRUE(SameFrame(fast, slow));
    for (std::size_t c = 0; c < fast.components.size(); ++c) {
      const TComponentCoefficients& comp = fast.components[c];
      int different = 0;
      for (int r = 0; r < comp.heightInBlocks; ++r)
        for (int k = 0; k < comp.widthInBlocks; ++k) {
          const JCOEF* a = comp.Block(r, k);
          different += !std::equal(a, a + 64, slow.components[c].Block(r, k));
        }
      EXPECT_EQ(different, 0) << "component " << c;
    }
  }
  EXPECT_GT(fastFiles, 0);
}

// ---- What the file keeps --------------------------------------------------

struct TFixtureCoding {
  const char* name;
  bool progressive, arithmetic;
  unsigned restartInterval;
  bool scanPerComponent = false;  // sequential, one scan for each component
};

// One sequential scan for each of the three components.
const jpeg_scan_info kScanPerComponent[3] = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};

// testorig.ppm encoded without a JFIF segment, with the given coding.
TBytes EncodeFixture(const TFixtureCoding& coding) {
  jpegtest::TPnm pnm;
  if (!jpegtest::ParsePnm(ReadBytes(TestData("libjpeg-turbo/testorig.ppm")), pnm)) std::abort();
  const TBitmap raster = jpegtest::PpmToRaster(pnm);
  TJpegCompressor c;
  j_compress_ptr cinfo = &c.cinfo;
  TMallocBuffer out;
  TMallocBuffer* o = &out;
  cinfo->image_width = JDIMENSION(raster.Width());
  cinfo->image_height = JDIMENSION(raster.Height());
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_EXT_BGR;
  const TFixtureCoding* k = &coding;
  const TBitmap* r = &raster;
  c.Run([cinfo, o, k, r] {
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, 85, TRUE);
    cinfo->write_JFIF_header = FALSE;
    cinfo->restart_interval = k->restartInterval;
    cinfo->arith_code = k->arithmetic;
    if (k->progressive) jpeg_simple_progression(cinfo);
    if (k->scanPerComponent) {
      cinfo->scan_info = kScanPerComponent;
      cinfo->num_scans = 3;
    }
    jpeg_mem_dest(cinfo, &o->data, &o->size);
    jpeg_start_compress(cinfo, TRUE);
    for (int y = 0; y < r->Height(); ++y) {
      JSAMPROW row = const_cast<JSAMPROW>(r->ScanLine(y));
      jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
  });
  return TBytes(out.data, out.data + out.size);
}

TBytes Segment(std::uint8_t marker, const std::string& payload) {
  const std::string length{char((payload.size() + 2) >> 8), char(payload.size() + 2)};
  const std::string bytes = std::string{char(0xFF), char(marker)} + length + payload;
  return TBytes(bytes.begin(), bytes.end());
}

// The file with segments spread through its header, one between its first
// two scans, and bytes after EOI.
TBytes WithSegmentsAndTrailer(const TBytes& file, const TBytes& trailer) {
  const TJpegStructure s = ReadJpegStructure(file);
  std::vector<std::pair<std::size_t, TBytes>> inserts;
  TBytes head = Segment(0xE1, std::string("Exif\0\0MM\0*", 10) + "camera");
  for (const TBytes& more : {Segment(0xFE, "first comment"), Segment(0xE2, std::string("ICC_PROFILE\0\1\1", 14) + "icc"),
                             Segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\1", 12))})
    head.insert(head.end(), more.begin(), more.end());
  inserts.push_back({2, head});
  for (const TJpegSegment& seg : s.segments)
    if (seg.marker == 0xC0 || seg.marker == 0xC2 || seg.marker == 0xC9 || seg.marker == 0xCA)
      inserts.push_back({seg.offset, Segment(0xFE, "before the frame")});
  if (s.scans.size() > 1) inserts.push_back({s.segments[s.scans[1].header].offset, Segment(0xED, "between scans")});
  TBytes result;
  std::size_t from = 0;
  for (const auto& [at, bytes] : inserts) {
    result.insert(result.end(), file.begin() + std::ptrdiff_t(from), file.begin() + std::ptrdiff_t(at));
    result.insert(result.end(), bytes.begin(), bytes.end());
    from = at;
  }
  result.insert(result.end(), file.begin() + std::ptrdiff_t(from), file.end());
  result.insert(result.end(), trailer.begin(), trailer.end());
  return result;
}

const TFixtureCoding kCodings[] = {
    {"baseline, restart every 3 MCUs", false, false, 3},
    {"baseline, restart every 100 MCUs", false, false, 100},
    {"progressive, restart every 5 MCUs", true, false, 5},
    {"arithmetic, restart every 4 MCUs", false, true, 4},
    {"progressive arithmetic", true, true, 0},
    {"sequential, a scan for each component", false, false, 0, true},
};

TEST(JpegLosslessRepair, KeepsSegmentsScansRestartMarkersAndTrailingBytes) {
  const TBytes trailer = {'t', 'r', 'a', 'i', 'l', 0xFF, 0xD9, 0x00, 0xFF};
  const std::vector<TSpot> spots{{60, 40, 9}, {150, 100, 15}};
  for (const TFixtureCoding& coding : kCodings) {
    const TBytes source = WithSegmentsAndTrailer(EncodeFixture(coding), trailer);
    const TCoefficients before = ReadCoefficients(source);
    for (bool fast : {true, false}) {
      SCOPED_TRACE(std::string(coding.name) + (fast ? "" : ", through libjpeg"));
      TLosslessReport report;
      const TBytes out = Repaired(source, spots, fast, &report);
      EXPECT_GT(report.changedBlocks, 0u);
      EXPECT_EQ(report.fastPath, fast && !coding.arithmetic && !coding.scanPerComponent);
      EXPECT_EQ(WarningsOf(out), 0);
      EXPECT_TRUE(SameFrame(before, ReadCoefficients(out)));
      EXPECT_EQ(Segments(out), Segments(source));
      EXPECT_EQ(ScanHeaders(out), ScanHeaders(source));
      EXPECT_EQ(RestartMarkers(out), RestartMarkers(source));
      ASSERT_GT(out.size(), trailer.size());
      EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), out.end() - std::ptrdiff_t(trailer.size())));
      EXPECT_EQ(ReadJpegStructure(out).end, out.size() - trailer.size());
      if (report.fastPath) {
        // Everything before the entropy-coded data is the source's, byte for byte.
        const std::size_t data = ReadJpegStructure(source).scans[0].intervals[0].begin;
        EXPECT_TRUE(std::equal(source.begin(), source.begin() + std::ptrdiff_t(data), out.begin()));
      }
    }
  }
}

// The entropy-coded data patched in place: wherever the spot is, the file
// decodes without a warning (no stray padding byte before a marker) to the
// coefficients libjpeg's rewrite gives.
TEST(JpegLosslessRepair, PatchedScansDecodeCleanlyWhereverTheSpotIs) {
  struct TFile {
    const char* name;
    TBytes bytes;
  };
  const TFile files[] = {
      {"4:2:0, no restart markers", ReadBytes(TestData("libjpeg-turbo/testorig.jpg"))},
      {"restart every 3 MCUs", EncodeFixture(kCodings[0])},
      {"restart every 100 MCUs", EncodeFixture(kCodings[1])},
      {"grey, 2x2 sampling, one block an MCU", ReadBytes(TestData("go/video-005.gray.q50.2x2.jpeg"))},
      {"4:1:0", ReadBytes(TestData("go/video-001.q50.410.jpeg"))},
  };
  for (const TFile& file : files) {
    const TCoefficients before = ReadCoefficients(file.bytes);
    std::vector<TSpot> positions;
    for (int y = 2; y < before.height; y += 23)
      for (int x = 3; x < before.width; x += 29) positions.push_back({std::int16_t(x), std::int16_t(y), 5});
    positions.push_back({std::int16_t(before.width - 1), std::int16_t(before.height - 1), 3});
    for (const TSpot& spot : positions) {
      SCOPED_TRACE(::testing::Message() << file.name << " at " << spot.X << "," << spot.Y);
      TLosslessReport report;
      const std::vector<TSpot> spots{spot};
      const TBytes patched = Repaired(file.bytes, spots, true, &report);
      ASSERT_TRUE(report.fastPath);
      EXPECT_EQ(WarningsOf(patched), 0);
      const TCoefficients a = ReadCoefficients(patched), b = ReadCoefficients(Repaired(file.bytes, spots, false));
      for (std::size_t c = 0; c < a.components.size(); ++c) EXPECT_EQ(a.components[c].blocks, b.components[c].blocks);
    }
  }
}

// The file with a fill byte 0xFF added before the first stuffed 0x00 of
// its scan (0xFF 0xFF 0x00), which libjpeg still reads as one data byte.
TBytes WithFillByte(const TBytes& file) {
  const TJpegInterval span = ReadJpegStructure(file).scans[0].intervals[0];
  for (std::size_t i = span.begin; i + 1 < span.end; ++i)
    if (file[i] == 0xFF && file[i + 1] == 0x00) {
      TBytes result = file;
      result.insert(result.begin() + std::ptrdiff_t(i), 0xFF);
      return result;
    }
  return {};
}

// libjpeg-turbo's fast decoder reads fill bytes before a stuffed zero
// otherwise than its careful one: the repair leaves such data to libjpeg,
// so both ways give libjpeg's coefficients.
TEST(JpegLosslessRepair, FillBytesBeforeAStuffedZeroReadAsLibjpegReadsThem) {
  const TBytes file = WithFillByte(ReadBytes(TestData("go/video-001.jpeg")));
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(WarningsOf(file), 0);  // clean data: nothing to refuse
  const TCoefficients before = ReadCoefficients(file);
  for (int y = 4; y < before.height; y += 24)
    for (int x = 6; x < before.width; x += 40) {
      SCOPED_TRACE(::testing::Message() << "spot at " << x << "," << y);
      const std::vector<TSpot> spots{{std::int16_t(x), std::int16_t(y), 5}};
      const TCoefficients a = ReadCoefficients(Repaired(file, spots, true));
      const TCoefficients b = ReadCoefficients(Repaired(file, spots, false));
      for (std::size_t c = 0; c < a.components.size(); ++c) EXPECT_EQ(a.components[c].blocks, b.components[c].blocks);
    }
}

// Progressive scans patched in place: every scan kind, with and without
// restart markers, wherever the spot is, decodes cleanly to the
// coefficients of libjpeg's rewrite. A scan whose table lacks a symbol the
// new coding needs gets tables of its own in a DHT before it, and the old
// ones again after it.
TEST(JpegLosslessRepair, ProgressiveScansPatchedInPlaceGiveTheRewritesCoefficients) {
  if (!jpegtest::HaveTool("jpegtran")) GTEST_SKIP() << "jpegtran is not installed";
  int patched = 0, rewritten = 0, tablesAdded = 0;
  auto tables = [](const TBytes& file) {
    const TJpegStructure s = ReadJpegStructure(file);
    return std::count_if(s.segments.begin(), s.segments.end(), [](const TJpegSegment& g) { return g.marker == 0xC4; });
  };
  for (const char* source : {"libjpeg-turbo/testorig.jpg", "go/video-001.jpeg"}) {
    for (const TProgressiveScript& script : kProgressiveScripts) {
      const jpegtest::TToolOutput file = Jpegtran(TestData(source), script);
      ASSERT_TRUE(file.ok);
      const TCoefficients before = ReadCoefficients(file.bytes);
      for (int y = 2; y < before.height; y += 31)
        for (int x = 3; x < before.width; x += 37) {
          SCOPED_TRACE(::testing::Message() << source << ", " << script.name << ", spot at " << x << "," << y);
          // Every other place alone: the scans are then read only so far,
          // their tails copied shifted.
          std::vector<TSpot> spots{{std::int16_t(x), std::int16_t(y), 7}};
          if ((x / 37 + y / 31) % 2) spots.push_back({std::int16_t(before.width - 1), std::int16_t(before.height - 1), 3});
          TLosslessReport report;
          const TBytes fast = Repaired(file.bytes, spots, true, &report);
          (report.fastPath ? patched : rewritten) += 1;
          tablesAdded += tables(fast) > tables(file.bytes);
          EXPECT_EQ(WarningsOf(fast), 0);
          EXPECT_EQ(Segments(fast), Segments(file.bytes));
          EXPECT_EQ(ScanHeaders(fast), ScanHeaders(file.bytes));
          const TCoefficients a = ReadCoefficients(fast), b = ReadCoefficients(Repaired(file.bytes, spots, false));
          for (std::size_t c = 0; c < a.components.size(); ++c) EXPECT_EQ(a.components[c].blocks, b.components[c].blocks);
        }
    }
  }
  EXPECT_EQ(rewritten, 0);
  EXPECT_GT(tablesAdded, 0);
  std::printf("progressive: %d repairs patched in place (%d with tables of their own), %d rewritten\n", patched,
              tablesAdded, rewritten);
}

// The scans of `first` before scan `k`, then those of `second` from scan k
// on (each scan with the tables and restart interval before it): one
// picture progressive twice over, its restart interval changing between
// scans.
TBytes ScansSpliced(const TBytes& first, const TBytes& second, std::size_t k) {
  const TJpegStructure a = ReadJpegStructure(first), b = ReadJpegStructure(second);
  const std::size_t from = b.scans[k - 1].intervals.back().end;
  TBytes result(first.begin(), first.begin() + std::ptrdiff_t(a.scans[k - 1].intervals.back().end));
  for (const TJpegSegment& segment : b.segments)  // the restart interval in force at scan k
    if (segment.marker == 0xDD && segment.offset < from) {
      result.resize(a.scans[k - 1].intervals.back().end);
      result.insert(result.end(), second.begin() + std::ptrdiff_t(segment.offset),
                    second.begin() + std::ptrdiff_t(segment.offset + segment.size));
    }
  result.insert(result.end(), second.begin() + std::ptrdiff_t(from), second.end());
  return result;
}

// A component whose AC scans have no restart markers at first and have
// them later: its refinements with markers are read whole and need the
// scans before them read whole too.
TEST(JpegLosslessRepair, ProgressiveScansChangingTheirRestartIntervalGiveTheRewritesCoefficients) {
  if (!jpegtest::HaveTool("jpegtran")) GTEST_SKIP() << "jpegtran is not installed";
  const jpegtest::TToolOutput plain = Jpegtran(TestData("libjpeg-turbo/testorig.jpg"), kProgressiveScripts[0]);
  const jpegtest::TToolOutput restart = Jpegtran(TestData("libjpeg-turbo/testorig.jpg"), kProgressiveScripts[1]);
  ASSERT_TRUE(plain.ok && restart.ok);
  for (std::size_t k : {std::size_t(2), std::size_t(6)}) {
    const TBytes file = ScansSpliced(plain.bytes, restart.bytes, k);
    ASSERT_EQ(WarningsOf(file), 0);
    const TCoefficients before = ReadCoefficients(file);
    ASSERT_EQ(before.components[0].blocks, ReadCoefficients(plain.bytes).components[0].blocks);
    for (int x = 20; x < before.width; x += 50) {
      SCOPED_TRACE(::testing::Message() << "restart markers from scan " << k << ", spot at " << x << ",70");
      const std::vector<TSpot> spots{{std::int16_t(x), 70, 9}};
      TLosslessReport report;
      const TBytes fast = Repaired(file, spots, true, &report);
      EXPECT_TRUE(report.fastPath);
      EXPECT_EQ(WarningsOf(fast), 0);
      const TCoefficients a = ReadCoefficients(fast), b = ReadCoefficients(Repaired(file, spots, false));
      for (std::size_t c = 0; c < a.components.size(); ++c) EXPECT_EQ(a.components[c].blocks, b.components[c].blocks);
    }
  }
}

// ---- Tables lacking a symbol ----------------------------------------------

// A table holding the same symbols as `optimised` whose codes reach 16 bits
// and leave no room for more: counts halving from symbol to symbol make a
// chain longer than 16, which the length limit folds up.
JHUFF_TBL FullAtSixteenBits(const JHUFF_TBL& optimised) {
  int count = 0;
  for (int length = 1; length <= 16; ++length) count += optimised.bits[length];
  std::array<long, 257> counts{};
  for (int i = 0; i < count; ++i) counts[optimised.huffval[i]] = i < 28 ? 1L << (28 - i) : 1;
  return OptimalHuffmanTable(counts);
}

// The file's coefficients written again by libjpeg, baseline, a restart
// marker every `restart` MCUs, only the first `keep` in zigzag order kept
// (the fewer, the fewer symbols the tables hold), with tables optimised for
// them or, given `make`, tables made from those of the optimised file.
TBytes CoefficientsWrittenAgain(const TBytes& file, unsigned restart, int keep,
                                JHUFF_TBL (*make)(const JHUFF_TBL&) = nullptr) {
  std::array<std::optional<JHUFF_TBL>, 2 * NUM_HUFF_TBLS> tables;  // DC, then AC
  if (make) {
    const TBytes optimised = CoefficientsWrittenAgain(file, restart, keep);
    TJpegDecompressor t;
    testing::OpenJpeg(t, optimised);
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
      if (t.cinfo.dc_huff_tbl_ptrs[n]) tables[std::size_t(n)] = make(*t.cinfo.dc_huff_tbl_ptrs[n]);
      if (t.cinfo.ac_huff_tbl_ptrs[n]) tables[std::size_t(NUM_HUFF_TBLS + n)] = make(*t.cinfo.ac_huff_tbl_ptrs[n]);
    }
  }
  TJpegDecompressor d;
  j_decompress_ptr in = &d.cinfo;
  testing::OpenJpeg(d, file);
  jvirt_barray_ptr* arrays = nullptr;
  jvirt_barray_ptr** a = &arrays;
  d.Run([in, a, keep] {
    *a = jpeg_read_coefficients(in);
    for (int c = 0; c < in->num_components; ++c)
      for (JDIMENSION r = 0; r < in->comp_info[c].height_in_blocks; ++r) {
        JBLOCKARRAY row = (*in->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(in), (*a)[c], r, 1, TRUE);
        for (JDIMENSION b = 0; b < in->comp_info[c].width_in_blocks; ++b)
          for (int k = keep; k < 64; ++k) row[0][b][kZigzagToNatural[std::size_t(k)]] = 0;
      }
  });
  TJpegCompressor c;
  j_compress_ptr out = &c.cinfo;
  TMallocBuffer written;
  TMallocBuffer* w = &written;
  const auto* given = &tables;
  c.Run([in, out, w, given, arrays, restart, make] {
    jpeg_copy_critical_parameters(in, out);
    out->restart_interval = restart;
    out->optimize_coding = make ? FALSE : TRUE;
    for (std::size_t k = 0; k < given->size(); ++k) {
      if (!(*given)[k]) continue;
      JHUFF_TBL*& slot = k < NUM_HUFF_TBLS ? out->dc_huff_tbl_ptrs[k] : out->ac_huff_tbl_ptrs[k - NUM_HUFF_TBLS];
      if (!slot) slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(out));
      *slot = *(*given)[k];
      slot->sent_table = FALSE;
    }
    jpeg_mem_dest(out, &w->data, &w->size);
    jpeg_write_coefficients(out, arrays);
    jpeg_finish_compress(out);
  });
  return TBytes(written.data, written.data + written.size);
}

std::ptrdiff_t DhtSegments(const TBytes& file) {
  const TJpegStructure s = ReadJpegStructure(file);
  return std::count_if(s.segments.begin(), s.segments.end(), [](const TJpegSegment& g) { return g.marker == 0xC4; });
}

// A baseline scan whose table lacks a symbol a changed block needs gets
// tables of its own in a DHT just before its SOS: the file's tables with
// the symbols added where their codes leave room (the data kept but for
// the changed MCUs), else tables made for the scan, the whole scan coded
// again with them. Wherever the spot is, the file decodes cleanly to the
// coefficients of libjpeg's rewrite, every byte before the SOS and after
// the scan kept.
TEST(JpegLosslessRepair, BaselineScansLackingASymbolGetTablesOfTheirOwn) {
  const TBytes orig = ReadBytes(TestData("libjpeg-turbo/testorig.jpg"));
  const TBytes grey = ReadBytes(TestData("go/video-005.gray.jpeg"));
  const TBytes trailer = {'e', 'n', 'd', 0xFF, 0xD9};
  constexpr int kKeep = 10, kFew = 7;  // coefficients a block keeps: few symbols in the tables
  using enum TScanPatch;
  struct TFile {
    const char* name;
    TBytes bytes;
    std::set<TScanPatch> ways;  // each taken at least once, and no other but kCodesKept
    std::vector<std::int16_t> sizes = {3, 9};  // of the spots
  };
  const TFile files[] = {
      {"video-001.jpeg", ReadBytes(TestData("go/video-001.jpeg")), {kTablesExtended}},
      {"4:2:0, optimised tables", CoefficientsWrittenAgain(orig, 0, kKeep), {kTablesExtended}},
      {"4:2:0, tables full at 16 bits", CoefficientsWrittenAgain(orig, 0, kKeep, FullAtSixteenBits),
       {kCodesLengthened}},
      {"restart every 5 MCUs, tables full at 16 bits, segments and trailing bytes",
       WithSegmentsAndTrailer(CoefficientsWrittenAgain(orig, 5, kKeep, FullAtSixteenBits), trailer),
       {kCodesLengthened}},
      {"restart every 4 MCUs, fewer symbols, tables full at 16 bits",
       CoefficientsWrittenAgain(orig, 4, kFew, FullAtSixteenBits), {kCodesLengthened, kScanRecoded}, {9, 25}},
      {"grey, optimised tables", CoefficientsWrittenAgain(grey, 0, kKeep), {kTablesExtended}},
      {"grey, restart every 7 MCUs, tables full at 16 bits", CoefficientsWrittenAgain(grey, 7, kKeep, FullAtSixteenBits),
       {kCodesLengthened, kScanRecoded}},
  };
  for (const TFile& file : files) {
    const TJpegStructure structure = ReadJpegStructure(file.bytes);
    const std::size_t sos = structure.segments[structure.scans[0].header].offset;
    const std::size_t after = structure.scans[0].intervals.back().end;
    const TCoefficients before = ReadCoefficients(file.bytes);
    std::map<TScanPatch, int> ways;
    for (int y = 2; y < before.height; y += 19)
      for (int x = 3; x < before.width; x += 23)
        for (std::int16_t w : file.sizes) {
          SCOPED_TRACE(::testing::Message() << file.name << ", spot at " << x << "," << y << " W=" << w);
          const std::vector<TSpot> spots{{std::int16_t(x), std::int16_t(y), w}};
          TBytes fast;
          TScanPatch how;
          ASSERT_TRUE(PatchHuffmanScan(file.bytes, structure, spots, fast, nullptr, &how));
          ++ways[how];
          if (how == TScanPatch::kCodesKept) continue;
          EXPECT_EQ(WarningsOf(fast), 0);
          EXPECT_EQ(DhtSegments(fast), DhtSegments(file.bytes) + 1);
          EXPECT_TRUE(std::equal(file.bytes.begin(), file.bytes.begin() + std::ptrdiff_t(sos), fast.begin()));
          EXPECT_TRUE(std::equal(file.bytes.begin() + std::ptrdiff_t(after), file.bytes.end(),
                                 fast.end() - std::ptrdiff_t(file.bytes.size() - after)));
          EXPECT_EQ(Segments(fast), Segments(file.bytes));
          EXPECT_EQ(ScanHeaders(fast), ScanHeaders(file.bytes));
          EXPECT_EQ(RestartMarkers(fast), RestartMarkers(file.bytes));
          const TCoefficients a = ReadCoefficients(fast), b = ReadCoefficients(Repaired(file.bytes, spots, false));
          for (std::size_t c = 0; c < a.components.size(); ++c) EXPECT_EQ(a.components[c].blocks, b.components[c].blocks);
        }
    // Tables optimised by libjpeg leave room at their longest codes (unless
    // those reach 16 bits); full ones need rare codes lengthened, or the
    // scan coded again when too many symbols lack.
    for (const auto& [way, count] : ways)
      EXPECT_TRUE(way == kCodesKept || file.ways.contains(way)) << file.name << ": way " << int(way);
    for (TScanPatch way : file.ways) EXPECT_GT(ways[way], 0) << file.name << ": way " << int(way);
    std::printf("%s: %d repairs with the codes kept, %d with tables extended, %d with codes lengthened, %d with the "
                "scan coded again\n",
                file.name, ways[TScanPatch::kCodesKept], ways[TScanPatch::kTablesExtended],
                ways[TScanPatch::kCodesLengthened], ways[TScanPatch::kScanRecoded]);
  }
}

// ---- Refusals -------------------------------------------------------------

TBytes Cut(TBytes bytes, std::size_t size) {
  bytes.resize(std::min(size, bytes.size()));
  return bytes;
}

TBytes Joined(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first two restart markers of a file swapped (RST0 where RST1 belongs).
TBytes WithRestartMarkersSwapped(TBytes file) {
  const TJpegStructure s = ReadJpegStructure(file);
  const std::size_t first = s.scans[0].intervals[0].end, second = s.scans[0].intervals[1].end;
  std::swap(file[first + 1], file[second + 1]);
  return file;
}

// The file without its last scan (EOI kept).
TBytes WithoutLastScan(const TBytes& file) {
  const TJpegStructure s = ReadJpegStructure(file);
  const std::size_t from = s.segments[s.scans.back().header].offset, to = s.segments.back().offset;
  TBytes result(file.begin(), file.begin() + std::ptrdiff_t(from));
  result.insert(result.end(), file.begin() + std::ptrdiff_t(to), file.end());
  return result;
}

const std::string kRegress = std::string(GLINTMEND_TESTDATA) + "/regress/";

TEST(JpegLosslessRepair, RefusesWhatItWouldWriteWrong) {
  const TBytes orig = ReadBytes(TestData("libjpeg-turbo/testorig.jpg"));
  const TBytes progressive = ReadBytes(TestData("libjpeg-turbo/testimgp.jpg"));
  struct TCase {
    const char* name;
    TBytes file;
    std::string message;  // empty: libjpeg's error (EJPEG)
  };
  const TCase cases[] = {
      {"cut short", Cut(orig, 3000), ELosslessRefusal::CutShort().what()},
      {"without EOI", Cut(orig, orig.size() - 2), ELosslessRefusal::CutShort().what()},
      {"cut short with EOI after it", Joined(Cut(orig, 3000), {0xFF, 0xD9}), ELosslessRefusal::Damaged().what()},
      {"progressive cut short", Cut(progressive, 3000), ELosslessRefusal::CutShort().what()},
      {"progressive lacking scans", ReadBytes(TestData("go/video-001.progressive.truncated.jpeg")),
       ELosslessRefusal::MissingScans().what()},
      {"progressive without its last scan", WithoutLastScan(progressive), ELosslessRefusal::MissingScans().what()},
      {"sequential lacking a component's scan", WithoutLastScan(EncodeFixture(kCodings[5])),
       ELosslessRefusal::MissingScans().what()},
      {"restart markers out of order", WithRestartMarkersSwapped(EncodeFixture(kCodings[0])),
       ELosslessRefusal::Damaged().what()},
      {"CMYK", ReadBytes(TestData("go/video-001.cmyk.jpeg")), ELosslessRefusal::FourComponents().what()},
      {"not a JPEG", ReadBytes(TestData("libjpeg-turbo/testimg.bmp")), ELosslessRefusal::NotJpeg().what()},
      {"12-bit samples", ReadBytes(TestData("libjpeg-turbo/testorig12.jpg")), ""},
      {"AC tables without codes", ReadBytes(kRegress + "damaged-ac-huffman-table-without-codes.jpg"),
       ELosslessRefusal::Damaged().what()},
      {"92 fill bytes, data that do not decode", ReadBytes(kRegress + "fill-bytes-92ff-before-stuffed-zero.jpg"),
       ELosslessRefusal::Damaged().what()},
      {"2 fill bytes, data that do not decode", ReadBytes(kRegress + "fill-bytes-2ff-before-stuffed-zero.jpg"),
       ELosslessRefusal::Damaged().what()},
  };
  const std::vector<TSpot> spots{{113, 74, 9}};
  for (const TCase& c : cases) {
    for (bool fast : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (fast ? "" : ", through libjpeg"));
      try {
        Repaired(c.file, spots, fast);
        ADD_FAILURE() << "written";
      } catch (const ELosslessRefusal& e) {
        EXPECT_EQ(e.what(), c.message);
      } catch (const EJPEG&) {
        EXPECT_EQ(c.message, "");
      }
    }
  }
}

}  // namespace
}  // namespace glintmend
