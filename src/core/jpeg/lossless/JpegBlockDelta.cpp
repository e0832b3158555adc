#include "core/jpeg/lossless/JpegBlockDelta.h"

#include "core/jpeg/lossless/JpegBlockTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace glintmend {

namespace {

// Each component's sample from red, green and blue, less the level shift
// of 128 that the DCT works around.
struct TWeights {
  double r, g, b, offset;
};

TWeights ComponentWeights(J_COLOR_SPACE space, int component) {
  if (space == JCS_YCbCr) {
    static constexpr TWeights kYCbCr[3] = {{0.29900, 0.58700, 0.11400, -128},
                                          {-0.168735892, -0.331264108, 0.50000, 0},
                                          {0.50000, -0.418687589, -0.081312411, 0}};
    return kYCbCr[component];
  }
  if (space == JCS_RGB)
    return {component == 0 ? 1.0 : 0.0, component == 1 ? 1.0 : 0.0, component == 2 ? 1.0 : 0.0, -128};
  return {0.0, 0.0, 1.0, -128};  // grey: all three channels hold the grey
}

// The samples a block holds (less 128): its dequantised coefficients
// through the inverse DCT.
TBlock HeldSamples(const JCOEF* coefficients, const std::array<std::uint16_t, 64>& quant) {
  TBlock dequantised{};
  for (std::size_t k = 0; k < 64; ++k) dequantised[k] = double(coefficients[k]) * quant[k];
  return InverseDct(dequantised);
}

// Rounding each coefficient of the change on its own fits the whole block
// best, which leaves most of the rounding error in the few samples that
// changed. Moving coefficients by one step while that brings the block
// closer to the wanted change, with the untouched samples weighing half,
// pushes part of that error out of the repaired square into the rest of
// the block.
constexpr double kUntouchedWeight = 0.5;
constexpr int kRefinePasses = 8;

// Two doubles side by side, each rounding as a lone double does.
using TPair = double __attribute__((vector_size(16)));

// Each basis image's squared values, sample by sample (image k = v * 8 + u
// at sample i = y * 8 + x is basis[u][x] * basis[v][y]), held by sample
// and halved (halves[i][k]), and their sums.
struct TSquaredBasis {
  std::array<TBlock, 64> halves{};
  std::array<double, 64> sums{};
};

const TSquaredBasis& SquaredBasis() {
  static const TSquaredBasis basis = [] {
    const TDctBasis& b = DctBasis();
    TSquaredBasis p;
    for (std::size_t k = 0; k < 64; ++k)
      for (std::size_t i = 0; i < 64; ++i) {
        const double value = b[k % 8][i % 8] * b[k / 8][i / 8];
        p.halves[i][k] = (1 - kUntouchedWeight) * (value * value);
        p.sums[k] += value * value;
      }
    return p;
  }();
  return basis;
}

// The weighted squared error's growth for one step of each coefficient,
// before the steps' scale: it depends only on which samples are touched,
// and blocks under small spots share a few such sets. Remembered by set,
// the last one for each slot, the more slots the more blocks.
class TSquareSums {
 public:
  explicit TSquareSums(std::size_t blocks) {
    while (slotBits_ < kMaxSlotBits && (std::size_t(1) << slotBits_) * 16 < blocks) ++slotBits_;
    entries_.resize(std::size_t(1) << slotBits_);
  }

  const std::array<double, 64>& For(std::uint64_t touched) {
    TEntry& e = entries_[(touched * 0x9E3779B97F4A7C15ull) >> (64 - slotBits_)];
    if (!e.valid || e.touched != touched) {
      const TSquaredBasis& squared = SquaredBasis();
      for (std::size_t k = 0; k < 64; ++k) e.sums[k] = kUntouchedWeight * squared.sums[k];
      // Untouched samples weigh kUntouchedWeight, touched ones (few) that
      // and the rest; the terms add in ascending order of samples.
      for (std::size_t i = 0; i < 64; ++i) {
        if (!((touched >> i) & 1)) continue;
        for (std::size_t k = 0; k < 64; ++k) e.sums[k] += squared.halves[i][k];
      }
      e.touched = touched;
      e.valid = true;
    }
    return e.sums;
  }

