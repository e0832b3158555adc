#pragma once
#include <QScrollArea>

namespace glintmend {

// A scroll view whose contents are placed freely on Client(); the scrolled
// area reaches to the right and bottom edges of the contents, and follows
// them when they move or change size.
class TScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TScrollBox(QWidget* parent);

  QWidget* Client() const noexcept { return client_; }
  // Room beyond the right and bottom edges of the contents, so that a
  // zoom can keep a point of the picture where it is.
  void SetRoom(QSize room);
  // Scrolls to the position of another box; each bar keeps the value within
  // its own range.
  void ScrollLike(const TScrollBox& other);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitClient();
  QWidget* const client_;
  QSize room_{0, 0};
};

}  // namespace glintmend
