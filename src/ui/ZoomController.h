#pragma once
#include <QObject>
#include <QPoint>
#include <QSize>

#include <array>

class QLabel;
class QScrollBar;
class QTimer;
class QWidget;

namespace glintmend {

class TImageView;
class TScrollBox;

// Zooms the source and the result view together: Ctrl + wheel over either
// view steps around the pointer; Ctrl+plus and Ctrl+minus step, Ctrl+0
// gives 100 % and Ctrl+9 fits the picture into the views. While the result
// view shows a picture, scrolling either view scrolls the other the same.
// The zoom starts at 100 % and is not kept; each change shows it briefly
// over the view ("400 %").
//
// A zoom keeps the picture point under the pointer where it is, also where
// the picture's edge is inside the view: the views then move within their
// scrolled areas, or get room beyond the picture, until Fit puts them back.
class TZoomController : public QObject {
  Q_OBJECT
 public:
  TZoomController(TScrollBox* sourceBox, TImageView* source, TScrollBox* resultBox, TImageView* result);

  // Makes the keys above work anywhere in `window`.
  void AddShortcuts(QWidget* window);

  double Zoom() const noexcept { return zoom_; }
  // Around the middle of the source view.
  void StepIn();
  void StepOut();
  void ActualSize();
  // The source picture whole in each view, scrolled to its start.
  void Fit();
  // The zoom, keeping the picture point under `at` (a point of `box`'s
  // viewport) where it is.
  void ZoomAround(double zoom, const TScrollBox* box, QPoint at);
  // Both views at `zoom`, scrolled so that the source view shows picture
  // pixel `pixel` in its middle.
  void CentreOn(QPoint pixel, double zoom);

  // The zoom shown over the view after each change; hidden otherwise.
  const QLabel* ZoomLabel() const noexcept { return label_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPane {
    TScrollBox* box;
    TImageView* view;
    QPoint home;  // where the view sits without a shift
  };
  QPoint SourceMiddle() const;
  bool ResultShown() const;
  // The other view's bar takes the scrolled one's position.
  void Follow(const QScrollBar* from, QScrollBar* to);
  // Scrolls `lead` to `value` (in its view's unshifted place), shifting the
  // views or giving them room where the scrolled area ends too soon; the
  // other view follows.
  void ScrollTo(const TPane& lead, QPointF value);
  void ShowZoom(const TScrollBox* box);

  std::array<TPane, 2> panes_;
  double zoom_ = 1.0;
  int wheelAngle_ = 0;  // eighths of a degree not yet turned into steps
  QPoint shift_;        // of both views from home
  QSize room_{0, 0};    // beyond both views
  QLabel* label_;
  QTimer* labelTimer_;
};

}  // namespace glintmend
