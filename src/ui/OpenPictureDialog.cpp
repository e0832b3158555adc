/*
 * Builds the open dialog's name filters from the registered graphic kinds and runs a Qt file
 * dialog, carrying the last file name and filter over from one call to the next.
 */
#include "ui/OpenPictureDialog.h"

#include <QCoreApplication>
#include <QFileDialog>

#include "core/Picture.h"

namespace glintmend {

QStringList TOpenPictureDialog::Filters() {
  QStringList filters, patterns;
  const auto kinds = RegisteredGraphicKinds();
  // Kinds are walked back to front, so the last registered kind comes first, both among the
  // per-kind filters and in the combined pattern list.
  for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind) {
    const QString pattern = QStringLiteral("*.") + QString::fromUtf8(kind->extension);
    patterns.append(pattern);
    filters.append(QCoreApplication::translate("TOpenPictureDialog", kind->description) + QStringLiteral(" (") +
                   pattern + u')');
  }
  // Qt's dialog reads the patterns of a filter as separated by blanks.
  filters.prepend(QCoreApplication::translate("TOpenPictureDialog", "すべて") + QStringLiteral(" (") +
                  patterns.join(u' ') + u')');
  return filters;
}

bool TOpenPictureDialog::Execute() {
  QFileDialog dialog(owner_);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(Filters());
  // A stored filter that matches none of the offered ones leaves Qt's default selection in place.
  if (!Filter.isEmpty()) dialog.selectNameFilter(Filter);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  dialog.setSizeGripEnabled(true);
  // A cancelled dialog, or one that returns no file, leaves FileName and Filter as they were.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().front();
  Filter = dialog.selectedNameFilter();
  return true;
}

}  // namespace glintmend
