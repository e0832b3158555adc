/*
 * Tests that the main window, built as the program builds it from a command line and a
 * settings-file path, takes its design defaults, reads the file, applies options and file
 * arguments, and writes the file back when it closes. The fixture gives each test its own
 * temporary folder and settings path. It swaps the message-box display for a collector, so the
 * boxes the window would show can be checked. Tests call Start to build and expose the window,
 * then Stop to close and destroy it, after which SettingsFile reads what was written; TearDown
 * destroys any window still open before restoring the box display.
 */
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "core/bmp/BmpWriter.h"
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
    // Each box the window would show is appended to boxes instead of appearing; TearDown passes
    // nullptr to undo this.
    SetMessageBoxShow([this](const TMessageBox& box) { boxes.push_back(box); });
  }
  void TearDown() override {
    // The window is destroyed before the hook is cleared, so a box raised while it closes is still
    // collected rather than shown.
    form.reset();
    SetMessageBoxShow(nullptr);
  }

  void Start(const QStringList& arguments = {}) {
    // The arguments stand for the command line; the settings path lies in the test's own folder.
    form = std::make_unique<TFormMain>(arguments, settingsPath.toStdString());
    form->show();
    // Geometry checks and the deferred showing of a listed file need the window mapped first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Closes the window as the program ends: FormDestroy writes the file.
  void Stop() {
    form->close();
    // Resetting the pointer after close is what destroys the window, so the settings file can be
    // read only after this.
    form.reset();
  }
  void WriteSettingsFile(const QByteArray& bytes) {
    QFile file(settingsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray SettingsFile() const {
    QFile file(settingsPath);
    // A missing or unreadable file reads as an empty array, so the test fails on content rather
    // than stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The five values kept under [Pos], [Area], [Jpeg] and [Save]; the defaulted == lets a whole set
  // be compared at once.
  struct TParameters {
    int x, y, w, q, type;
    bool operator==(const TParameters&) const = default;
  };
  TParameters Parameters() const {
    return {form->UpDownX->Position(), form->UpDownY->Position(), form->UpDownW->Position(),
            form->UpDownQ->Position(), form->ComboBoxFileType->currentIndex()};
  }

  QTemporaryDir folder;
  // Members are initialised in declaration order, so folder exists before this path is taken from
  // it.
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
  // No position was set: the window system's placement stands.
  EXPECT_FALSE(form->testAttribute(Qt::WA_Moved));
  EXPECT_EQ(form->ListPane->Height(), 124);
  EXPECT_EQ(form->ListBoxFiles->height(), 124);
  // 393 is half of the design width 786, rounded down.
  EXPECT_EQ(form->ScrollBoxA->width(), 393);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Glintmend"));
  EXPECT_FALSE(form->windowIcon().isNull());
  EXPECT_TRUE(form->FFileName.isEmpty());
  // Taken before Stop, since the stored Left and Top are wherever the window system placed the
  // window.
  const QRect bounds = form->geometry();
  Stop();

  // Five sections in a fixed order, each key on its own CRLF line and each section closed by a
  // blank line; a normal window stores Maximized=0.
  const QByteArray expected = QStringLiteral(
                                  "[Form]\r\nMaximized=0\r\nLeft=%1\r\nTop=%2\r\nWidth=786\r\nHeight=446\r\n"
                                  "ListHeight=124\r\n\r\n[Pos]\r\nX=50\r\nY=50\r\n\r\n[Area]\r\nW=10\r\n\r\n"
                                  "[Jpeg]\r\nQ=90\r\n\r\n[Save]\r\nType=0\r\n\r\n")
                                  .arg(bounds.x())
                                  .arg(bounds.y())
                                  .toLatin1();
  EXPECT_EQ(SettingsFile(), expected);
  // 8 lines for [Form], 4 for [Pos] and 3 each for the other three sections make 21 CRLF pairs.
  EXPECT_EQ(SettingsFile().count("\r\n"), 21);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Startup, TheFileIsReadAndOptionsOverrideIt) {
  // The file has no blank lines between sections and no Maximized key, and the reader must accept
  // both.
  WriteSettingsFile(
      "[Form]\r\nLeft=30\r\nTop=40\r\nWidth=700\r\nHeight=400\r\nListHeight=60\r\n"
      "[Pos]\r\nX=120\r\nY=80\r\n[Area]\r\nW=20\r\n[Jpeg]\r\nQ=70\r\n[Save]\r\nType=1\r\n");
  // X=7 overrides the file's 120 and T=0 its Type=1; Q=abc is not a number, so the file's Q=70
  // stands; picture.jpg is a file argument.
  Start({QStringLiteral("X=7"), QStringLiteral("T=0"), QStringLiteral("Q=abc"), QStringLiteral("picture.jpg")});
  EXPECT_EQ(Parameters(), (TParameters{7, 80, 20, 70, 0}));
  EXPECT_EQ(form->geometry(), QRect(30, 40, 700, 400));
  EXPECT_EQ(form->ListBoxFiles->height(), 60);
  // 350 is half of the stored width 700.
  EXPECT_EQ(form->ScrollBoxA->width(), 350);
  // A file argument is listed; one that does not exist is not shown.
  ASSERT_EQ(form->ListBoxFiles->count(), 1);
  EXPECT_EQ(form->ListBoxFiles->item(0)->text(), QDir::current().absoluteFilePath(QStringLiteral("picture.jpg")));
  // Pending events run so that any deferred load of the first file is done before FFileName is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->FFileName.isEmpty());
  EXPECT_TRUE(boxes.empty());
  Stop();

  // An option's value is what the next exit stores.
  EXPECT_TRUE(SettingsFile().contains("\r\nX=7\r\nY=80\r\n"));
  // The T= option's 0 replaces the file's 1 when the window saves.
  EXPECT_TRUE(SettingsFile().contains("\r\nType=0\r\n"));
  EXPECT_TRUE(SettingsFile().contains("\r\nListHeight=60\r\n"));
}

// Bounds read from [Form] are applied only where keys are given, and are pulled back into the
// screen's available area.
TEST_F(Startup, OnlyTheGivenBoundsAreAppliedAndTheyStayOnTheScreen) {
  struct Case {
    const char* what;
    QByteArray form;
    bool moved;
    QRect expected;  // an empty part: as the window system chose
  };
  Start();
  // Measured from a window started without a file: the usable screen area, the smallest size the
  // layout allows, and the system's own placement.
  const QRect area = form->screen()->availableGeometry();
  const QSize minimum = form->minimumSizeHint();
  const QPoint placed = form->geometry().topLeft();
  Stop();
  ASSERT_TRUE(QFile::remove(settingsPath));
  // The off-the-right-edge case expects 300 x 300 to stand, which holds only if the minimum is
  // smaller.
  ASSERT_LT(minimum.width(), 300);
  ASSERT_LT(minimum.height(), 300);
  // A size alone keeps the system's placement; INT_MAX values shrink to the whole area; INT_MIN
  // and non-positive sizes give the minimum at the area's top-left; Left=100000 is pulled back
  // until the right edge meets the area's, e.g. a right of 1919 gives a left of 1620.
  const Case cases[] = {
      {"a size alone", "Width=500\r\nHeight=300", false, QRect(placed, QSize(500, 300))},
      {"the largest values", "Left=2147483647\r\nTop=2147483647\r\nWidth=2147483647\r\nHeight=2147483647", true,
       area},
      {"the smallest values", "Left=-2147483648\r\nTop=-2147483648\r\nWidth=0\r\nHeight=-5", true,
       QRect(area.topLeft(), minimum)},
      {"off the right edge", "Left=100000\r\nTop=10\r\nWidth=300\r\nHeight=300", true,
       QRect(area.right() + 1 - 300, area.top() + 10, 300, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only this case's [Form] keys are given; every other value falls back to the design.
    WriteSettingsFile("[Form]\r\n" + c.form + "\r\n");
    Start();
    // WA_Moved is set only when the window was placed explicitly.
    EXPECT_EQ(form->testAttribute(Qt::WA_Moved), c.moved);
    EXPECT_EQ(form->size(), c.expected.size());
    // The platform may push the window in by its frame.
    const QPoint frame = form->geometry().topLeft() - form->frameGeometry().topLeft();
    const QPoint shift = form->geometry().topLeft() - c.expected.topLeft();
    // The window may sit up to its frame's offset right of and below the expected point, never
    // left of or above it.
    EXPECT_TRUE(shift.x() >= 0 && shift.x() <= frame.x() && shift.y() >= 0 && shift.y() <= frame.y())
        << form->geometry().x() << "," << form->geometry().y();
    // Taken before Stop, so the stored keys are compared with the window as it was, clamping
    // included.
    const QRect e = form->geometry();
    Stop();
    // What is stored is what the window was.
    for (const QString& line : {QStringLiteral("Left=%1").arg(e.x()), QStringLiteral("Top=%1").arg(e.y()),
                                QStringLiteral("Width=%1").arg(e.width()), QStringLiteral("Height=%1").arg(e.height())})
      EXPECT_TRUE(SettingsFile().contains("\n" + line.toLatin1() + "\r\n")) << line.toStdString();
    ASSERT_TRUE(QFile::remove(settingsPath));
  }
}

// Files named on the command line are listed as a drop would list them,
// relative names made absolute, and the first is shown once the window is
// up; a failure to load it is the usual box over the window.
TEST_F(Startup, FilesOnTheCommandLineAreListedAndTheFirstIsShown) {
  // A 7 x 5 bitmap in the folder, named on the command line by its relative name.
  TBitmap spot;
  spot.SetSize(7, 5, 24);
  WriteBmp(spot, folder.filePath(QStringLiteral("spot.bmp")).toStdString());
  // broken.jpg holds text, so loading it fails.
  QFile broken(folder.filePath(QStringLiteral("broken.jpg")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  const QString here = QDir::currentPath();
  // The working directory becomes the folder, so "spot.bmp" and "./gone.JPEG" resolve there.
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  // The destructor restores the working directory even when an ASSERT ends the test early.
  struct TRestore {
    QString path;
    ~TRestore() { QDir::setCurrent(path); }
  } restore{here};

  bool visibleAtBox = false;
  // Replaces the fixture's collector so it also records whether the window was visible when a box
  // came; form is checked because it may still be null.
  SetMessageBoxShow([&](const TMessageBox& box) {
    boxes.push_back(box);
    visibleAtBox = form && form->isVisible();
  });
  const QString spotPath = folder.filePath(QStringLiteral("spot.bmp"));
  const QString brokenPath = folder.filePath(QStringLiteral("broken.jpg"));
  Start({QStringLiteral("spot.bmp"), QStringLiteral("X=3"), QStringLiteral("notes.txt"), brokenPath,
         QStringLiteral("./gone.JPEG")});
  // Only picture names are kept, in argument order: notes.txt is dropped, and gone.JPEG is listed
  // though it does not exist, absolute and without "./".
  const QStringList expected = {spotPath, brokenPath, folder.filePath(QStringLiteral("gone.JPEG"))};
  QStringList listed;
  for (int row = 0; row < form->ListBoxFiles->count(); ++row) listed << form->ListBoxFiles->item(row)->text();
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(form->UpDownX->Position(), 3);
  // QTRY_COMPARE runs the event loop while it waits, since the first file is shown only after the
  // window is up.
  QTRY_COMPARE(form->FFileName, spotPath);
  ASSERT_NE(form->ImageA->Graphic(), nullptr);
  // Width 7 shows that the picture loaded is spot.bmp.
  EXPECT_EQ(form->ImageA->Graphic()->Width(), 7);
  EXPECT_EQ(form->ListBoxFiles->currentRow(), 0);
  EXPECT_TRUE(form->ListBoxFiles->item(0)->isSelected());
  EXPECT_TRUE(boxes.empty());
  Stop();

  // The broken file comes first, so its failure is the one reported.
  Start({brokenPath, spotPath});
  QTRY_COMPARE(boxes.size(), std::size_t(1));
  EXPECT_EQ(boxes[0].text, QStringLiteral("JPEG エラー #53."));
  // The box came only after the window was visible.
  EXPECT_TRUE(visibleAtBox);
  // A failed load leaves no file shown and does not move on to spotPath.
  EXPECT_TRUE(form->FFileName.isEmpty());
  Stop();

  // Without files nothing is listed or shown.
  Start({QStringLiteral("X=3")});
  // Events run so that a deferred show would already have happened.
  QCoreApplication::processEvents();
  EXPECT_EQ(form->ListBoxFiles->count(), 0);
  EXPECT_EQ(form->ImageA->Graphic(), nullptr);
}

TEST_F(Startup, AMaximisedWindowRestoresToTheStoredRectangle) {
  // Maximized=2 is taken as maximized; it is stored back as 1.
  WriteSettingsFile("[Form]\r\nMaximized=2\r\nLeft=50\r\nTop=60\r\nWidth=640\r\nHeight=420\r\n");
  Start();
  EXPECT_TRUE(form->isMaximized());
  // The rectangle the window restores to is the stored one.
  EXPECT_EQ(form->normalGeometry(), QRect(50, 60, 640, 420));
  Stop();
  // The stored bounds are the restored rectangle, not the maximized one.
  EXPECT_TRUE(SettingsFile().startsWith("[Form]\r\nMaximized=1\r\nLeft=50\r\nTop=60\r\nWidth=640\r\nHeight=420\r\n"));
}

TEST_F(Startup, AClosedListStaysClosed) {
  WriteSettingsFile("[Form]\r\nListHeight=0\r\n");
  Start();
  // Splitter2's second pane gets no height.
  EXPECT_EQ(form->Splitter2->sizes().value(1), 0);
  // The views take the whole height below the tool panel.
  EXPECT_EQ(form->Splitter1->height(), 446 - 81 - 8);
  Stop();
  // A closed list is stored as 0, not replaced by the default 124.
  EXPECT_TRUE(SettingsFile().contains("\r\nListHeight=0\r\n"));
}

TEST_F(Startup, ASettingsFileThatCannotBeWrittenIsReportedOnceAndTheWindowStillCloses) {
  const QByteArray old = "[Pos]\r\nX=99\r\n";
  WriteSettingsFile(old);
  // Mode 0444 lets the file be read at start but makes the write at exit fail.
  ASSERT_EQ(::chmod(settingsPath.toLocal8Bit().constData(), 0444), 0);
  Start();
  EXPECT_EQ(form->UpDownX->Position(), 99);
  Stop();
  // The failed write gives exactly one box, and Stop still destroys the window.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, TMessageBox::TIcon::Critical);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Glintmend"));
  // The old contents stay as they were.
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
    // The resize and the splitter's relayout happen through events.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ScrollBoxA->width(), c.left) << c.clientWidth;
    EXPECT_EQ(form->ScrollBoxB->width(), c.right) << c.clientWidth;
  }
}

TEST_F(Startup, TabVisitsTheDesignedControlsInOrder) {
  Start();
  // Keyboard focus and Tab need an active window.
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->ButtonExec->setFocus();
  // The list ends with ButtonExec again, so the chain must wrap round to its start.
  const std::vector<QWidget*> order = {form->ButtonExec,    form->LabelEditX,       form->LabelEditY,
                                       form->ButtonClear,   form->ButtonOpen,       form->ButtonExecAll, form->Parameters.CheckBoxLossless,
                                       form->ComboBoxFileType, form->ButtonExecView, form->ListBoxFiles,
                                       form->ButtonExec};
  for (std::size_t i = 0; i < order.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    // The focused widget may be the control itself, have it as focus proxy, or be its direct
    // child.
    ASSERT_TRUE(focus == order[i] || focus->focusProxy() == order[i] || focus->parentWidget() == order[i])
        << "step " << i << ": " << (focus ? focus->metaObject()->className() : "none");
    // Tab goes to the widget that has focus, which passes focus to the next control.
    QTest::keyClick(focus, Qt::Key_Tab);
  }
}

}  // namespace
}  // namespace glintmend
