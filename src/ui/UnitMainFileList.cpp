// The file list: drops and files named on the command line, selection,
// removal by key, opening and clearing.
#include <QDir>
#include <QFile>

#include <string>
#include <vector>

#include "core/Picture.h"
#include "core/files/FileIO.h"
#include "settings/CommandLineFiles.h"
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

void TFormMain::AddCommandLineFiles(const QStringList& arguments) {
  std::vector<std::string> args;
  for (const QString& argument : arguments) args.push_back(QFile::encodeName(argument).toStdString());
  const std::vector<std::string> files =
      CommandLineFiles(args, QFile::encodeName(QDir::currentPath()).toStdString());
  for (const std::string& file : files) {
    ListBoxFiles->Append(QFile::decodeName(QByteArray::fromStdString(file)));
    showFirstListed_ = true;
  }
}

void TFormMain::ShowFirstListedFile() {
  showFirstListed_ = false;
  if (ListBoxFiles->count() == 0) return;
  ListBoxFiles->setCurrentRow(0);  // selected, as a click would leave it
  ListBoxFilesClick();
}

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

void TFormMain::ShowSource(const QString& path) {
  OpenImage(path);
  FFileName = path;
}

void TFormMain::ButtonClearClick() {
  ImageB->Clear();
  ImageA->Clear();
  FFileName.clear();
  RepaintMagnifiers();
}

}  // namespace glintmend
