#include "ui/WindowBatch.h"

#include "ui/ErrorDisplay.h"

namespace glintmend {

// Runs on the committing thread; what the window must see goes over to its
// thread.
class TWindowBatch::TObserver final : public TBatchObserver {
 public:
  explicit TObserver(TWindowBatch& batch) : batch_(batch) {}
  int current = -1;

  void Progress(std::size_t index, std::size_t, const std::string& source) override {
    current = int(index);
    batch_.work_->Progress(index, source);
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
  work_ = std::make_unique<TBackgroundWork>(window, tr("変換中 %1 / %2"), files_.size(), [this] { gate_.Cancel(); });
  work_->Start([this] { Run(); },
               [this] {
                 if (finished_) finished_(outcome_);
               },
               files_.empty() ? std::string() : files_.front());
}

TWindowBatch::~TWindowBatch() {
  finished_ = nullptr;  // whoever started it is going away
  work_.reset();        // cancelled, and waited for
}

void TWindowBatch::Run() {
  TObserver observer(*this);
  try {
    outcome_.cancelled = !RunParallelBatch(files_, parameters_, observer, jobs_, &gate_);
  } catch (...) {
    outcome_.error = std::current_exception();
    outcome_.failedEntry = observer.current;
  }
}

void TWindowBatch::ShowJpgSaveErrorBox() {
  if (gate_.Cancelled()) return;  // the user is leaving: no more boxes
  // Asked to wait meanwhile, the window only cancels: the batch ends once
  // the box is closed.
  work_->SetInBox(true);
  ShowJpgSaveError();
  work_->SetInBox(false);
}

}  // namespace glintmend
