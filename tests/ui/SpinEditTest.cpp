/*
 * Drives the numeric field and its spin buttons through typing, arrow keys, button clicks and
 * direct SetPosition calls, checking the position, the text and how many change notifications
 * fire. Each test builds its own Spin, so the widgets and the change count start fresh. As the
 * cases show, kRangeX starts at 50 and accepts 1 to 9999, and kRangeW starts at 10 and stops at 3
 * going down.
 */
#include "ui/SpinEdit.h"

#include <QLocale>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace glintmend {
namespace {

// A field with its spin buttons, counting the field's change notifications.
struct Spin {
  // OnChange is hooked only after Associate and setReadOnly, so whatever they do to the text is
  // not counted. Showing the parent and focusing the field lets the key clicks reach it.
  explicit Spin(const TParameterRange& range, bool readOnly = false)
      : edit(new TLabeledEdit(&parent)), upDown(new TUpDown(&parent, range)) {
    edit->setGeometry(20, 10, 41, 21);
    upDown->setGeometry(61, 10, 16, 21);
    upDown->Associate(edit);
    edit->setReadOnly(readOnly);
    edit->OnChange = [this] { ++changes; };
    parent.show();
    edit->setFocus();
  }
  void Type(const char* keys) {
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(keys));
  }
  // Declared before edit and upDown, so it is built before the initializer list passes &parent to
  // them.
  QWidget parent;
  TLabeledEdit* edit;
  TUpDown* upDown;
  int changes = 0;
};

TEST(SpinEdit, TypedTextBecomesThePositionOnlyWhenItIsAWholeNumberInRange) {
  const QString separator = QLocale::system().groupSeparator();
  const struct {
    QString typed;
    int position;
  } cases[] = {
      {QStringLiteral("120"), 120},   {QStringLiteral("abc"), 50},  {QString(), 50},
      {QStringLiteral("12000"), 50},  {QStringLiteral("0"), 50},     {QStringLiteral("9999"), 9999},
      {QStringLiteral("1") + separator + QStringLiteral("234"), 1234},
  };
  for (const auto& c : cases) {
    Spin x(kRangeX);
    x.edit->selectAll();
    // Backspace over the selection empties the field first, so the typed text replaces 50 and the
    // empty case is really empty.
    QTest::keyClick(x.edit, Qt::Key_Backspace);
    QTest::keyClicks(x.edit, c.typed);
    EXPECT_EQ(x.upDown->Position(), c.position) << c.typed.toStdString();
    EXPECT_EQ(x.edit->text(), c.typed) << "the text stays as typed";
  }
}

TEST(SpinEdit, ArrowKeysAndButtonsStepByOneAndStopAtTheBounds) {
  Spin x(kRangeX);
  QTest::keyClick(x.edit, Qt::Key_Up);
  EXPECT_EQ(x.edit->text(), QStringLiteral("51"));
  x.Type("9998");
  QTest::keyClick(x.edit, Qt::Key_Up);
  QTest::keyClick(x.edit, Qt::Key_Up);
  EXPECT_EQ(x.upDown->Position(), 9999);
  EXPECT_EQ(x.edit->text(), QLocale::system().toString(9999));
  x.Type("2");
  QTest::keyClick(x.edit, Qt::Key_Down);
  QTest::keyClick(x.edit, Qt::Key_Down);
  EXPECT_EQ(x.upDown->Position(), 1);

  // The up button is found by its arrow type rather than by child order; one click from 1 gives 2.
  auto buttons = x.upDown->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  for (QToolButton* button : buttons)
    if (button->arrowType() == Qt::UpArrow) QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(x.upDown->Position(), 2);
}

TEST(SpinEdit, ReadOnlyFieldTakesNoTypingButSteps) {
  Spin w(kRangeW, /*readOnly=*/true);
  QTest::keyClicks(w.edit, QStringLiteral("5"));
  EXPECT_EQ(w.edit->text(), QStringLiteral("10"));
  for (int i = 0; i < 10; ++i) QTest::keyClick(w.edit, Qt::Key_Down);
  EXPECT_EQ(w.upDown->Position(), 3);
  EXPECT_EQ(w.edit->text(), QStringLiteral("3"));
}

TEST(SpinEdit, EveryTextChangeNotifiesAndSettingTheSameValueDoesNot) {
  Spin x(kRangeX);
  x.upDown->SetPosition(50);
  EXPECT_EQ(x.changes, 0);
  x.upDown->SetPosition(70000);  // low 16 bits: 4464
  EXPECT_EQ(x.edit->text(), QLocale::system().toString(4464));
  EXPECT_EQ(x.changes, 1);
  x.upDown->SetPosition(40000);  // low 16 bits are negative: the minimum
  EXPECT_EQ(x.upDown->Position(), 1);
  EXPECT_EQ(x.changes, 2);
  QTest::keyClick(x.edit, Qt::Key_Up);
  EXPECT_EQ(x.changes, 3);
  QTest::keyClicks(x.edit, QStringLiteral("7"));
  EXPECT_EQ(x.changes, 4);
}

}  // namespace
}  // namespace glintmend
