// The shortcuts to the buttons.
#include <QTimer>

#include "WindowWithImages.h"

namespace glintmend {
namespace {

class Keyboard : public WindowWithImages {
 protected:
  // Keys go to the form itself. The shortcuts must act while the focus stays in another widget.
  void Press(int key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(form.get(), Qt::Key(key), modifiers); }
};

TEST_F(Keyboard, ShortcutsRunTheButtonsHandlersWhereverTheFocusIs) {
  const QString path = Bmp("p.bmp", 30, 20);
  Append({path});
  form->ShowSource(path);
  // The focus sits in an edit, which could otherwise take keys as text.
  form->LabelEditX->setFocus();

  Press(Qt::Key_F5, Qt::NoModifier);  // 変換（保存無）
  EXPECT_NE(form->ImageB->Graphic(), nullptr);
  // Convert only fills the result view and writes no file.
  EXPECT_FALSE(QFile::exists(folder.filePath("p_.bmp")));

  Press(Qt::Key_S, Qt::ControlModifier);  // 変換（保存有）
  EXPECT_TRUE(QFile::exists(folder.filePath("p_.bmp")));

  form->ListBoxFiles->setFocus();
  Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);  // 全て変換
  // The batch runs in the background, so the test polls Batch() for up to 60000 ms.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Batch(); }, 60000));
  EXPECT_TRUE(QFile::exists(folder.filePath("p__.bmp")));
  // With the list focused, Ctrl+Shift+S still runs the batch. The list's own keys (such as D
  // removal) do not act on it.
  EXPECT_EQ(Entries(), QStringList{path}) << "the list took no key";

  // 開く: the open dialog comes up; cancelled, it changes nothing.
  bool dialogShown = false;
  // Whatever modal widget comes up is closed, which cancels it. The flag records that one did come
  // up.
  QTimer::singleShot(0, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      dialogShown = true;
      dialog->close();
    }
  });
  Press(Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(dialogShown);
  // A cancelled open keeps the earlier name.
  EXPECT_EQ(form->FFileName, path);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Keyboard, TooltipsTellTheShortcutsUnlessAButtonHasItsOwnHint) {
  EXPECT_EQ(form->ButtonOpen->toolTip(), QStringLiteral("Ctrl+O"));
  EXPECT_EQ(form->ButtonExec->toolTip(), QStringLiteral("Ctrl+S"));
  EXPECT_EQ(form->ButtonExecAll->toolTip(), QStringLiteral("Ctrl+Shift+S"));
  EXPECT_EQ(form->ButtonExecView->toolTip(), QStringLiteral("変換のみ（確認用）"));
  // A button with neither a shortcut nor a hint of its own gets an empty tooltip.
  EXPECT_EQ(form->ButtonClear->toolTip(), QString());
}

}  // namespace
}  // namespace glintmend
