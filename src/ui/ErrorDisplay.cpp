#include "ui/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "language/MessageText.h"

namespace glintmend {

namespace {

int paintDepth = 0;  // a modal box must not open inside a paint

TMessageBoxShow& CurrentShow() {
  static TMessageBoxShow show;
  return show;
}

void ShowQMessageBox(const TMessageBox& box) {
  // A mouse grab would keep the box from taking the click that closes it.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  QMessageBox message(box.icon == TMessageBox::TIcon::Critical ? QMessageBox::Critical
                                                               : QMessageBox::NoIcon,
                      box.caption, box.text, QMessageBox::Ok,
                      QApplication::activeWindow());
  message.exec();
}

}  // namespace

void SetMessageBoxShow(TMessageBoxShow show) { CurrentShow() = std::move(show); }

void ShowMessageBox(const TMessageBox& box) {
  if (CurrentShow())
    CurrentShow()(box);
  else
    ShowQMessageBox(box);
}

QString ErrorDisplayText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

void ShowException(const std::exception& error) {
  TMessageBox box{QApplication::applicationDisplayName(),
                  ErrorDisplayText(MessageText(error)), TMessageBox::TIcon::Critical};
  if (paintDepth > 0)
    QMetaObject::invokeMethod(qApp, [box] { ShowMessageBox(box); }, Qt::QueuedConnection);
  else
    ShowMessageBox(box);
}

TPaintScope::TPaintScope() noexcept { ++paintDepth; }
TPaintScope::~TPaintScope() { --paintDepth; }

void ShowJpgSaveError() {
  ShowMessageBox({QApplication::applicationDisplayName(), QStringLiteral("Jpg_Save_Error"),
                  TMessageBox::TIcon::None});
}

}  // namespace glintmend
