// The spot list in the window: its panel, finding spots, keeping the list,
// converting with it, going to a spot.
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <filesystem>

#include "../cli/CliRun.h"
#include "PlantedSet.h"
#include "WindowWithImages.h"
#include "core/Picture.h"
#include "core/files/FileIO.h"
#include "core/repair/Magnifier.h"
#include "core/repair/SpotFile.h"

namespace glintmend {
namespace {

// Helpers over the main-window fixture: SetSpot moves X, Y and W through their parameters, and
// Keys sends a shortcut to the form. Settings is the ini path the form is built with, and Listed
// reduces the panel's entries to plain spots for comparison.
class SpotListWindow : public WindowWithImages {
 protected:
  void SetSpot(int x, int y, int w) {
    form->UpDownX->Parameter().SetPosition(x);
    form->UpDownY->Parameter().SetPosition(y);
    form->UpDownW->Parameter().SetPosition(w);
  }
  void Keys(int key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(form.get(), Qt::Key(key), modifiers); }
  std::string Settings() const { return QFile::encodeName(folder.filePath("glintmend.ini")).toStdString(); }
  std::vector<TSpot> Listed() const { return SpotsOf(form->SpotPanel->Spots()); }
};

TEST_F(SpotListWindow, PanelStaysHiddenUntilASpotIsListedThenSitsRightOfTheFileList) {
  EXPECT_FALSE(form->SpotPanel->isVisible());
  EXPECT_EQ(form->ListBoxFiles->width(), form->SplitterFiles->width()) << "the designed layout";
  SetSpot(120, 80, 5);
  // Ctrl+Shift+A lists the spot taken from X, Y and W.
  Keys(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  Keys(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Listed(), (std::vector<TSpot>{{120, 80, 5}})) << "an equal spot is added once";
  ASSERT_TRUE(form->SpotPanel->isVisible());
  EXPECT_EQ(form->SpotPanel->Header->text(), "1 箇所を修正");
  EXPECT_GT(form->SpotPanel->x(), form->ListBoxFiles->geometry().right());
  EXPECT_EQ(form->SpotPanel->width(), 300);
  form->ListBoxFiles->setFocus();
  QTest::keyClick(form->ListBoxFiles, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->SpotPanel->List) << "after the file list in tab order";

  // Delete in the panel removes the spot; in the file list it removes files.
  Append({Bmp("a.bmp", 20, 20)});
  // The file list gets a current row before focus moves to the panel, so a Delete that reached the
  // file list would drop a.bmp; the file count of 1 shows that it did not.
  form->ListBoxFiles->setFocus();
  form->ListBoxFiles->setCurrentRow(0);
  form->SpotPanel->List->setCurrentRow(0);
  form->SpotPanel->List->setFocus();
  QTest::keyClick(form->SpotPanel->List, Qt::Key_Delete);
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(form->SpotPanel->isVisible()) << "hidden again once empty";
  EXPECT_EQ(form->ListBoxFiles->count(), 1);
}

TEST_F(SpotListWindow, CtrlFFindsThePlantedDefectsInOrderWithoutTheDecoys) {
  testing::TScratchDir photos;
  const std::vector<std::string> files = WritePlantedSet(photos);
  Append({QString::fromStdString(files[0]), QString::fromStdString(files[1])});
  // Only files 0 and 1 are in the list, so Ctrl+F refuses and no detection starts.
  Keys(Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(boxes.size(), 1u) << "two photos are too few";
  EXPECT_NE(boxes[0].find("3 枚以上"), std::string::npos) << boxes[0];
  EXPECT_EQ(form->Detection(), nullptr);

  for (std::size_t i = 2; i < files.size(); ++i) Append({QString::fromStdString(files[i])});
  // (5, 5, 3) lies away from both defects, so detection adds its spots after this one rather than
  // dropping any.
  SetSpot(5, 5, 3);
  Keys(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  Keys(Qt::Key_F, Qt::ControlModifier);
  ASSERT_NE(form->Detection(), nullptr);
  // While it runs, what could change its input or race it waits.
  EXPECT_FALSE(form->ButtonExecAll->isEnabled());
  EXPECT_FALSE(form->SpotPanel->ButtonFind->isEnabled());
  EXPECT_FALSE(form->UpDownX->isEnabled());
  // The click on the disabled button does nothing, so no batch starts alongside the detection.
  form->ButtonExecAll->click();
  EXPECT_EQ(form->Batch(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Detection() == nullptr; }, 60000));
  EXPECT_TRUE(form->ButtonExecAll->isEnabled());
  const std::vector<TSpot> listed = Listed();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], (TSpot{5, 5, 3})) << "what was listed stays first";
  EXPECT_TRUE(NearSpot(listed[1], {40, 30, 3}));
  EXPECT_TRUE(NearSpot(listed[2], {120, 90, 3}));
  EXPECT_TRUE(form->SpotPanel->Spots()[1].Found());
  EXPECT_EQ(boxes.size(), 1u) << "no box when spots were found and every photo read";

  // Found again: nothing new.
  Keys(Qt::Key_F, Qt::ControlModifier);
  // Both defects now lie within a pixel of listed entries, so the second run adds nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Detection() == nullptr; }, 60000));
  EXPECT_EQ(Listed(), listed);
}

TEST_F(SpotListWindow, ListAndPanelWidthSurviveARestartAndAFileWithoutThemKeepsItsBytes) {
  // The fixture's form is destroyed first, so the settings file is in its final state before its
  // bytes are read.
  form.reset();
  const std::vector<std::uint8_t> untouched = ReadWholeFile(Settings());
  form = std::make_unique<TFormMain>(QStringList{}, Settings());
  form.reset();
  EXPECT_EQ(ReadWholeFile(Settings()), untouched) << "a user who never lists a spot keeps the file";

  form = std::make_unique<TFormMain>(QStringList{}, Settings());
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // One manual and one found entry, then a width of 250. Destroying the form writes both to the
  // [Spots] section with CRLF line ends, and the found entry is written without its photos and
  // score.
  form->SpotPanel->SetSpots({{{300, 200, 5}}, {{10, 20, 3}, 4, 6, 80}});
  form->SetSpotPanelWidth(250);
  form.reset();
  const std::string text = testing::ReadFile(Settings());
  EXPECT_NE(text.find("[Spots]\r\nCount=2\r\nSpot1=300,200,5\r\nSpot2=10,20,3\r\nWidth=250\r\n"), std::string::npos)
      << text;

  form = std::make_unique<TFormMain>(QStringList{}, Settings());
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(Listed(), (std::vector<TSpot>{{300, 200, 5}, {10, 20, 3}}));
  // A restored list alone is enough to show the panel at the saved width.
  EXPECT_TRUE(form->SpotPanel->isVisible());
  EXPECT_EQ(form->SpotPanel->width(), 250);
}

// With a list, every conversion writes exactly what glintmend-cli --spots
// writes with the same list, with and without 無劣化; X, Y and W do not
// count.
TEST_F(SpotListWindow, ConversionsWithAListWriteWhatTheCliWrites) {
  const std::vector<TSpot> spots{{100, 70, 9}, {104, 72, 3}, {30, 40, 5}};
  const std::string jpeg = std::string(GLINTMEND_TESTDATA) + "/jpeg/libjpeg-turbo/testorig.jpg";
  struct Case { const char* what; bool all, lossless; int type; };
  const Case cases[] = {{"変換（保存有） as BMP", false, false, 0},  {"変換（保存有） as JPEG", false, false, 1},
                        {"変換（保存有） 無劣化", false, true, 0},   {"全て変換", true, false, 1},
                        {"全て変換 無劣化", true, true, 0}};
  for (const Case& c : cases) {
    // Each case gets fresh folders holding the same JPEG and gradient BMP, one for the window and
    // one for the CLI, so outputs of earlier cases are never compared.
    testing::TScratchDir windowDir, cliDir;
    for (const testing::TScratchDir* dir : {&windowDir, &cliDir}) {
      std::filesystem::copy_file(jpeg, *dir / "photo.jpg");
      WriteBmp(QString::fromStdString(*dir / "grad.bmp"), 160, 120,
               [](int x, int y) { return RGB(x, y * 2, (x * y) % 256); });
    }
    form->SpotPanel->SetSpots(ListedSpots(spots));
    // The single spot in X, Y and W differs from every listed one, so equal output proves it was
    // not applied.
    SetSpot(10, 10, 3);
    form->ComboBoxFileType->setCurrentIndex(c.type);
    form->UpDownQ->Parameter().SetPosition(85);
    form->Parameters.CheckBoxLossless->setChecked(c.lossless);
    // Clearing the file list leaves exactly this case's two files to convert.
    form->ListBoxFiles->clear();
    Append({QString::fromStdString(windowDir / "photo.jpg"), QString::fromStdString(windowDir / "grad.bmp")});
    // Convert-all runs as a batch and is awaited until it is gone; single conversions run once per
    // selected row.
    if (c.all) {
      form->ButtonExecAll->click();
      ASSERT_TRUE(QTest::qWaitFor([&] { return form->Batch() == nullptr; }, 60000));
    } else {
      for (int row : {0, 1}) {
        ClickRow(row);
        form->ButtonExec->click();
      }
    }
    std::string list;
    for (const TSpot& s : spots) list += FormatSpotLine(s);
    testing::WriteFile(cliDir / "spots.txt", list);
    // T and Q pass the window's file type index and quality 85 as CLI arguments.
    std::vector<std::string> args{"--spots", "spots.txt", "T=" + std::to_string(c.type), "Q=85"};
    if (c.lossless) args.push_back("--lossless");
    args.insert(args.end(), {"photo.jpg", "grad.bmp"});
    const testing::TRun run = testing::RunCli(cliDir, args);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cliDir.Path())) {
      const std::string name = entry.path().filename();
      // Only outputs have an underscore in their names; the inputs photo.jpg and grad.bmp and the
      // spots.txt list do not, so exactly two files are compared byte for byte.
      if (name.find('_') == std::string::npos) continue;
      EXPECT_EQ(testing::ReadFile(windowDir / name), testing::ReadFile(cliDir / name)) << c.what << ": " << name;
      ++compared;
    }
    EXPECT_EQ(compared, 2) << c.what;
    EXPECT_TRUE(boxes.empty()) << c.what << ": " << (boxes.empty() ? "" : boxes[0]);
  }
}

