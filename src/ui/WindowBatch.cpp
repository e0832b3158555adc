#include "ui/WindowBatch.h"

#include <QEventLoop>
#include <QFileInfo>

#include "ui/ErrorDisplay.h"

namespace glintmend {

namespace {

// The dialog shows itself once the batch has run this long.
constexpr int kDialogDelayMs = 500;

}  // namespace

// Runs on the committing thread; what the window must see goes over to its
// thread.
class TWindowBatch::TObserver final : public TBatchObserver {
 public:
  explicit TObserver(TWindowBatch& batch) : batch_(batch) {}
  int current = -1;

  void Progress(std::size_t index, std::size_t count, const std::string& source) override {
    current = int(index);
    QMetaObject::invokeMethod(&batch_, [b = &batch_, index, count, source] { b->ShowProgress(index, count, source); },
                              Qt::QueuedConnection);
  }
  void JpgSaveError(const std::string&, const std::exception&) override {
    // The box waits for the user; so do the workers.
    batch_.gate_.Pause();
    QMetaObject::invokeMethod(&batch_, [b = &batch_] { b->ShowJpgSaveErrorBox(); }, Qt::BlockingQueuedConnection);
    batch_.gate_.Resume();
  }

 private:
  TWindowBatch& batch_;
};

TWindowBatch::TWindowBatch(QWidget* window, std::vector<std::string> files, TBatchParameters parameters,
                           unsigned jobs, std::function<void(const TOutcome&)> finished)
    : files_(std::move(files)),
      parameters_(std::move(parameters)),
      jobs_(jobs),
      finished_(std::move(finished)) {
  dialog_ = new QProgressDialog(window);
  dialog_->setWindowTitle(window->windowTitle());
  dialog_->setCancelButtonText(tr("中止"));
  dialog_->setRange(0, int(files_.size()));
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumDuration(kDialogDelayMs);
  connect(dialog_, &QProgressDialog::canceled, this, &TWindowBatch::Cancel);
  ShowProgress(0, files_.size(), files_.empty() ? std::string() : files_.front());
  thread_ = std::thread([this] { Run(); });
}

TWindowBatch::~TWindowBatch() {
  finished_ = nullptr;  // whoever started it is going away
  CancelAndWait();
  if (dialog_) delete dialog_.data();
}

void TWindowBatch::Cancel() { gate_.Cancel(); }

void TWindowBatch::CancelAndWait() {
  if (!Running()) return;
  Cancel();
  // Asked from within a box the batch waits for: the batch ends once the
  // box is closed; waiting here would wait for ever.
  if (inBox_) return;
  QEventLoop loop;
  waiting_ = &loop;
  loop.exec();
  waiting_ = nullptr;
}

void TWindowBatch::Run() {
  TOutcome outcome;
  TObserver observer(*this);
  try {
    outcome.cancelled = !RunParallelBatch(files_, parameters_, observer, jobs_, &gate_);
  } catch (...) {
    outcome.error = std::current_exception();
    outcome.failedEntry = observer.current;
  }
  QMetaObject::invokeMethod(this, [this, outcome] { Finish(outcome); }, Qt::QueuedConnection);
}

void TWindowBatch::ShowProgress(std::size_t index, std::size_t count, const std::string& source) {
  if (!dialog_) return;
  dialog_->setLabelText(tr("変換中 %1 / %2").arg(index).arg(count) + u'\n' +
                        QFileInfo(QString::fromStdString(source)).fileName());
  // Setting the first value starts the dialog's clock.
  dialog_->setValue(int(index));
}

void TWindowBatch::ShowJpgSaveErrorBox() {
  if (gate_.Cancelled()) return;  // the user is leaving: no more boxes
  inBox_ = true;
  ShowJpgSaveError();
  inBox_ = false;
}

void TWindowBatch::Finish(TOutcome outcome) {
  thread_.join();
  if (dialog_) {
    dialog_->setValue(int(files_.size()));
    dialog_->hide();
  }
  if (waiting_) waiting_->quit();
  if (finished_) finished_(outcome);
}

}  // namespace glintmend
