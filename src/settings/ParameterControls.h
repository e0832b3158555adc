#pragma once
#include <functional>

#include "core/repair/Parameter.h"

namespace glintmend {

// The five parameters as the settings file and the command-line options see
// them: the four spin parameters, which live in whatever shows them (the
// window's spin edits, or plain objects in glintmend-cli), and the save-type
// selector's item index.
struct TParameterControls {
  TSpinParameter& X;
  TSpinParameter& Y;
  TSpinParameter& W;
  TSpinParameter& Q;
  // The item index: 0 "Bitmap", 1 "Jpeg", -1 when nothing is selected.
  std::function<int()> GetSaveTypeIndex;
  // Takes any index: 0 and 1 select that item, any other leaves no
  // selection (the index then reads -1).
  std::function<void(int)> SetSaveTypeIndex;
};

}  // namespace glintmend
