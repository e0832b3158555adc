// The file list: drops, selection, removal by key, opening and clearing.
#include <QFile>

#include "core/DroppedFiles.h"
#include "core/FileIO.h"
#include "ui/DropData.h"
#include "ui/UnitMain.h"

namespace glintmend {

void TFormMain::WMDropFiles(QDropEvent& event) {
  if (BatchRunning()) return;
  event.acceptProposedAction();
  for (const QString& name : DroppedFileNames(*event.mimeData())) {
    if (IsListableImageName(name.toStdString())) ListBoxFiles->Append(name);
  }
}

void TFormMain::ListBoxFilesClick() {
  const QListWidgetItem* current = ListBoxFiles->currentItem();
  if (!current) return;
  const QString name = current->text();
  if (!FileExists(QFile::encodeName(name).toStdString())) return;
  OpenImage(name);
  FConvertErrorShownFor = nullptr;
  FFileName = name;
  PaintBoxA->update();
  PaintBoxB->update();
}

void TFormMain::ListBoxFilesKeyDown(QKeyEvent& event) {
  if (ListBoxFiles->selectedItems().isEmpty()) return;
  if (!TFileListBox::IsRemoveKey(event.key())) return;
  ListBoxFiles->RemoveSelected();
}

void TFormMain::ButtonOpenClick() {
  if (!OpenPicDlg->Execute()) return;
  const QString name = OpenPicDlg->FileName;
  OpenImage(name);
  FConvertErrorShownFor = nullptr;
  FFileName = name;
}

void TFormMain::ButtonClearClick() {
  ImageB->Clear();
  ImageA->Clear();
  FConvertErrorShownFor = nullptr;
  FFileName.clear();
  PaintBoxA->update();
  PaintBoxB->update();
}

}  // namespace glintmend
