// The keyboard's ways to the buttons. They add to the buttons and change
// neither the tab order nor what Enter and Esc do.
#include <QKeySequence>
#include <QShortcut>

#include "ui/UnitMain.h"

namespace glintmend {

void TFormMain::CreateShortcuts() {
  const struct {
    QPushButton* button;
    QKeySequence keys;
  } shortcuts[] = {
      {ButtonOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {ButtonExec, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {ButtonExecAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {ButtonExecView, QKeySequence(Qt::Key_F5)},
  };
  for (const auto& [button, keys] : shortcuts) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    // A button's own hint stays as it is.
    if (button->toolTip().isEmpty()) button->setToolTip(keys.toString(QKeySequence::NativeText));
  }
}

}  // namespace glintmend