TEST_F(SpotListWindow, GoingToASpotCentresItAt400PercentOrMore) {
  Append({Bmp("big.bmp", 1200, 900)});
  ClickRow(0);
  form->SpotPanel->SetSpots({{{50, 60, 5}}, {{1000, 800, 3}}});
  form->ButtonExecView->click();
  // Maps the middle of the scroll viewport back to a picture pixel and accepts it within a
  // Manhattan distance of 1 pixel from the target.
  auto centred = [&](QPoint pixel) {
    const QPoint middle = form->ScrollBoxA->viewport()->rect().center();
    const QPoint shown = form->ImageA->PicturePoint(form->ImageA->mapFrom(form->ScrollBoxA->viewport(), middle));
    return (shown - pixel).manhattanLength() <= 1;
  };
  form->SpotPanel->List->setCurrentRow(1);
  // Return on row 1 goes to (1000, 800, 3): the view zooms to 400 %, X follows the line, and the
  // result view scrolls with the source.
  QTest::keyClick(form->SpotPanel->List, Qt::Key_Return);
  EXPECT_EQ(form->ImageA->Zoom(), 4.0);
  EXPECT_EQ(form->UpDownX->Position(), 1000) << "X, Y and W follow the line";
  EXPECT_TRUE(centred({1000, 800}));
  EXPECT_EQ(form->ScrollBoxB->horizontalScrollBar()->value(), form->ScrollBoxA->horizontalScrollBar()->value());

  QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
  SetSpot(50, 60, 5);
  // After one Ctrl+Plus the zoom is 6; Ctrl+G goes to the spot in X, Y and W without lowering it.
  QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(form->ImageA->Zoom(), 6.0) << "more than 400 % stays";
  EXPECT_TRUE(centred({50, 60})) << "near the corner too";
  EXPECT_EQ(Listed().size(), 2u) << "the list is not edited";
}

