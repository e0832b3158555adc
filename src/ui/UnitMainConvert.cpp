// The conversion commands of the window and what they share.
#include "ui/UnitMain.h"

#include "core/SpotRepair.h"

namespace glintmend {

void TFormMain::RepairSpot(TBitmap& raster) {
  glintmend::RepairSpot(raster, UpDownX->Position(), UpDownY->Position(), UpDownW->Position());
}

void TFormMain::OpenImage(const QString&) {}

void TFormMain::ButtonExecClick(QObject*) {}

void TFormMain::ButtonExecAllClick() {}

}  // namespace glintmend
