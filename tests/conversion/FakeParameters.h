#pragma once
#include <functional>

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

  std::int16_t X() override { return x; }
  std::int16_t Y() override { return y; }
  std::int16_t W() override { return w; }
  std::int16_t Q() override { return qSource ? qSource() : q; }
  int SaveTypeIndex() override { return saveTypeSource ? saveTypeSource() : saveTypeIndex; }
};

}  // namespace glintmend::testing
