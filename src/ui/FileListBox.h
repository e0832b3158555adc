#pragma once
#include <QKeyEvent>
#include <QListWidget>

#include <functional>

namespace glintmend {

// The file list: full paths, unsorted, extended selection.
class TFileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent);

  // The selection changed (mouse, keyboard or type-ahead).
  std::function<void()> OnClick;
  // A key went down while the list has the focus; the list then handles
  // the key as usual.
  std::function<void(QKeyEvent& event)> OnKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace glintmend
