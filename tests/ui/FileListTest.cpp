/*
 * Exercises the window's file list through the WindowWithImages fixture, which is aliased here as
 * FileList. Bmp writes pictures of a given size into the temporary folder, Append fills the list,
 * and ClickRow selects rows. Each test then checks Entries, SelectedRows, FFileName, the shown
 * picture's size and the message texts gathered in boxes. Drop and AnswerOpenDialog drive the drag
 * and the modal open dialog from inside the test, so every test runs without a user.
 */
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "WindowWithImages.h"

namespace glintmend {
namespace {

using FileList = WindowWithImages;

// Drags the names over a widget and drops them there. Qt hands both events
// to the innermost widget under the pointer that takes drops.
void Drop(QWidget* target, const QStringList& names) {
  // The events only point at this data. Both sendEvent calls are synchronous, so a stack object
  // outlives its use.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& name : names) urls.append(QUrl::fromLocalFile(name));
  // Every drop carries one URL that is not a local file. No test expects it in the list, so the
  // list must skip such URLs.
  urls.append(QUrl("https://example.org/f.jpg"));  // not a local file
  data.setUrls(urls);
  // The centre of the target in its own coordinates. sendEvent hands the events to the target
  // itself.
  const QPointF at(target->width() / 2, target->height() / 2);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  // The drop is sent only if the enter was accepted. As a fatal assertion in a void helper, a
  // failure here ends Drop but not the calling test.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(target, &drop);
}

// Rows after the drop are: 0 shown, 1 A.JPG, 2 b.Jpeg, 3 c.bmp, 4 the long name, 5 folder.jpg and
// 6 the second c.bmp.
TEST_F(FileList, ADropAppendsTheWholeNamesOfPicturesInItsOrderAndOpensNothing) {
  const QString shown = Bmp("shown.bmp", 4, 3);
  Append({shown});
  ClickRow(0);
  // The name has 300 CJK characters after the folder, so truncation of long names would show up in
  // Entries.
  const QString longName = QString("/photos/") + QString(300, u'長') + ".jpg";
  // A directory whose name ends in .jpg passes the extension check, though it is not a file.
  QDir(folder.path()).mkdir("folder.jpg");
  const QString folderJpg = folder.filePath("folder.jpg");
  // Extensions are matched in any case (A.JPG, b.Jpeg are kept) while png, tif and jpe are
  // dropped; the duplicate c.bmp is kept twice and order is preserved.
  Drop(form->ListBoxFiles->viewport(), {"/p/A.JPG", "/p/b.Jpeg", "/p/c.bmp", "/p/d.png", "/p/e.tif", longName,
                    folderJpg, "/p/x.jpe", "/p/c.bmp"});
  EXPECT_EQ(Entries(), QStringList({shown, "/p/A.JPG", "/p/b.Jpeg", "/p/c.bmp", longName,
                                    folderJpg, "/p/c.bmp"}));
  // The drop neither moves the selection nor loads anything, and it raises no box.
  EXPECT_EQ(SelectedRows(), std::vector<int>({0}));
  EXPECT_EQ(form->FFileName, shown);
  EXPECT_EQ(Shown(), std::pair(4, 3));
  EXPECT_TRUE(boxes.empty());

  // The listed folder is not a file: selecting it does nothing.
  ClickRow(5);
  EXPECT_EQ(form->FFileName, shown);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileList, DropsAnywhereOnTheWindowReachTheList) {
  // Both drawing views, the paint box, the edits, the combo, a button, the scroll viewport and the
  // form itself. Each one must pass the drop on to the list.
  QWidget* const targets[] = {form.get(), form->ImageA, form->ImageB, form->PaintBoxA,
                              form->LabelEditX, form->LabelEditW, form->ComboBoxFileType,
                              form->ButtonOpen, form->ScrollBoxB->viewport()};
  QStringList expected;
  int n = 0;
  for (QWidget* target : targets) {
    // Each target gets its own numbered name, /p/1.bmp to /p/9.bmp, so the failure message and the
    // expected order show which target lost its drop.
    const QString name = QString("/p/%1.bmp").arg(++n);
    Drop(target, {name});
    expected.append(name);
    EXPECT_EQ(Entries(), expected) << target->metaObject()->className();
  }
  // If an edit had accepted the drop itself, its text would no longer be "50".
  EXPECT_TRUE(form->LabelEditX->text() == "50") << "an edit took the drop as text";
}

TEST_F(FileList, AFullListTakesNoMoreAndSaysSo) {
  // With room for two rows, only the first two of the four names fit. One box is raised for the
  // whole drop, not one box per rejected name.
  form->ListBoxFiles->Capacity = 2;
  Drop(form->ListBoxFiles->viewport(), {"/p/1.bmp", "/p/2.bmp", "/p/3.bmp", "/p/4.bmp"});
  EXPECT_EQ(Entries(), QStringList({"/p/1.bmp", "/p/2.bmp"}));
  EXPECT_EQ(boxes, std::vector<std::string>({"行を挿入できません."}));
}

TEST_F(FileList, DeleteAndDRemoveTheSelectedEntriesWhateverTheModifiers) {
  struct Case { Qt::Key key; Qt::KeyboardModifiers modifiers; };
  const Case cases[] = {{Qt::Key_Delete, {}},
                        {Qt::Key_D, {}},
                        {Qt::Key_Delete, Qt::ShiftModifier},
                        {Qt::Key_D, Qt::ControlModifier},
                        {Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier}};
  const QString first = Bmp("first.bmp", 5, 5), second = Bmp("second.bmp", 6, 6),
                third = Bmp("third.bmp", 7, 7);
  for (const Case& c : cases) {
    // Each case starts from the same three rows. Selecting rows 0 and 2 then leaves only the
    // second after removal.
    form->ListBoxFiles->clear();
    Append({first, second, third});
    ClickRow(0);
    ClickRow(2, Qt::ControlModifier);  // shows the third
    // Rows 0 and 2 are selected, but the picture shown is the third, the last one clicked.
    ASSERT_EQ(SelectedRows(), std::vector<int>({0, 2}));
    QTest::keyClick(form->ListBoxFiles, c.key, c.modifiers);
    EXPECT_EQ(Entries(), QStringList({second})) << c.key;
    // The image shown stays although its entry is gone.
    EXPECT_EQ(form->FFileName, third);
    EXPECT_EQ(Shown(), std::pair(7, 7));
  }
  // Another key, or nothing selected, removes nothing.
  form->ListBoxFiles->clearSelection();
  // With the selection cleared, Delete has nothing to remove.
  QTest::keyClick(form->ListBoxFiles, Qt::Key_Delete);
  // The list is now second, first. Row 1 is selected, so Backspace and E would have something to
  // remove if they acted.
  Append({first});
  ClickRow(1);
  QTest::keyClick(form->ListBoxFiles, Qt::Key_Backspace);
  QTest::keyClick(form->ListBoxFiles, Qt::Key_E);
  EXPECT_EQ(Entries(), QStringList({second, first}));
  EXPECT_TRUE(boxes.empty());
}

// Every entry begins with "/": the "d" that the D key types selects nothing
// after the removal, while "/" and then "d" pick the first path beginning
// with "/d" in either case.
TEST_F(FileList, TheDKeysCharacterReachesTheSearchAfterTheRemoval) {
  // Paths in this folder begin with "/d". That lets a typed "/" then "d" reach them, while the
  // fixture's /tmp entries do not match.
  QTemporaryDir devFolder("/dev/shm/glintmend-list-XXXXXX");
  ASSERT_TRUE(devFolder.isValid());
  ASSERT_TRUE(folder.path().startsWith("/tmp/")) << "the other entries must not begin with /d";
  // The list's search reads time from this clock. A 1000 step starts a new prefix, as the "d" at
  // 129 shows, while a 300 step extends it, as the "/d" at 138 shows.
  std::int64_t now = 0;
  form->ListBoxFiles->SetClock([&] { return now; });
  // The second typed character is tried in both cases. Both must find the /dev/shm entry, so the
  // prefix search ignores case.
  for (const char* second : {"d", "D"}) {
    const QString a = Bmp("a.bmp", 3, 3), b = Bmp("b.bmp", 4, 4);
    // d is written into devFolder rather than folder, so its path begins with "/d".
    const QString d = devFolder.filePath("d.bmp");
    WriteBmp(d, 9, 8, [](int, int) { return RGB(1, 2, 3); });
    form->ListBoxFiles->clear();
    // c.bmp is never written, so row 2 names a vanished file. The rows are a, b, c, d.
    Append({a, b, devFolder.filePath("c.bmp"), d});
    ClickRow(0);
    ClickRow(2, Qt::ControlModifier);  // a vanished file: nothing is shown
    ASSERT_EQ(form->FFileName, a);

    now += 1000;
    // D first removes the selected rows 0 and 2, leaving b, d. Its character "d" then finds
    // nothing, since every entry starts with "/", so nothing is selected and a stays shown.
    QTest::keyClick(form->ListBoxFiles, Qt::Key_D);
    EXPECT_EQ(Entries(), QStringList({b, d}));
    EXPECT_EQ(form->ListBoxFiles->SearchPrefix(), "d");
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(form->FFileName, a);

    now += 1000;
    // "/" selects the first entry, b, and shows it.
    QTest::keyClick(form->ListBoxFiles, '/');
    EXPECT_EQ(form->FFileName, b);
    now += 300;
    // This key removes b, which "/" had selected. The prefix "/d" then selects d, now row 0, and
    // shows its 9 x 8 picture.
    QTest::keyClick(form->ListBoxFiles, second[0]);
    EXPECT_EQ(form->ListBoxFiles->SearchPrefix(), QString("/") + second);
    // The D key removed what "/" had selected before its "d" was searched.
    EXPECT_EQ(Entries(), QStringList({d})) << second;
    EXPECT_EQ(SelectedRows(), std::vector<int>({0})) << second;
    EXPECT_EQ(form->FFileName, d);
    EXPECT_EQ(Shown(), std::pair(9, 8));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileList, SelectingShowsTheEntryUnlessItsFileVanishedOrFailsToLoad) {
  // Row 0 is one, row 1 is gone (deleted at 157), row 2 is broken (text bytes) and row 3 is two.
  const QString one = Bmp("one.bmp", 11, 12), two = Bmp("two.bmp", 13, 14);
  const QString gone = Bmp("gone.bmp", 2, 2);
  const QString broken = folder.filePath("broken.bmp");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a bitmap at all");
  }
  ASSERT_TRUE(QFile::remove(gone));
  Append({one, gone, broken, two});

  ClickRow(0);
  EXPECT_EQ(form->FFileName, one);
  EXPECT_EQ(Shown(), std::pair(11, 12));
  // Moving onto a missing file shows nothing and raises no box.
  QTest::keyClick(form->ListBoxFiles, Qt::Key_Down);  // the vanished one
  EXPECT_EQ(form->FFileName, one);
  EXPECT_EQ(Shown(), std::pair(11, 12));
  EXPECT_TRUE(boxes.empty());
  // A file that exists but does not decode raises one box. The previous picture and name stay.
  QTest::keyClick(form->ListBoxFiles, Qt::Key_Down);  // the broken one
  EXPECT_EQ(boxes, std::vector<std::string>({"ビットマップイメージが不正です."}));
  EXPECT_EQ(form->FFileName, one);
  EXPECT_EQ(Shown(), std::pair(11, 12));
  ClickRow(3);
  EXPECT_EQ(form->FFileName, two);
  EXPECT_EQ(Shown(), std::pair(13, 14));
}

// Answers the next open dialog: `answer` sees it as it opens and confirms
// or cancels it.
void AnswerOpenDialog(std::function<void(QFileDialog&)> answer) {
  // A zero timer fires once the modal dialog's own event loop runs, so the dialog is already the
  // active modal widget. answer is copied into the lambda because the call returns before the
  // timer fires.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // A failed assertion here returns only from the lambda. The dialog is then left open.
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

TEST_F(FileList, OpenShowsTheChosenPictureAndTakesEvenANameWithoutFile) {
  const QString picture = Bmp("opened.bmp", 21, 22);
  QStringList filters;
  QString selected, preselectedName;
  AnswerOpenDialog([&](QFileDialog& dialog) {
    filters = dialog.nameFilters();
    selected = dialog.selectedNameFilter();
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    dialog.selectFile(picture);
    // accept is invoked by name as a slot, the same path the dialog's own OK button takes.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  QTest::mouseClick(form->ButtonOpen, Qt::LeftButton);
  const QStringList expected = {
      "すべて (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)",
      "JPEG イメージファイル (*.jpg)",
      "JPEG イメージファイル (*.jpeg)",
      "ビットマップ (*.bmp)",
      "アイコン (*.ico)",
      "エンハンス メタファイル (*.emf)",
      "メタファイル (*.wmf)",
  };
  EXPECT_EQ(filters, QStringList(expected));
  // The first dialog starts on the combined filter, the first in the list.
  EXPECT_EQ(selected, expected[0]);
  EXPECT_EQ(form->FFileName, picture);
  EXPECT_EQ(Shown(), std::pair(21, 22));

  // The next time: the filter and the name chosen last; a name of no file
  // becomes FFileName and leaves the picture.
  const QString missing = folder.filePath("missing.jpg");
  AnswerOpenDialog([&](QFileDialog& dialog) {
    selected = dialog.selectedNameFilter();
    preselectedName = dialog.selectedFiles().value(0);
    // expected[3] is the bitmap filter. The third dialog must find this filter preselected.
    dialog.selectNameFilter(expected[3]);
    dialog.selectFile(missing);
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  QTest::mouseClick(form->ButtonOpen, Qt::LeftButton);
  EXPECT_EQ(selected, expected[0]);
  EXPECT_EQ(preselectedName, picture);
  // A name with no file behind it still becomes FFileName, while the 21 x 22 picture stays in the
  // view.
  EXPECT_EQ(form->FFileName, missing);
  EXPECT_EQ(Shown(), std::pair(21, 22));

  AnswerOpenDialog([&](QFileDialog& dialog) {
    selected = dialog.selectedNameFilter();
    preselectedName = dialog.selectedFiles().value(0);
    // Rejecting the dialog reports no choice, so FFileName keeps missing.
    dialog.reject();
  });
  QTest::mouseClick(form->ButtonOpen, Qt::LeftButton);
  EXPECT_EQ(selected, expected[3]);
  EXPECT_EQ(preselectedName, missing);
  EXPECT_EQ(form->FFileName, missing);  // cancelling changes nothing
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileList, ClearEmptiesBothViewsAndTheNameButNotTheList) {
  const QString picture = Bmp("p.bmp", 40, 30);
  Append({picture, "/p/other.jpg"});
  ClickRow(0);
  ASSERT_EQ(Shown(), std::pair(40, 30));
  // A copy of the source graphic is put into the result view, so Clear has something to empty in
  // both views.
  form->ImageB->Picture().Assign(*form->ImageA->Graphic());
  QTest::mouseClick(form->ButtonClear, Qt::LeftButton);
  EXPECT_EQ(form->ImageA->Graphic(), nullptr);
  EXPECT_EQ(form->ImageB->Graphic(), nullptr);
  EXPECT_TRUE(form->FFileName.isEmpty());
  // Clear empties the views and the name but leaves the rows and the selection as they were.
  EXPECT_EQ(Entries(), QStringList({picture, "/p/other.jpg"}));
  EXPECT_EQ(SelectedRows(), std::vector<int>({0}));
  // The emptied source view keeps its size: a click there still picks X, Y.
  EXPECT_EQ(form->ImageA->size(), QSize(40, 30));
  // The pointer is placed at the same point the click reports.
  QCursor::setPos(form->ImageA->mapToGlobal(QPoint(33, 22)));
  QTest::mouseClick(form->ImageA, Qt::LeftButton, {}, QPoint(33, 22));
  EXPECT_EQ(form->UpDownX->Position(), 33);
  EXPECT_EQ(form->UpDownY->Position(), 22);
}

}  // namespace
}  // namespace glintmend
