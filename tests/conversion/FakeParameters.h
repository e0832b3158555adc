#pragma once
#include <functional>
#include <vector>

#include "conversion/ConversionParameters.h"

namespace glintmend::testing {

// Plain parameter values; Q and the save type may be given as functions to
// see when they are read.
class TFakeParameters final : public TConversionParameters {
 public:
  std::int16_t x = 3, y = 3, w = 3, q = 90;
  int saveTypeIndex = 0;
  std::function<std::int16_t()> qSource;
  std::function<int()> saveTypeSource;
  std::vector<TSpot> spots;
  int xywReads = 0;

  std::int16_t X() override { return ++xywReads, x; }
  std::int16_t Y() override { return ++xywReads, y; }
  std::int16_t W() override { return ++xywReads, w; }
  std::int16_t Q() override { return qSource ? qSource() : q; }
  int SaveTypeIndex() override { return saveTypeSource ? saveTypeSource() : saveTypeIndex; }
  std::span<const TSpot> Spots() override { return spots; }
};

}  // namespace glintmend::testing
