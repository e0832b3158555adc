#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/repair/Parameter.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

// The live parameters of a conversion. Each call reads the current value
// at the moment of use (the window's controls follow their own value
// rules); a conversion reads them in the order it needs them.
class TConversionParameters {
 public:
  virtual ~TConversionParameters() = default;
  virtual std::int16_t X() = 0;
  virtual std::int16_t Y() = 0;
  virtual std::int16_t W() = 0;
  virtual std::int16_t Q() = 0;
  // The save-type selector's item index: JPEG for 1, BMP for any other.
  virtual int SaveTypeIndex() = 0;
  // A list of spots that, when it holds any, is repaired instead of the one
  // at X, Y and W.
  virtual std::span<const TSpot> Spots() { return {}; }
};

// The spots to repair: the spot list when there is one, else the spot at
// X, Y and W as they are at this moment.
inline std::vector<TSpot> SpotsToRepair(TConversionParameters& parameters) {
  if (const std::span<const TSpot> spots = parameters.Spots(); !spots.empty())
    return {spots.begin(), spots.end()};
  const std::int16_t x = parameters.X();
  const std::int16_t y = parameters.Y();
  const std::int16_t w = parameters.W();
  return {{x, y, w}};
}

// The spot repair at X, Y and W as they are at this moment, or of the spot
// list in its order when there is one.
inline void RepairSpot(TBitmap& raster, TConversionParameters& parameters) {
  RepairSpots(raster, SpotsToRepair(parameters));
}

// The parameters as four spin parameters and a selector (the window's
// controls, or the command line's values).
class TSpinConversionParameters final : public TConversionParameters {
 public:
  TSpinConversionParameters(TSpinParameter& x, TSpinParameter& y, TSpinParameter& w,
                            TSpinParameter& q, std::function<int()> saveTypeIndex)
      : x_(x), y_(y), w_(w), q_(q), saveTypeIndex_(std::move(saveTypeIndex)) {}

  std::int16_t X() override { return x_.Position(); }
  std::int16_t Y() override { return y_.Position(); }
  std::int16_t W() override { return w_.Position(); }
  std::int16_t Q() override { return q_.Position(); }
  int SaveTypeIndex() override { return saveTypeIndex_(); }
  std::span<const TSpot> Spots() override { return spots_; }
  void SetSpots(std::vector<TSpot> spots) { spots_ = std::move(spots); }

 private:
  TSpinParameter& x_;
  TSpinParameter& y_;
  TSpinParameter& w_;
  TSpinParameter& q_;
  std::function<int()> saveTypeIndex_;
  std::vector<TSpot> spots_;
};

}  // namespace glintmend
