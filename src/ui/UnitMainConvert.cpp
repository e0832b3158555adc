// The conversion commands of the window and what they share.
#include "ui/UnitMain.h"

#include "conversion/OpenImage.h"
#include "core/SpotRepair.h"

namespace glintmend {

void TFormMain::RepairSpot(TBitmap& raster) {
  glintmend::RepairSpot(raster, UpDownX->Position(), UpDownY->Position(), UpDownW->Position());
}

void TFormMain::OpenImage(const QString& path) {
  if (!glintmend::OpenImage(path.toStdString(), ImageA->Picture(), ImageB->Picture())) return;
  PaintBoxA->update();
  PaintBoxB->update();
}

void TFormMain::ButtonExecClick(QObject*) {}

void TFormMain::ButtonExecAllClick() {}

}  // namespace glintmend
