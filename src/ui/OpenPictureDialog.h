#pragma once
#include <QString>
#include <QWidget>

namespace glintmend {

// The picture open dialog. The Qt dialog itself is made only when it is
// shown, so that start-up scans no folder; what the user chose last is kept
// here for the next time.
class TOpenPictureDialog {
 public:
  explicit TOpenPictureDialog(QWidget* owner) : owner_(owner) {}

  // Modal; true when the user confirmed a name, which is then FileName.
  bool Execute();
  QString FileName;

 private:
  QWidget* owner_;
};

}  // namespace glintmend
