// The conversion commands of the window and what they share.
#include <QScrollBar>

#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/ConversionParameters.h"
#include "conversion/OpenImage.h"
#include "conversion/SingleConversion.h"
#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {

namespace {

// The batch as the window shows it: nothing but the box for a JPEG that
// could not be saved, after which the batch goes on.
class TWindowBatchObserver final : public TBatchObserver {
 public:
  void JpgSaveError(const std::string&, const std::exception&) override { ShowJpgSaveError(); }
};

}  // namespace

TSpinConversionParameters TFormMain::ConversionParameters() {
  return TSpinConversionParameters(UpDownX->Parameter(), UpDownY->Parameter(), UpDownW->Parameter(),
                                   UpDownQ->Parameter(), [this] { return ComboBoxFileType->currentIndex(); });
}

void TFormMain::OpenImage(const QString& path) {
  if (!glintmend::OpenImage(path.toStdString(), ImageA->Picture(), ImageB->Picture())) return;
  RepaintMagnifiers();
}

void TFormMain::ButtonExecClick(QObject* sender) {
  if (!FWorkBitmap) return;  // FormCreate failed before making the rasters
  TSpinConversionParameters parameters = ConversionParameters();
  if (!ConvertSingle(ImageA->Picture(), FFileName.toStdString(), FExeDir.toStdString(), *FWorkBitmap, parameters,
                     sender == ButtonExec, ImageB->Picture()))
    return;
  // The result shows the same part of the image as the source; each bar
  // keeps the value within its own range.
  ScrollBoxB->horizontalScrollBar()->setValue(ScrollBoxA->horizontalScrollBar()->value());
  ScrollBoxB->verticalScrollBar()->setValue(ScrollBoxA->verticalScrollBar()->value());
}

void TFormMain::ButtonExecAllClick() {
  std::vector<std::string> files;
  files.reserve(std::size_t(ListBoxFiles->count()));
  for (int i = 0; i < ListBoxFiles->count(); ++i) files.push_back(ListBoxFiles->item(i)->text().toStdString());
  TSpinConversionParameters parameters = ConversionParameters();
  TWindowBatchObserver observer;
  RunBatch(files, parameters, observer);
}

}  // namespace glintmend
