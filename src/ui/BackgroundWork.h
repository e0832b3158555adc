#pragma once
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

class QEventLoop;
class QWidget;

namespace glintmend {

// A long run over a list of files on a thread of its own while the window
// goes on serving its events. A progress dialog (the caption with the entry
// and the count, the current file's name, a cancel button "中止") appears
// once the run has taken half a second.
class TBackgroundWork final : public QObject {
  Q_OBJECT
 public:
  // `caption` holds %1 (the entry, from 0) and %2 (the count). `cancel`
  // asks the run to stop soon; it is called on the window's thread.
  TBackgroundWork(QWidget* window, QString caption, std::size_t count, std::function<void()> cancel);
  // Cancels a run still going, and waits for it.
  ~TBackgroundWork() override;

  // Runs `work` on the thread; `finished` runs on the window's thread, once,
  // when the thread is gone. Its owner may delete this object there, but
  // only later (deleteLater). The dialog names `first` until the run tells
  // its progress.
  void Start(std::function<void()> work, std::function<void()> finished, const std::string& first = {});
  bool Running() const noexcept { return thread_.joinable(); }
  void Cancel();
  // Cancel, then wait for the end while serving the window's events.
  void CancelAndWait();
  // While a box is up that the run waits for, waiting for the run would
  // wait for ever: CancelAndWait then only cancels.
  void SetInBox(bool inBox) noexcept { inBox_ = inBox; }
  bool InBox() const noexcept { return inBox_; }

  // From any thread: entry `index` (from 0) is about to be worked on.
  void Progress(std::size_t index, const std::string& source);

  // The progress dialog, once made (tests look at it).
  QProgressDialog* Dialog() const noexcept { return dialog_; }

 private:
  void ShowProgress(std::size_t index, const std::string& source);
  void Finish();

  QString caption_;
  std::size_t count_;
  std::function<void()> cancel_;
  std::function<void()> finished_;
  QPointer<QProgressDialog> dialog_;
  QEventLoop* waiting_ = nullptr;  // CancelAndWait's loop
  bool inBox_ = false;
  std::thread thread_;
};

}  // namespace glintmend
