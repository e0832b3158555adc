#pragma once
#include <QObject>
#include <QPoint>

#include <array>

class QScrollBar;
class QWidget;

namespace glintmend {

class TImageView;
class TScrollBox;

// Zooms the source and the result view together: Ctrl + wheel over either
// view steps around the pointer; Ctrl+plus and Ctrl+minus step, Ctrl+0
// gives 100 % and Ctrl+9 fits the picture into the views. While the result
// view shows a picture, scrolling either view scrolls the other the same.
// The zoom starts at 100 % and is not kept.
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPane {
    TScrollBox* box;
    TImageView* view;
  };
  QPoint SourceMiddle() const;
  bool ResultShown() const;
  // The other view's bar takes the scrolled one's position.
  void Follow(const QScrollBar* from, QScrollBar* to);

  std::array<TPane, 2> panes_;
  double zoom_ = 1.0;
  int wheelAngle_ = 0;  // eighths of a degree not yet turned into steps
};

}  // namespace glintmend
