/*
 * Pairs a line edit with a caption label beside or above it, and with TUpDown spin buttons that
 * own a TSpinParameter. Associate links field and buttons both ways: text the user types is fed to
 * the parameter, and each change of the parameter writes its text back into the field, which fires
 * OnChange. The arrow keys in the field and the buttons both step the parameter, with errors
 * caught by Guard.
 */
#include "ui/SpinEdit.h"

#include <QKeyEvent>
#include <QLocale>

#include "ui/ErrorDisplay.h"

namespace glintmend {

namespace {
constexpr int kLabelSpacing = 3;  // between a label and its field
}

// The label is made on the parent, not on the field, so PlaceLabel positions it in parent
// coordinates from the field's own geometry.
TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), EditLabel(new QLabel(parent)) {
  EditLabel->setBuddy(this);
  // Files dropped here go to the window, not into the text.
  setAcceptDrops(false);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChange) Guard(OnChange);
  });
}

void TLabeledEdit::SetLabel(const QString& caption, TLabelPosition position, int fixedWidth) {
  EditLabel->setText(caption);
  labelPosition_ = position;
  labelWidth_ = fixedWidth;
  if (fixedWidth > 0) {
    EditLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int natural = EditLabel->fontMetrics().horizontalAdvance(caption);
    if (natural > fixedWidth) {
      QFont font = EditLabel->font();
      // The font shrinks by fixedWidth / natural; e.g. a 10 pt caption 80 px wide in a 60 px slot
      // becomes 7.5 pt.
      font.setPointSizeF(font.pointSizeF() * fixedWidth / natural);
      EditLabel->setFont(font);
    }
  }
  PlaceLabel();
}

void TLabeledEdit::PlaceLabel() {
  const QSize size = EditLabel->sizeHint();
  // Left: ends kLabelSpacing px before the field, centred vertically. Above with a fixed width:
  // its right edge lines up with the field's. Otherwise: above, starting at the field's left edge.
  if (labelPosition_ == TLabelPosition::Left)
    EditLabel->setGeometry(x() - size.width() - kLabelSpacing, y() + (height() - size.height()) / 2,
                           size.width(), size.height());
  else if (labelWidth_ > 0)
    EditLabel->setGeometry(x() + width() - labelWidth_, y() - size.height() - kLabelSpacing, labelWidth_,
                           size.height());
  else
    EditLabel->setGeometry(x(), y() - size.height() - kLabelSpacing, size.width(), size.height());
}

// The label is not a child of the field, so each move and resize must place it again.
void TLabeledEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  PlaceLabel();
}

void TLabeledEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceLabel();
}

void TLabeledEdit::keyPressEvent(QKeyEvent* event) {
  // Up and Down are taken over only once a TUpDown is attached; otherwise the line edit handles
  // them as usual.
  if (upDown_ && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    TUpDown* upDown = upDown_;
    Guard([&] { upDown->Step(event->key() == Qt::Key_Up ? 1 : -1); });
    return;
  }
  QLineEdit::keyPressEvent(event);
}

TUpDown::TUpDown(QWidget* parent, const TParameterRange& range)
    : QWidget(parent),
      parameter_(range.min, range.max, range.initial),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
  parameter_.SetGroupSeparator(QLocale::system().groupSeparator().toStdString());
  // Every change of the parameter's position reaches the field through ShowText.
  parameter_.OnChange = [this] { ShowText(); };
  for (QToolButton* button : {up_, down_}) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { Guard([this] { Step(1); }); });
  connect(down_, &QToolButton::clicked, this, [this] { Guard([this] { Step(-1); }); });
}

void TUpDown::Associate(TLabeledEdit* edit) {
  edit_ = edit;
  edit->upDown_ = this;
  // The field shows the current position at once.
  edit->setText(QString::fromStdString(parameter_.Text()));
  // textEdited fires only for the user's edits, not for setText, so ShowText writing the text back
  // does not feed it into SetText again.
  connect(edit, &QLineEdit::textEdited, this,
          [this](const QString& text) { parameter_.SetText(text.toStdString()); });
}

void TUpDown::ShowText() {
  const QString text = QString::fromStdString(parameter_.Text());
  // The text is replaced only when it differs, so text that already matches is not reset and
  // raises no extra change.
  if (edit_ && edit_->text() != text) edit_->setText(text);
}

void TUpDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The up button gets the upper half, rounded down, and the down button the rest: a height of 21
  // gives 10 and 11.
  const int upHeight = height() / 2;
  up_->setGeometry(0, 0, width(), upHeight);
  down_->setGeometry(0, upHeight, width(), height() - upHeight);
}

}  // namespace glintmend
