#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/repair/SpotRepair.h"

#include "settings/ParameterControls.h"
#include "settings/WindowPlacement.h"

namespace glintmend {

// A window rectangle by its edges.
struct TWindowRect {
  std::int32_t Left, Top, Right, Bottom;
};

// The spot list in its order and the width of the panel that shows it, as
// the section Spots keeps them.
struct TStoredSpots {
  std::vector<TSpot> spots;
  std::int32_t width = 0;
  friend bool operator==(const TStoredSpots&, const TStoredSpots&) = default;
};

// What the settings file reads and writes; the main window implements it.
// Setters apply values unchecked (the spin parameters apply their own rules).
class TSettingsTarget {
 public:
  // The bounds the file gives (at least one): the window moves and sizes at
  // once, kept on the screen's available area and at least at its layout's
  // minimum (PlaceWithin). Bounds not given stay as the window system chose.
  virtual void SetBounds(const TWindowBounds& given) = 0;
  virtual bool Maximized() = 0;
  // Shows the window maximised, the bounds set before being what it
  // restores to.
  virtual void SetMaximized() = 0;
  // The rectangle the window occupies, or returns to, when restored,
  // whatever its state now.
  virtual TWindowRect NormalRect() = 0;
  // The height of the file list.
  virtual std::int32_t ListHeight() = 0;
  virtual void SetListHeight(std::int32_t value) = 0;
  virtual TParameterControls& Parameters() = 0;
  // 無劣化: JPEG sources are repaired in their DCT data.
  virtual bool Lossless() = 0;
  virtual void SetLossless(bool value) = 0;
  // The spot list and its panel's width; none for a target that keeps no
  // list, whose section is then neither read nor written.
  virtual std::optional<TStoredSpots> StoredSpots() { return std::nullopt; }
  virtual void SetStoredSpots(TStoredSpots /*value*/) {}

 protected:
  ~TSettingsTarget() = default;
};

// Reads, in this order, Form/Left, Top, Width, Height (applied together, and
// only those the file gives), Maximized (any value but 0 maximises; 0
// changes nothing), ListHeight, Pos/X, Pos/Y, Area/W, Jpeg/Q, Save/Type,
// Options/Lossless (any value but 0 checks it), each with the target's
// current value as the default, then, when the file has the section Spots,
// the spot list (Count, then Spot1 to SpotN as "X,Y,W"; an entry missing,
// malformed or out of range is skipped) and Width. Never fails; the file is
// not changed.
void ReadSettings(const std::string& path, TSettingsTarget& target);

// Stores, in this order, Form/Maximized, Left, Top, Width, Height (of the
// normal rectangle), ListHeight, Pos/X, Pos/Y, Area/W, Jpeg/Q, Save/Type,
// and Options/Lossless when it is checked or the file has the key (so a
// file that never had it keeps its lines), then the section Spots, whole
// (Count, Spot1 to SpotN, Width), while the list holds a spot or the file
// has the section, into the existing file (other sections and keys kept,
// encoding kept), or a new plain file; creates the file's folder when
// missing.
//   EFOpenError:   the file exists but cannot be read;
//   EReadError:    reading it fails;
//   EFCreateError: the file is read-only or its folder cannot be written;
//   EWriteError:   the new contents could not all be written.
// On failure the file keeps its old contents.
void WriteSettings(const std::string& path, TSettingsTarget& target);

}  // namespace glintmend
