// The keyboard's ways to the buttons. They add to the buttons and change
// neither the tab order nor what Enter and Esc do.
#include <QKeySequence>
#include <QShortcut>

#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {

void CreateShortcuts(TFormMain& form) {
  const struct {
    QPushButton* button;
    QKeySequence keys;
  } shortcuts[] = {
      {form.ButtonOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {form.ButtonExec, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {form.ButtonExecAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {form.ButtonExecView, QKeySequence(Qt::Key_F5)},
  };
  for (const auto& [button, keys] : shortcuts) {
    auto* shortcut = new QShortcut(keys, &form);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    // A button's own hint stays as it is.
    if (button->toolTip().isEmpty()) button->setToolTip(keys.toString(QKeySequence::NativeText));
  }
  // The spot list's commands, which have no button of the design.
  const struct {
    QKeySequence keys;
    void (TFormMain::*command)();
  } commands[] = {
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), &TFormMain::AddCurrentSpot},
      {QKeySequence(Qt::CTRL | Qt::Key_F), &TFormMain::FindSpots},
      {QKeySequence(Qt::CTRL | Qt::Key_G), &TFormMain::GoToCurrentSpot},
  };
  for (const auto& [keys, command] : commands) {
    auto* shortcut = new QShortcut(keys, &form);
    QObject::connect(shortcut, &QShortcut::activated, &form,
                     [&form, command] { Guard([&] { (form.*command)(); }); });
  }
}

}  // namespace glintmend
