// The file list: drops, selection, removal by key, opening and clearing.
#include <QFile>

#include "core/Picture.h"
#include "core/files/FileIO.h"
#include "ui/DropData.h"
#include "ui/UnitMain.h"

namespace glintmend {

// The drop is accepted before any name is looked at, and only names that IsListableImageName
// accepts are appended; other dropped names are dropped quietly.
void TFormMain::WMDropFiles(QDropEvent& event) {
  event.acceptProposedAction();
  for (const QString& name : DroppedFileNames(*event.mimeData())) {
    if (IsListableImageName(name.toStdString())) ListBoxFiles->Append(name);
  }
}

// The name is checked on disk in the file system's encoded form. A listed file that has since
// disappeared is ignored, so the views and magnifiers keep what they showed.
void TFormMain::ListBoxFilesClick() {
  const QListWidgetItem* current = ListBoxFiles->currentItem();
  if (!current) return;
  const QString name = current->text();
  if (!FileExists(QFile::encodeName(name).toStdString())) return;
  ShowSource(name);
  RepaintMagnifiers();
}

void TFormMain::ListBoxFilesKeyDown(QKeyEvent& event) {
  if (ListBoxFiles->selectedItems().isEmpty()) return;
  if (!TFileListBox::IsRemoveKey(event.key())) return;
  ListBoxFiles->RemoveSelected();
}

void TFormMain::ButtonOpenClick() {
  if (!OpenPicDlg->Execute()) return;
  ShowSource(OpenPicDlg->FileName);
}

// OpenImage runs before FFileName is set, so if it throws, the previous name stays recorded.
void TFormMain::ShowSource(const QString& path) {
  OpenImage(path);
  FFileName = path;
}

// The lossless band cache is reset as well, so the next paint of the after magnifier decodes
// afresh.
void TFormMain::ButtonClearClick() {
  ImageB->Clear();
  ImageA->Clear();
  FLosslessBand = {};
  FFileName.clear();
  RepaintMagnifiers();
}

}  // namespace glintmend
