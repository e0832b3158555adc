/*
 * Shows messages and errors in modal boxes through one replaceable function. ShowMessageBox calls
 * the function set by SetMessageBoxShow, or a QMessageBox when none is set. Errors become critical
 * boxes titled with the application's display name. Paint errors are posted to the event loop
 * instead, once per TPaintErrors until Reset.
 */
#include "ui/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace glintmend {

namespace {

TMessageBoxShow& CurrentShow() {
  // Created on first use and shared by every call.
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

TMessageBox ErrorBox(const std::exception& error) {
  return {QApplication::applicationDisplayName(), ErrorDisplayText(QString::fromUtf8(error.what())),
          TMessageBox::TIcon::Critical};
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
  // "Done" becomes "Done.", "Done!" stays, and an empty message stays empty.
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

void ShowException(const std::exception& error) { ShowMessageBox(ErrorBox(error)); }

void TPaintErrors::Report(const std::exception& error) noexcept {
  if (reported_) return;
  // Set before the attempt, so a failure below is not retried on the next paint.
  reported_ = true;
  try {
    // The box is built now, while `error` is still alive, and copied into the lambda; the queued
    // call runs after the current paint has returned.
    QMetaObject::invokeMethod(qApp, [box = ErrorBox(error)] { ShowMessageBox(box); }, Qt::QueuedConnection);
  } catch (...) {
    // Not even the box could be made: the paint goes on without it.
  }
}

void ShowJpgSaveError() {
  ShowMessageBox({QApplication::applicationDisplayName(), QStringLiteral("Jpg_Save_Error"),
                  TMessageBox::TIcon::None});
}

}  // namespace glintmend
