#include "ui/OpenPictureDialog.h"

#include <QFileDialog>

namespace glintmend {

bool TOpenPictureDialog::Execute() {
  QFileDialog dialog(owner_);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().front();
  return true;
}

}  // namespace glintmend