 private:
  static constexpr int kMaxSlotBits = 11;
  struct TEntry {
    std::uint64_t touched = 0;
    bool valid = false;
    std::array<double, 64> sums;
  };
  int slotBits_ = 4;
  std::vector<TEntry> entries_;
};

// A component's quantisation steps (at least 1), and their squares.
struct TSteps {
  TBlock step, squared;
};

TSteps StepsOf(const TJpegComponent& comp) {
  TSteps steps;
  for (std::size_t k = 0; k < 64; ++k) {
    const int step = std::max<int>(comp.quant[k], 1);
    steps.step[k] = step;
    steps.squared[k] = double(step) * step;
  }
  return steps;
}

void Refine(const TBlock& wanted, std::uint64_t touched, const TSteps& steps, TSquareSums& squareSums,
            std::array<int, 64>& change) {
  // What the change gives, less what is wanted, sample by sample, and the
  // same weighted.
  TBlock coefficients, weights, weighted;
  for (std::size_t k = 0; k < 64; ++k) coefficients[k] = double(change[k]) * steps.step[k];
  TBlock error = InverseDct(coefficients);
  for (std::size_t i = 0; i < 64; ++i) {
    error[i] -= wanted[i];
    weights[i] = (touched >> i) & 1 ? 1.0 : kUntouchedWeight;
    weighted[i] = weights[i] * error[i];
  }
  // One step of coefficient k adds step * (basis image k) to the error:
  // the weighted squared error grows by linear + square for a step up, by
  // -linear + square for a step down. linear is 2 * step * (the weighted
  // error's DCT at k), taken again after every move.
  const std::array<double, 64>& sums = squareSums.For(touched);
  std::array<double, 64> square;
  for (std::size_t k = 0; k < 64; ++k) square[k] = sums[k] * steps.squared[k];
  TBlock projections = ForwardDct(weighted);
  // The first coefficient from k on whose step, up or down, lowers the
  // error (64 for none), looked at two at a time.
  const auto nextMove = [&steps, &square, &projections](std::size_t from) {
    for (std::size_t k = from & ~std::size_t(1); k < 64; k += 2) {
      TPair step, projection, grows;
      std::memcpy(&step, &steps.step[k], sizeof step);
      std::memcpy(&projection, &projections[k], sizeof projection);
      std::memcpy(&grows, &square[k], sizeof grows);
      const TPair linear = 2 * step * projection;
      const auto helps = (linear + grows < 0) | (-linear + grows < 0);
      if (helps[0] && k >= from) return k;
      if (helps[1]) return k + 1;
    }
    return std::size_t(64);
  };
  const TDctBasis& b = DctBasis();
  for (int pass = 0; pass < kRefinePasses; ++pass) {
    bool moved = false;
    for (std::size_t from = 0, k; (k = nextMove(from)) < 64; from = k + 1) {
      const double step = steps.step[k];
      const double linear = 2 * step * projections[k];
      const int sign = linear + square[k] < 0 ? 1 : -1;
      change[k] += sign;
      // sign * step * basis[u][x] * basis[v][y], rounded in that order,
      // two samples at a time.
      const double scale = sign * step;
      TPair row[4];
      for (std::size_t p = 0; p < 4; ++p) row[p] = TPair{b[k % 8][2 * p], b[k % 8][2 * p + 1]} * scale;
      for (std::size_t y = 0; y < 8; ++y) {
        const double by = b[k / 8][y];
        for (std::size_t p = 0; p < 4; ++p) {
          const std::size_t i = y * 8 + 2 * p;
          TPair e, w;
          std::memcpy(&e, &error[i], sizeof e);
          std::memcpy(&w, &weights[i], sizeof w);
          e += row[p] * by;
          const TPair product = w * e;
          std::memcpy(&error[i], &e, sizeof e);
          std::memcpy(&weighted[i], &product, sizeof product);
        }
      }
      projections = ForwardDct(weighted);
      moved = true;
    }
    if (!moved) break;
  }
}

// std::lround without the library call, for values well within int: the
// truncated value is exact, and so is what it leaves.
int RoundedHalfAway(double value) {
  const int truncated = int(value);
  const double rest = value - truncated;
  return truncated + (rest >= 0.5) - (rest <= -0.5);
}

// The largest sampling factor, and so pixels per sample, JPEG allows.
constexpr int kMaxSampling = 4;

// Baseline Huffman coding carries DC values whose differences fit in 11
// bits and AC values of up to 10 bits.
JCOEF Limited(int value, int k) {
  return JCOEF(k == 0 ? std::clamp(value, -1024, 1023) : std::clamp(value, -1023, 1023));
}

}  // namespace

