// The conversion commands of the window and what they share.
#include <QCloseEvent>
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
  const bool save = sender == ButtonExec;
  const std::string fileName = FFileName.toStdString(), exeDir = FExeDir.toStdString();
  if (!ConvertSingle(ImageA->Picture(), fileName, exeDir, *FWorkBitmap, parameters, save, ImageB->Picture(),
                     CheckBoxLossless->isChecked()))
    return;
  // The result shows the same part of the image as the source; each bar
  // keeps the value within its own range.
  ScrollBoxB->horizontalScrollBar()->setValue(ScrollBoxA->horizontalScrollBar()->value());
  ScrollBoxB->verticalScrollBar()->setValue(ScrollBoxA->verticalScrollBar()->value());
}

void TFormMain::ButtonExecAllClick() {
  if (FBatch) return;
  std::vector<std::string> files;
  files.reserve(std::size_t(ListBoxFiles->count()));
  for (int i = 0; i < ListBoxFiles->count(); ++i) files.push_back(ListBoxFiles->item(i)->text().toStdString());
  if (files.empty()) return;
  // Read here, on the window's thread, before the batch leaves it.
  TSpinConversionParameters live = ConversionParameters();
  FBatch = std::make_unique<TWindowBatch>(this, std::move(files),
                                          ReadBatchParameters(live, {.lossless = CheckBoxLossless->isChecked()}),
                                          AvailableCpus(),
                                          [this](const TWindowBatch::TOutcome& outcome) { BatchFinished(outcome); });
  // Its end comes through the event loop, so always after this.
  EnableBatchControls(false);
}

void TFormMain::BatchFinished(const TWindowBatch::TOutcome& outcome) {
  // Called by the batch itself: it goes once it has returned.
  FBatch.release()->deleteLater();
  EnableBatchControls(true);
  if (!outcome.error) return;
  // The entry that failed is selected, as a program change: no second load
  // and no second box.
  if (outcome.failedEntry >= 0 && outcome.failedEntry < ListBoxFiles->count()) {
    ListBoxFiles->clearSelection();
    ListBoxFiles->setCurrentRow(outcome.failedEntry, QItemSelectionModel::ClearAndSelect);
  }
  Guard([&] { std::rethrow_exception(outcome.error); });
}

void TFormMain::EnableBatchControls(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           LabelEditX, UpDownX, LabelEditY, UpDownY, LabelEditW, UpDownW, LabelEditJpgComp, UpDownQ,
           ComboBoxFileType, CheckBoxLossless, ButtonOpen, ButtonClear, ButtonExec, ButtonExecView, ButtonExecAll})
    control->setEnabled(enabled);
  // The list's keys (removal, search) wait too; picking by click and drops
  // look at BatchRunning.
  if (enabled) ListBoxFiles->removeEventFilter(this);
  else ListBoxFiles->installEventFilter(this);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBoxFiles && FBatch && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // The batch is cancelled first; what it has written stays.
  if (FBatch) FBatch->CancelAndWait();
  QWidget::closeEvent(event);
}

}  // namespace glintmend
