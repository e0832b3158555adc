/*
 * Runs a job on a std::thread and reports to the window's thread through queued invokeMethod
 * calls. Progress posts ShowProgress, and the thread's last act posts Finish, which joins the
 * thread, closes the dialog, ends any CancelAndWait loop and then calls `finished`. Running stays
 * true until Finish joins, so the destructor waits in a local event loop until then.
 */
#include "ui/BackgroundWork.h"

#include <QEventLoop>
#include <QFileInfo>

namespace glintmend {

namespace {

// The dialog shows itself once the run has gone on this long.
constexpr int kDialogDelayMs = 500;

}  // namespace

TBackgroundWork::TBackgroundWork(QWidget* window, QString caption, std::size_t count, std::function<void()> cancel)
    : caption_(std::move(caption)), count_(count), cancel_(std::move(cancel)) {
  dialog_ = new QProgressDialog(window);
  dialog_->setWindowTitle(window->windowTitle());
  dialog_->setCancelButtonText(tr("中止"));
  // Finish hides the dialog itself, so reaching the maximum neither closes nor resets it early.
  dialog_->setRange(0, int(count_));
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumDuration(kDialogDelayMs);
  // The button only asks the run to stop; the dialog stays until Finish.
  connect(dialog_, &QProgressDialog::canceled, this, &TBackgroundWork::Cancel);
}

TBackgroundWork::~TBackgroundWork() {
  // This keeps Finish, reached from the loop below, from calling into an owner that is being
  // destroyed.
  finished_ = nullptr;  // whoever started it is going away
  CancelAndWait();
  // The QPointer is null if the window already deleted its child dialog, which avoids a second
  // delete.
  if (dialog_) delete dialog_.data();
}

void TBackgroundWork::Start(std::function<void()> work, std::function<void()> finished, const std::string& first) {
  finished_ = std::move(finished);
  ShowProgress(0, first);
  thread_ = std::thread([this, work = std::move(work)] {
    work();
    // Queued, so Finish runs on the window's thread, where it can join this thread.
    QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection);
  });
}

void TBackgroundWork::Cancel() {
  if (cancel_) cancel_();
}

void TBackgroundWork::CancelAndWait() {
  if (!Running()) return;
  Cancel();
  if (inBox_) return;
  QEventLoop loop;
  waiting_ = &loop;
  // The loop serves events, including the queued Finish, whose quit ends it.
  loop.exec();
  waiting_ = nullptr;
}

void TBackgroundWork::Progress(std::size_t index, const std::string& source) {
  // `source` is copied into the lambda because the caller's string may be gone before the queued
  // call runs.
  QMetaObject::invokeMethod(this, [this, index, source] { ShowProgress(index, source); }, Qt::QueuedConnection);
}

void TBackgroundWork::ShowProgress(std::size_t index, const std::string& source) {
  if (!dialog_) return;
  // A caption "%1/%2" with index 3 and count 10 reads "3/10"; the second line is the file name
  // without its folder.
  dialog_->setLabelText(caption_.arg(index).arg(count_) + u'\n' + QFileInfo(QString::fromStdString(source)).fileName());
  // Setting the first value starts the dialog's clock.
  dialog_->setValue(int(index));
}

void TBackgroundWork::Finish() {
  thread_.join();
  if (dialog_) {
    dialog_->setValue(int(count_));
    dialog_->hide();
  }
  if (waiting_) waiting_->quit();
  if (finished_) finished_();
}

}  // namespace glintmend
