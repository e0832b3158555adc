/*
 * Runs spot detection over the listed files on background threads and hands the outcome to the
 * window. The constructor starts the work at once. Its body runs DetectSpots with a TObserver that
 * collects unreadable and other-size photos into outcome_, and that stops the run once cancelled_
 * is set. Its end callback turns a late cancel into an empty cancelled outcome and then calls
 * finished_. DetectionNeedsPhotos and DetectionReport build the texts of the boxes shown before
 * and after a run.
 */
#include "ui/WindowDetection.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "conversion/OrderedWork.h"
#include "conversion/SpotDetection.h"

namespace glintmend {

// Runs on the detection's thread; what the window must see goes to its
// thread through the background work.
class TWindowDetection::TObserver final : public TDetectionObserver {
 public:
  TObserver(TWindowDetection& run) : run_(run) {}

  // Cancellation is looked at only here, so the run stops when the next progress report comes.
  // EWorkStopped unwinds DetectSpots and is caught in the work body as a cancel.
  void Progress(std::size_t index, std::size_t, const std::string& source) override {
    // The detection has no gate of its own: it stops at the next photo.
    if (run_.cancelled_) throw EWorkStopped{};
    run_.work_->Progress(index, source);
  }
  // Skipped and unreadable photos share one list, and the photo count subtracts its size from the
  // file total.
  void Skipped(const std::string& source) override { run_.outcome_.unreadable.push_back(source); }
  // Other-size photos are only counted: they lower the photo count but are named in no report.
  void OtherSize(const std::string&, int, int, int, int) override { ++otherSize; }
  void Unreadable(const std::string& source, const std::exception&) override {
    run_.outcome_.unreadable.push_back(source);
  }

  // Read by the work body after DetectSpots returns.
  std::size_t otherSize = 0;

 private:
  TWindowDetection& run_;
};

TWindowDetection::TWindowDetection(QWidget* window, std::vector<std::string> files, unsigned jobs,
                                   std::function<void(const TOutcome&)> finished)
    : files_(std::move(files)), jobs_(jobs), finished_(std::move(finished)) {
  work_ = std::make_unique<TBackgroundWork>(window, tr("検出中 %1 / %2"), files_.size(),
                                            [this] { cancelled_ = true; });
  work_->Start(
      [this] {
        TObserver observer(*this);
        try {
          const std::vector<TSpotCandidate> found = DetectSpots(files_, observer, {}, jobs_);
          for (const TSpotCandidate& c : found) outcome_.found.push_back({c.spot, c.photos, c.photoCount, c.score});
          // Example: 10 files with 2 unreadable and 1 of another size give 7 photos. If
          // DetectSpots throws, photos stays 0.
          outcome_.photos = files_.size() - outcome_.unreadable.size() - observer.otherSize;
        } catch (const EWorkStopped&) {
          outcome_.cancelled = true;
        } catch (...) {
          outcome_.error = std::current_exception();
        }
      },
      [this] {
        // A cancel that came after the last photo still wins: the user
        // asked for no result, whichever thread got there first.
        if (cancelled_ && !outcome_.cancelled) {
          // Found spots and unreadable names are discarded, so a late cancel reports nothing.
          outcome_ = TOutcome{};
          outcome_.cancelled = true;
        }
        // The destructor clears finished_ before waiting for the work, so an end during teardown
        // reaches no owner.
        if (finished_) finished_(outcome_);
      },
      files_.empty() ? std::string() : files_.front());
}

TWindowDetection::~TWindowDetection() {
  finished_ = nullptr;  // whoever started it is going away
  work_.reset();
}

QString DetectionNeedsPhotos(std::size_t files) {
  // With kMinPhotos at 3, two files give the message naming 3, and three or more give an empty
  // string.
  if (files >= TWindowDetection::kMinPhotos) return {};
  return QCoreApplication::translate("glintmend::TWindowDetection",
                                     "修正箇所の検出には同じサイズの写真が %1 枚以上必要です。"
                                     "ファイル一覧に写真を追加してください。")
      .arg(TWindowDetection::kMinPhotos);
}

// A cancelled or failed run gets no report. With no spot found, the first paragraph is either the
// too-few-photos message for the photos actually looked at or a plain not-found line. Unreadable
// names follow, one per line, after a blank line.
QString DetectionReport(const TWindowDetection::TOutcome& outcome) {
  if (outcome.cancelled || outcome.error) return {};
  QStringList parts;
  if (outcome.found.empty()) {
    const QString needs = DetectionNeedsPhotos(outcome.photos);
    parts << (needs.isEmpty() ? QCoreApplication::translate("glintmend::TWindowDetection",
                                                            "修正箇所は見つかりませんでした。")
                              : needs);
  }
  if (!outcome.unreadable.empty()) {
    QStringList names;
    for (const std::string& name : outcome.unreadable) names << QString::fromStdString(name);
    parts << QCoreApplication::translate("glintmend::TWindowDetection", "読み込めなかったファイル:") + u'\n' +
                 names.join(u'\n');
  }
  return parts.join("\n\n");
}

}  // namespace glintmend
