#pragma once
#include <optional>
#include <string>
#include <vector>

#include "settings/SettingsFile.h"

namespace glintmend {

// A window as the settings see it, at its designed start: placed at 10, 20
// with 802 × 484 outer size, not maximised, the list 124 high, the
// parameters at their defaults, "Bitmap" selected. It logs every setter.
class TFakeWindow : public TSettingsTarget {
 public:
  std::int32_t left = 10, top = 20, width = 802, height = 484, listHeight = 124;
  bool maximized = false;
  TWindowRect normal{100, 80, 902, 564};
  TSpinParameter x{kRangeX.min, kRangeX.max, kRangeX.initial};
  TSpinParameter y{kRangeY.min, kRangeY.max, kRangeY.initial};
  TSpinParameter w{kRangeW.min, kRangeW.max, kRangeW.initial};
  TSpinParameter q{kRangeQ.min, kRangeQ.max, kRangeQ.initial};
  int type = 0;
  bool lossless = false;
  // An empty spot list and its panel's width; none: a target without one.
  std::optional<TStoredSpots> spots = TStoredSpots{{}, 180};
  std::vector<std::string> log;

  // Logs the bounds given, unchecked (PlaceWithin is tested on its own).
  void SetBounds(const TWindowBounds& given) override {
    if (given.Left) Log("Left", left = *given.Left);
    if (given.Top) Log("Top", top = *given.Top);
    if (given.Width) Log("Width", width = *given.Width);
    if (given.Height) Log("Height", height = *given.Height);
  }
  bool Maximized() override { return maximized; }
  void SetMaximized() override { Log("Maximized", maximized = true); }
  TWindowRect NormalRect() override { return normal; }
  std::int32_t ListHeight() override { return listHeight; }
  void SetListHeight(std::int32_t v) override { Log("ListHeight", listHeight = v); }
  TParameterControls& Parameters() override { return controls_; }
  bool Lossless() override { return lossless; }
  void SetLossless(bool v) override { Log("Lossless", lossless = v); }
  std::optional<TStoredSpots> StoredSpots() override { return spots; }
  void SetStoredSpots(TStoredSpots v) override {
    spots = std::move(v);
    Log("Spots", std::int32_t(spots->spots.size()));
  }

 private:
  void Log(const char* what, std::int32_t value) { log.push_back(what + ("=" + std::to_string(value))); }

  TParameterControls controls_{x, y, w, q, [this] { return type; },
                               [this](int index) {
                                 type = index == 0 || index == 1 ? index : -1;
                                 Log("Type", index);
                               }};
};

}  // namespace glintmend
