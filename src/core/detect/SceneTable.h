#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/pixels/Raster.h"

namespace glintmend {

// Pixels on a cell's side, and cells on a tile's side: a tile is 64 x 64.
inline constexpr int kCellSize = 8;
inline constexpr int kTileCells = 8;
inline constexpr int kTileSize = kCellSize * kTileCells;

// The mean brightness (the three channels averaged, 0 to 255) of each
// 8 x 8 cell of a 24-bit raster, taken from every other row; the cells at
// the right and bottom edges may be smaller.
struct TCellMeans {
  int columns = 0, rows = 0;
  std::vector<std::uint8_t> means;  // row by row
  std::uint8_t At(int column, int row) const {
    return means[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
  }
};
TCellMeans MeasureCells(const TBitmap& raster);

// The same measured as the raster's rows come, top down: Start with the
// raster at its size, then Take(rows) whenever the rows before `rows` are
// complete, up to its height.
class TCellMeter {
 public:
  void Start(const TBitmap& raster, TCellMeans& into);
  void Take(int rows);

 private:
  const TBitmap* raster_ = nullptr;
  TCellMeans* means_ = nullptr;
  int cellRow_ = 0;  // the next cell row to measure
  std::vector<std::uint16_t> columnSums_;
};

// The exposure time in whole stops, from 1/65536 s (0) to 32768 s (31)
// with the ends clamped, and one class for a photo without one, which
// counts as any exposure.
using TExposureClass = std::uint8_t;
inline constexpr TExposureClass kUnknownExposure = 255;
inline constexpr int kExposureClasses = 32;
TExposureClass ExposureClass(std::optional<double> seconds);
constexpr bool AtLeast(TExposureClass c, TExposureClass minimum) {
  return c == kUnknownExposure || c >= minimum;
}

// The calm levels of the 3 x 3 tiles around a tile, row by row, as shares
// of their mean (counted from a floor); -1 outside the image.
using TContext = std::array<float, 9>;

// One scene as the photos showed it in one tile: its cells and context when
// first seen and the exposures of its photos.
struct TScene {
  std::array<std::uint8_t, kTileCells * kTileCells> cells{};
  TContext context{};
  float mean = 0, deviation = 0;
  float calmMean = 0, calmDeviation = 0;  // without its few brightest cells
  std::uint16_t frame = 0;      // the whole frame of its first photo (see TSceneTable)
  std::uint16_t photos = 0;
  TExposureClass longest = 0;  // among its photos with a known exposure
  bool anyKnown = false, anyUnknown = false;
  // Whether one of its photos was exposed at least this long.
  bool ExposedAtLeast(TExposureClass minimum) const {
    return anyUnknown || (anyKnown && longest >= minimum);
  }
  void Count(TExposureClass exposure);
};

// A scene past a tile's list: counted as a scene of its own.
inline constexpr std::uint16_t kUnlistedScene = 0xFFFF;

// Per tile, the distinct scenes the photos showed there: a summary of each,
// not the photos. Two photos show the same scene in a tile when its cells
// are near-identical (allowing for a small change of light), or, where the
// tile has structure, follow each other closely (the same content at another
// exposure); and the tiles around it must agree too. Where the tile is
// flat (a clear sky), its content cannot tell scenes apart: there the whole
// frames must be near-identical. A tile lists
// at most kMaxScenes; photos that match none of them then count one scene
// each, so memory stays bounded however many photos come.
class TSceneTable {
 public:
  static constexpr std::size_t kMaxScenes = 32;

  TSceneTable() = default;
  TSceneTable(int cellColumns, int cellRows);

  // Each tile of a photo given its scene, found or new; the scene's index
  // in Scenes(tile), or kUnlistedScene.
  std::vector<std::uint16_t> Assign(const TCellMeans& cells, TExposureClass exposure);

  // Distinct whole frames kept at most; past them a frame is new each time.
  static constexpr std::size_t kMaxFrames = 4096;

  int TileCount() const noexcept { return tileColumns_ * tileRows_; }
  int TileOf(int x, int y) const noexcept { return (y / kTileSize) * tileColumns_ + x / kTileSize; }
  // Where the cell of pixel (x, y) lies in its tile's cells.
  static int CellInTile(int x, int y) noexcept {
    return ((y / kCellSize) % kTileCells) * kTileCells + (x / kCellSize) % kTileCells;
  }
  const std::vector<TScene>& Scenes(int tile) const { return tiles_[std::size_t(tile)].scenes; }
  // The unlisted scenes of a tile exposed at least this long.
  int UnlistedScenes(int tile, TExposureClass minimum) const;

 private:
  struct TTile {
    std::vector<TScene> scenes;
    std::vector<std::uint16_t> unlisted;  // photos by exposure class, the last for unknown
  };

  // A whole frame in 16 x 12 blocks of cells.
  using TFrame = std::array<float, 16 * 12>;
  std::uint16_t FrameOf(const TCellMeans& cells);

  std::vector<TFrame> frames_;
  int cellColumns_ = 0, cellRows_ = 0;
  int tileColumns_ = 0, tileRows_ = 0;
  std::vector<TTile> tiles_;
};

}  // namespace glintmend
