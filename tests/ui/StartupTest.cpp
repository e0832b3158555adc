#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "ui/ErrorDisplay.h"
#include "ui/UnitMain.h"

namespace glintmend {
namespace {

// A window started as the program starts it, with its settings file in a
// folder of its own; the boxes it would show are collected.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    SetMessageBoxShow([this](const TMessageBox& box) { boxes.push_back(box); });
  }
  void TearDown() override {
    form.reset();
    SetMessageBoxShow(nullptr);
  }

  void Start(const QStringList& arguments = {}) {
    form = std::make_unique<TFormMain>(arguments, settingsPath.toStdString());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Closes the window as the program ends: FormDestroy writes the file.
  void Stop() {
    form->close();
    form.reset();
  }
  void WriteSettingsFile(const QByteArray& bytes) {
    QFile file(settingsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray SettingsFile() const {
    QFile file(settingsPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  struct TParameters {
    int x, y, w, q, type;
    bool operator==(const TParameters&) const = default;
  };
  TParameters Parameters() const {
    return {form->UpDownX->Position(), form->UpDownY->Position(), form->UpDownW->Position(),
            form->UpDownQ->Position(), form->ComboBoxFileType->currentIndex()};
  }

  QTemporaryDir folder;
  QString settingsPath = folder.filePath(QStringLiteral("glintmend.ini"));
  std::unique_ptr<TFormMain> form;
  std::vector<TMessageBox> boxes;
};

TEST_F(Startup, WithoutASettingsFileTheDesignHoldsAndExitWritesTheWholeFile) {
  Start();
  EXPECT_EQ(Parameters(), (TParameters{50, 50, 10, 90, 0}));
  EXPECT_EQ(form->LabelEditX->text(), QStringLiteral("50"));
  EXPECT_EQ(form->LabelEditJpgComp->text(), QStringLiteral("90"));
  EXPECT_EQ(form->ComboBoxFileType->currentText(), QStringLiteral("Bitmap"));
  EXPECT_EQ(form->size(), QSize(786, 446));
  EXPECT_EQ(form->ListHeight(), 124);
  EXPECT_EQ(form->ListBoxFiles->height(), 124);
  EXPECT_EQ(form->ScrollBoxA->width(), 393);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Glintmend"));
  EXPECT_FALSE(form->windowIcon().isNull());
  EXPECT_TRUE(form->FileName().isEmpty());
  const QRect bounds = form->geometry();
  Stop();

  const QByteArray expected = QStringLiteral(
                                  "[Form]\r\nMaximized=0\r\nLeft=%1\r\nTop=%2\r\nWidth=786\r\nHeight=446\r\n"
                                  "ListHeight=124\r\n\r\n[Pos]\r\nX=50\r\nY=50\r\n\r\n[Area]\r\nW=10\r\n\r\n"
                                  "[Jpeg]\r\nQ=90\r\n\r\n[Save]\r\nType=0\r\n\r\n")
                                  .arg(bounds.x())
                                  .arg(bounds.y())
                                  .toLatin1();
  EXPECT_EQ(SettingsFile(), expected);
  EXPECT_EQ(SettingsFile().count("\r\n"), 21);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Startup, TheFileIsReadAndOptionsOverrideIt) {
  WriteSettingsFile(
      "[Form]\r\nLeft=30\r\nTop=40\r\nWidth=700\r\nHeight=400\r\nListHeight=60\r\n"
      "[Pos]\r\nX=120\r\nY=80\r\n[Area]\r\nW=20\r\n[Jpeg]\r\nQ=70\r\n[Save]\r\nType=1\r\n");
  Start({QStringLiteral("X=7"), QStringLiteral("T=0"), QStringLiteral("Q=abc"), QStringLiteral("picture.jpg")});
  EXPECT_EQ(Parameters(), (TParameters{7, 80, 20, 70, 0}));
  EXPECT_EQ(form->geometry(), QRect(30, 40, 700, 400));
  EXPECT_EQ(form->ListBoxFiles->height(), 60);
  EXPECT_EQ(form->ScrollBoxA->width(), 350);
  EXPECT_TRUE(form->FileName().isEmpty());
  Stop();

  // An option's value is what the next exit stores.
  EXPECT_TRUE(SettingsFile().contains("\r\nX=7\r\nY=80\r\n"));
  EXPECT_TRUE(SettingsFile().contains("\r\nType=0\r\n"));
  EXPECT_TRUE(SettingsFile().contains("\r\nListHeight=60\r\n"));
}

TEST_F(Startup, AMaximisedWindowRestoresToTheStoredRectangle) {
  WriteSettingsFile("[Form]\r\nMaximized=2\r\nLeft=50\r\nTop=60\r\nWidth=640\r\nHeight=420\r\n");
  Start();
  EXPECT_TRUE(form->isMaximized());
  EXPECT_EQ(form->normalGeometry(), QRect(50, 60, 640, 420));
  Stop();
  EXPECT_TRUE(SettingsFile().startsWith("[Form]\r\nMaximized=1\r\nLeft=50\r\nTop=60\r\nWidth=640\r\nHeight=420\r\n"));
}

TEST_F(Startup, AClosedListStaysClosed) {
  WriteSettingsFile("[Form]\r\nListHeight=0\r\n");
  Start();
  EXPECT_EQ(form->Splitter2->sizes().value(1), 0);
  // The views take the whole height below the tool panel.
  EXPECT_EQ(form->Splitter1->height(), 446 - 81 - 8);
  Stop();
  EXPECT_TRUE(SettingsFile().contains("\r\nListHeight=0\r\n"));
}

TEST_F(Startup, ASettingsFileThatCannotBeWrittenIsReportedOnceAndTheWindowStillCloses) {
  const QByteArray old = "[Pos]\r\nX=99\r\n";
  WriteSettingsFile(old);
  ASSERT_EQ(::chmod(settingsPath.toLocal8Bit().constData(), 0444), 0);
  Start();
  EXPECT_EQ(form->UpDownX->Position(), 99);
  Stop();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, TMessageBox::TIcon::Critical);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Glintmend"));
  EXPECT_EQ(SettingsFile(), old);
}

TEST_F(Startup, TheLeftViewTakesHalfTheClientWidthRoundedDown) {
  Start();
  const struct {
    int clientWidth, left, right;
  } cases[] = {{787, 393, 386}, {786, 393, 385}, {500, 250, 242}};
  for (const auto& c : cases) {
    // A width chosen with the splitter lasts only until the next size change.
    form->Splitter1->setSizes({100, c.clientWidth - 108});
    form->resize(c.clientWidth, 446);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ScrollBoxA->width(), c.left) << c.clientWidth;
    EXPECT_EQ(form->ScrollBoxB->width(), c.right) << c.clientWidth;
  }
}

TEST_F(Startup, TabVisitsTheDesignedControlsInOrder) {
  Start();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->ButtonExec->setFocus();
  const std::vector<QWidget*> order = {form->ButtonExec,    form->LabelEditX,       form->LabelEditY,
                                       form->ButtonClear,   form->ButtonOpen,       form->ButtonExecAll,
                                       form->ComboBoxFileType, form->ButtonExecView, form->ListBoxFiles,
                                       form->ButtonExec};
  for (std::size_t i = 0; i < order.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == order[i] || focus->focusProxy() == order[i] || focus->parentWidget() == order[i])
        << "step " << i << ": " << (focus ? focus->metaObject()->className() : "none");
    QTest::keyClick(focus, Qt::Key_Tab);
  }
}

}  // namespace
}  // namespace glintmend
