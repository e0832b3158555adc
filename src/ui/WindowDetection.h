#pragma once
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/repair/SpotList.h"
#include "ui/BackgroundWork.h"

class QWidget;

namespace glintmend {

// The window's 修正箇所を検出: the detection of glintmend-cli --detect over
// the listed files, on threads of its own (`jobs` photos at once) while the
// window goes on serving its events, with the progress dialog of a long run
// ("検出中 %1 / %2", 中止).
class TWindowDetection final : public QObject {
  Q_OBJECT
 public:
  // What the run found, most certain first, and what it left out.
  struct TOutcome {
    std::vector<TListedSpot> found;
    std::vector<std::string> unreadable;  // missing, or not loaded or decoded
    std::size_t photos = 0;               // photos of the first one's size looked at
    bool cancelled = false;
    std::exception_ptr error;
  };

  // Fewer photos than this cannot show a defect.
  static constexpr std::size_t kMinPhotos = 3;

  // Starts at once. `finished` runs on the window's thread, once, when the
  // threads are gone.
  TWindowDetection(QWidget* window, std::vector<std::string> files, unsigned jobs,
                   std::function<void(const TOutcome&)> finished);
  // Cancels a run still going, and waits for it.
  ~TWindowDetection() override;

  void Cancel() { work_->Cancel(); }
  void CancelAndWait() { work_->CancelAndWait(); }
  QProgressDialog* Dialog() const noexcept { return work_->Dialog(); }

 private:
  class TObserver;

  std::vector<std::string> files_;
  unsigned jobs_;
  std::function<void(const TOutcome&)> finished_;
  TOutcome outcome_;
  std::atomic<bool> cancelled_{false};
  std::unique_ptr<TBackgroundWork> work_;
};

// What a box says after a detection, in the user's language; empty when
// spots were found and every photo could be read.
QString DetectionReport(const TWindowDetection::TOutcome& outcome);

// What a box says before a detection over `files` photos can be of use;
// empty when there are enough.
QString DetectionNeedsPhotos(std::size_t files);

}  // namespace glintmend