std::vector<TChangedBlock> CoveredBlocks(const TJpegFrame& frame, std::span<const TSpotRect> squares) {
  // Each block as one number that sorts in the order wanted: iMCU row,
  // iMCU column, component, row and column within the iMCU.
  std::vector<std::uint64_t> keys;
  for (const TSpotRect& s : squares) {
    if (s.Empty()) continue;
    for (std::size_t c = 0; c < frame.components.size(); ++c) {
      const TJpegComponent& comp = frame.components[c];
      const int bw = 8 * comp.pixelsPerColumn, bh = 8 * comp.pixelsPerRow;
      for (int row = s.top / bh; row <= (s.bottom - 1) / bh; ++row)
        for (int column = s.left / bw; column <= (s.right - 1) / bw; ++column)
          keys.push_back(std::uint64_t(row / comp.v) << 40 | std::uint64_t(column / comp.h) << 16 |
                         std::uint64_t(c) << 8 | std::uint64_t(row % comp.v) << 4 | std::uint64_t(column % comp.h));
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<TChangedBlock> blocks;
  blocks.reserve(keys.size());
  for (const std::uint64_t key : keys) {
    const int c = int(key >> 8 & 0xFF);
    const TJpegComponent& comp = frame.components[std::size_t(c)];
    blocks.push_back(
        {c, int(key >> 40) * comp.v + int(key >> 4 & 0xF), int(key >> 16 & 0xFFFFFF) * comp.h + int(key & 0xF)});
  }
  return blocks;
}

std::vector<TChangedBlock> AddRepairDifference(const TJpegFrame& frame, std::span<const TSpotRect> squares,
                                               const TSquarePixels& before, const TBitmap& after,
                                               TCoefficientWindow& window) {
  return AddRepairDifference(frame, squares, before, after, window.area, [&window](int c, int row, int column) {
    TBlockGrid& grid = window.components[std::size_t(c)];
    return grid.Contains(row, column) ? grid.Block(row, column) : nullptr;
  });
}

std::vector<TChangedBlock> AddRepairDifference(const TJpegFrame& frame, std::span<const TSpotRect> squares,
                                               const TSquarePixels& before, const TBitmap& after,
                                               const TIMcuRect& area, const TBlockLookup& lookup) {
  const int x0 = area.column * frame.IMcuWidth(), y0 = area.row * frame.IMcuHeight();
  const std::vector<TChangedBlock> blocks = CoveredBlocks(frame, squares);
  std::vector<JCOEF*> where(blocks.size());
  for (std::size_t n = 0; n < blocks.size(); ++n)
    where[n] = lookup(blocks[n].component, blocks[n].row, blocks[n].column);
  // The blocks lie far apart in a large window: what the one after next
  // reads is fetched while this one is worked out.
  const auto prefetch = [&](std::size_t n) {
    const TChangedBlock& block = blocks[n];
    const TJpegComponent& comp = frame.components[std::size_t(block.component)];
    if (!where[n]) return;
    const char* coefficients = reinterpret_cast<const char*>(where[n]);
    __builtin_prefetch(coefficients);
    __builtin_prefetch(coefficients + 64 * sizeof(JCOEF) - 1);
    const int left = std::min(block.column * 8 * comp.pixelsPerColumn, frame.width - 1) - x0;
    const int right = std::min((block.column + 1) * 8 * comp.pixelsPerColumn, frame.width) - x0;
    const int top = block.row * 8 * comp.pixelsPerRow;
    const int bottom = std::min(top + 8 * comp.pixelsPerRow, frame.height);
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row = after.ScanLine(y - y0);
      __builtin_prefetch(row + 3 * left);
      __builtin_prefetch(row + 3 * right - 1);
    }
  };
  std::vector<TChangedBlock> changed;
  TSquareSums squareSums(blocks.size());
  std::vector<TSteps> componentSteps;
  for (const TJpegComponent& comp : frame.components) componentSteps.push_back(StepsOf(comp));
  for (std::size_t n = 0; n < std::min<std::size_t>(blocks.size(), 2); ++n) prefetch(n);
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    const TChangedBlock& block = blocks[n];
    if (n + 2 < blocks.size()) prefetch(n + 2);
    const TJpegComponent& comp = frame.components[std::size_t(block.component)];
    JCOEF* coefficients = where[n];
    if (!coefficients) continue;  // cannot happen: the window holds the squares
    const TWeights w = ComponentWeights(frame.colorSpace, block.component);
    const int px = comp.pixelsPerColumn, py = comp.pixelsPerRow;

    // The change of each sample. A sample whose pixels all lie in the
    // squares becomes the mean of its repaired pixels: its change is taken
    // from the value the block held, not from the decoded pixels, which
    // rounding and upsampling have moved. A sample with only some of its
    // pixels repaired moves by their mean change. Samples past the
    // picture's edge change as the last one within, since the encoder
    // filled them with copies of it.
    const TBlock held = HeldSamples(coefficients, comp.quant);
    const int lastColumn = (frame.width + px - 1) / px - 1, lastRow = (frame.height + py - 1) / py - 1;
    TBlock delta{};
    std::uint64_t touched = 0;
    bool any = false;
    // The block's pixels, one row of bits each, and where each row's
    // first covered pixel keeps its old colour: the rest of a row's
    // covered pixels follow it there. Every sample's pixels lie among
    // them, those past the picture's edge too.
    const int blockLeft = block.column * 8 * px, blockTop = block.row * 8 * py;
    const int areaWide = std::min(8 * px, frame.width - blockLeft);
    const int areaHigh = std::min(8 * py, frame.height - blockTop);
    std::array<std::uint32_t, 8 * kMaxSampling> rowBits{};
    std::array<const std::uint8_t*, 8 * kMaxSampling> oldRow{};
    for (int r = 0; r < areaHigh; ++r) {
      rowBits[std::size_t(r)] = before.Row(blockLeft, blockTop + r, areaWide);
      if (rowBits[std::size_t(r)])
        oldRow[std::size_t(r)] = before.Old(blockLeft + __builtin_ctz(rowBits[std::size_t(r)]), blockTop + r);
    }
    for (int j = 0; j < 8; ++j) {
      const int top = std::min(block.row * 8 + j, lastRow) * py;
      const int bottom = std::min(top + py, frame.height);
      std::uint32_t rowsBits = 0;
      for (int y = top; y < bottom; ++y) rowsBits |= rowBits[std::size_t(y - blockTop)];
      if (!rowsBits) continue;
      for (int i = 0; i < 8; ++i) {
        const int left = std::min(block.column * 8 + i, lastColumn) * px;
        const int right = std::min(left + px, frame.width);
        // Only pixels in the squares change: a sample with none there keeps
        // its value, and its pixels need not be read.
        const int wide = right - left, offset = left - blockLeft;
        const std::uint32_t full = (std::uint32_t(1) << wide) - 1;
        bool all = true, some = false;
        for (int y = top; y < bottom; ++y) {
          const std::uint32_t bits = (rowBits[std::size_t(y - blockTop)] >> offset) & full;
          all = all && bits == full;
          some = some || bits != 0;
        }
        if (!some) continue;
        // A pixel outside the squares adds an exact zero to the change;
        // the sum of the repaired values counts only when all are in.
        double change = 0, repaired = 0;
        for (int y = top; y < bottom; ++y) {
          const std::uint32_t line = rowBits[std::size_t(y - blockTop)];
          const std::uint8_t* a = after.ScanLine(y - y0) + 3 * (left - x0);
          for (int x = offset; x < offset + wide; ++x, a += 3) {
            const double value = w.b * a[0] + w.g * a[1] + w.r * a[2];
            if ((line >> x) & 1) {
              const std::uint8_t* b =
                  oldRow[std::size_t(y - blockTop)] + 3 * __builtin_popcount(line & ((std::uint32_t(1) << x) - 1));
              change += value - (w.b * b[0] + w.g * b[1] + w.r * b[2]);
              any = any || a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            }
            repaired += value;
          }
        }
        const double count = double(wide * (bottom - top));
        touched |= std::uint64_t(1) << (j * 8 + i);
        delta[std::size_t(j * 8 + i)] =
            all ? std::round(repaired / count) + w.offset - held[std::size_t(j * 8 + i)] : change / count;
      }
    }
    if (!any) continue;

    const TBlock dct = ForwardDct(delta);
    const TSteps& steps = componentSteps[std::size_t(block.component)];
    std::array<int, 64> change;
    for (std::size_t k = 0; k < 64; k += 2) {
      TPair d, step;
      std::memcpy(&d, &dct[k], sizeof d);
      std::memcpy(&step, &steps.step[k], sizeof step);
      const TPair quotient = d / step;
      change[k] = RoundedHalfAway(quotient[0]);
      change[k + 1] = RoundedHalfAway(quotient[1]);
    }
    Refine(delta, touched, steps, squareSums, change);
    bool blockChanged = false;
    for (int k = 0; k < 64; ++k) {
      const int q = change[std::size_t(k)];
      if (q == 0) continue;
      const JCOEF updated = Limited(coefficients[k] + q, k);
      blockChanged = blockChanged || updated != coefficients[k];
      coefficients[k] = updated;
    }
    if (blockChanged) changed.push_back(block);
  }
  return changed;
}

}  // namespace glintmend