TEST_F(SpotListWindow, TheSourceViewsMenuAddsTheSpotUnderThePointer) {
  Append({Bmp("p.bmp", 300, 200)});
  ClickRow(0);
  SetSpot(50, 50, 7);
  // ViewPoint gives the view position of picture pixel (123, 45), and mapTo turns it into viewport
  // coordinates, which the context-menu signal carries.
  const QPoint at = form->ImageA->ViewPoint({123, 45});
  // The zero timer fires once an event loop runs, which the menu opened by the emit below
  // provides; it checks the three actions and triggers the first.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[1]->text(), "修正箇所ファイルを開く…");
    EXPECT_EQ(actions[2]->text(), "修正箇所を検出");
    EXPECT_EQ(actions[0]->text(), "ここを修正箇所に追加");
    actions[0]->trigger();
    menu->close();
  });
  emit form->ScrollBoxA->customContextMenuRequested(form->ImageA->mapTo(form->ScrollBoxA->viewport(), at));
  // The new spot takes the pointer's pixel and the W already set, 7, and X follows it.
  EXPECT_EQ(Listed(), (std::vector<TSpot>{{123, 45, 7}}));
  EXPECT_EQ(form->UpDownX->Position(), 123);
}

// The after-magnifier shows what the saving conversion then writes: the
// repair of every listed spot, and with 無劣化 the JPEG's lossless repair as
// it decodes.
TEST_F(SpotListWindow, TheAfterMagnifierShowsWhatIsWritten) {
  const std::string jpeg = std::string(GLINTMEND_TESTDATA) + "/jpeg/libjpeg-turbo/testorig.jpg";
  std::filesystem::copy_file(jpeg, QFile::encodeName(folder.filePath("photo.jpg")).toStdString());
  const QString bmp = Bmp("grad.bmp", 160, 120, [](int x, int y) { return RGB(x, y * 2, (x * y) % 256); });
  // The first case repairs two spots in a BMP. The second converts the JPEG losslessly with no
  // list, and the third adds the list to that and expects photo__.jpg as the written name.
  struct Case { QString source, written; bool lossless; std::vector<TSpot> list; };
  const Case cases[] = {
      {bmp, "grad_.bmp", false, {{100, 70, 9}, {104, 72, 5}}},
      {folder.filePath("photo.jpg"), "photo_.jpg", true, {}},
      {folder.filePath("photo.jpg"), "photo__.jpg", true, {{100, 70, 9}, {104, 72, 5}}},
  };
  for (const Case& c : cases) {
    form->SpotPanel->SetSpots(ListedSpots(c.list));
    form->Parameters.CheckBoxLossless->setChecked(c.lossless);
    form->ShowSource(c.source);
    SetSpot(102, 71, 9);
    // The after-magnifier is grabbed before converting. The written file is then reloaded and
    // magnified around (102, 71) into a 50 by 50 buffer, and every pixel must match the grab.
    const QImage shown = Grab(form->PaintBoxB);
    form->ButtonExec->click();
    TPicture written;
    written.LoadFromFile(QFile::encodeName(folder.filePath(c.written)).toStdString());
    TBitmap raster;
    written.AssignTo(raster);
    std::vector<std::uint32_t> pixels(50 * 50, 0);
    DrawMagnifiedSquare(raster, 102, 71, {pixels.data(), 50, 50, 50});
    int differing = 0;
    // Rows are capped by the grab's height in case the widget is shorter than 50 pixels.
    for (int y = 0; y < std::min(50, shown.height()); ++y)
      for (int x = 0; x < 50; ++x) differing += shown.pixel(x, y) != pixels[std::size_t(y) * 50 + std::size_t(x)];
    EXPECT_EQ(differing, 0) << c.written.toStdString();
  }
}

}  // namespace
}  // namespace glintmend
