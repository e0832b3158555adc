#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

namespace glintmend {

// The picture open dialog. The Qt dialog itself is made only when it is
// shown, so that start-up scans no folder; the name and the filter chosen
// last are kept here for the next time.
class TOpenPictureDialog {
 public:
  explicit TOpenPictureDialog(QWidget* owner) : owner_(owner) {}

  // Modal, one file, which need not exist; true when the user confirmed a
  // name, which is then FileName.
  bool Execute();
  QString FileName;
  // The filter chosen last; empty until then, when the first is offered.
  QString Filter;

  // The filters, "description (patterns)": all picture kinds first, then
  // one per kind the picture loader knows, the last registered first.
  static QStringList Filters();

 private:
  QWidget* owner_;
};

}  // namespace glintmend
