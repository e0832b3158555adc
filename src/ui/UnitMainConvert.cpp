// The conversion commands of the window.
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/OpenImage.h"
#include "conversion/SingleConversion.h"
#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {

void TFormMain::OpenImage(const QString& path) {
  if (!glintmend::OpenImage(path.toStdString(), ImageA->Picture(), ImageB->Picture())) return;
  FLosslessBand = {};
  RepaintMagnifiers();
}

void TFormMain::ButtonExecClick(QObject* sender) {
  if (!FWorkBitmap) return;  // FormCreate failed before making the rasters
  TSpinConversionParameters parameters = ConversionParameters();
  if (!ConvertSingle(ImageA->Picture(), FFileName.toStdString(), FExeDir.toStdString(), *FWorkBitmap, parameters,
                     sender == ButtonExec, ImageB->Picture(), Parameters.Lossless()))
    return;
  // The result shows the same part of the image as the source.
  ScrollBoxB->ScrollLike(*ScrollBoxA);
}

void TFormMain::ButtonExecAllClick() {
  std::vector<std::string> files = ListBoxFiles->Entries();
  if (files.empty()) return;
  // Read here, on the window's thread, before the batch leaves it.
  TSpinConversionParameters live = ConversionParameters();
  TBatchParameters parameters = ReadBatchParameters(live, {.lossless = Parameters.Lossless()});
  FBatch = std::make_unique<TWindowBatch>(this, std::move(files), std::move(parameters), AvailableCpus(),
                                          [this](const TWindowBatch::TOutcome& outcome) {
                                            // Called by the batch itself: it goes once it has returned.
                                            FBatch.release()->deleteLater();
                                            UpdateActions();
                                            if (!outcome.error) return;
                                            // The entry that failed is selected: no second load, no second box.
                                            ListBoxFiles->SelectEntry(outcome.failedEntry);
                                            Guard([&] { std::rethrow_exception(outcome.error); });
                                          });
  // Its end comes through the event loop, so always after this.
  UpdateActions();
}

}  // namespace glintmend
