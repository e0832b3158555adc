#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <cstdint>
#include <functional>

#include "core/repair/Parameter.h"

namespace glintmend {

class TUpDown;

// An edit field with its caption label, which sits left of it or above it
// and moves with it.
class TLabeledEdit : public QLineEdit {
  Q_OBJECT
 public:
  enum class TLabelPosition { Left, Above };

  explicit TLabeledEdit(QWidget* parent);

  QLabel* const EditLabel;
  // A label of a fixed width above the field ends where the field ends; a
  // caption wider than that is set smaller to fit.
  void SetLabel(const QString& caption, TLabelPosition position, int fixedWidth = 0);

  // Runs on every change of the text: typed, spun or set by the program.
  std::function<void()> OnChange;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TUpDown;
  void PlaceLabel();

  TLabelPosition labelPosition_ = TLabelPosition::Left;
  int labelWidth_ = 0;  // fixed width of the label; 0 for its natural width
  TUpDown* upDown_ = nullptr;  // the spin buttons attached to this field
};

// Spin buttons that hold a parameter's position and show it in the edit
// field attached to them. The up and down arrow keys of the field step as
// the buttons do.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  TUpDown(QWidget* parent, const TParameterRange& range);

  // Shows the position in the field from now on; what the user types there
  // is the text the position is read from.
  void Associate(TLabeledEdit* edit);

  TSpinParameter& Parameter() noexcept { return parameter_; }
  std::int16_t Min() const noexcept { return parameter_.Min(); }
  std::int16_t Max() const noexcept { return parameter_.Max(); }
  std::int16_t Position() { return parameter_.Position(); }
  void SetPosition(std::int32_t value) { parameter_.SetPosition(value); }
  void Step(int delta) { parameter_.Step(delta); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowText();

  TSpinParameter parameter_;
  TLabeledEdit* edit_ = nullptr;
  QToolButton* const up_;
  QToolButton* const down_;
};

}  // namespace glintmend
