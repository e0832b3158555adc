#pragma once
#include <QObject>
#include <QProgressDialog>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/OrderedWork.h"
#include "ui/BackgroundWork.h"

namespace glintmend {

// The window's 全て変換: the batch runs on threads of its own while the
// window goes on serving its events, under the rules of the command line's
// --jobs. A progress dialog ("変換中 %1 / %2", the current file's name, a
// cancel button "中止") appears when the batch takes longer than half a
// second. The Jpg_Save_Error boxes come on the window's thread, in list
// order, and the workers pause while one is up.
class TWindowBatch final : public QObject {
  Q_OBJECT
 public:
  // How the batch ended: the entry whose error ended it (-1 for none) and
  // that error, or cancelled.
  struct TOutcome {
    int failedEntry = -1;
    std::exception_ptr error;
    bool cancelled = false;
  };

  // Starts the batch at once. `finished` runs on the window's thread, once,
  // after the last box, when the threads are gone.
  TWindowBatch(QWidget* window, std::vector<std::string> files, TBatchParameters parameters, unsigned jobs,
               std::function<void(const TOutcome&)> finished);
  // Cancels a batch still running, and waits for it.
  ~TWindowBatch() override;

  bool Running() const noexcept { return work_->Running(); }
  // Stops starting files; those in flight are dropped and leave nothing.
  // The batch ends soon after, through `finished`.
  void Cancel() { work_->Cancel(); }
  // Cancel, then wait for the end while serving the window's events.
  void CancelAndWait() { work_->CancelAndWait(); }

  // The progress dialog, once made (tests look at it).
  QProgressDialog* Dialog() const noexcept { return work_->Dialog(); }

 private:
  class TObserver;
  void Run();
  void ShowJpgSaveErrorBox();

  std::vector<std::string> files_;
  TBatchParameters parameters_;
  unsigned jobs_;
  std::function<void(const TOutcome&)> finished_;
  TOutcome outcome_;
  TWorkGate gate_;
  std::unique_ptr<TBackgroundWork> work_;
};

}  // namespace glintmend
