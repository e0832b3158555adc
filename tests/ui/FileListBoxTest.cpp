/*
 * Tests TFileListBox: type-ahead search under a clock the test sets by hand, OnClick on selection
 * changes from mouse and keys, RemoveSelected, the order of OnKeyDown against the search, and
 * Capacity. ListFixture builds a shown, focused list of paths and records every OnClick together
 * with the row that was current at that moment.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "ui/FileListBox.h"

namespace glintmend {
namespace {

// A shown list of paths whose clock the test moves by hand, recording every
// OnClick with the current row it saw.
struct ListFixture {
  TFileListBox box;
  // The clock starts at 1000 and moves only when a test adds to it.
  std::int64_t now = 1000;
  std::vector<int> clicks;

  explicit ListFixture(const QStringList& names) {
    for (const QString& name : names) box.Append(name);
    box.SetClock([this] { return now; });
    box.OnClick = [this] { clicks.push_back(box.currentRow()); };
    box.resize(400, 200);
    box.show();
    box.setFocus();
  }
  QPoint RowCentre(int row) { return box.visualItemRect(box.item(row)).center(); }
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int row = 0; row < box.count(); ++row)
      if (box.item(row)->isSelected()) rows.push_back(row);
    return rows;
  }
};

// "/Data" and "/data" differ only in case, and "/dev" shares "/d" with both. This lets the cases
// show that matching ignores case and that the first match wins.
const QStringList kPaths = {"/home/a.jpg", "/Data/x.jpg", "/data/y.bmp", "/dev/z.JPG"};

TEST(FileListBox, TypeAheadPicksTheFirstEntryBeginningWithThePrefix) {
  struct Step { QString keys; std::int64_t pauseBefore; };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    QString prefix;
    int current;             // -1: nothing picked
    std::vector<int> clicks;  // rows seen by OnClick, in order
  };
  // For example, in "/DE" the '/' picks row 0, "/D" picks "/Data" in row 1, and "/DE" skips both
  // "/Data" and "/data" to reach "/dev" in row 3. A pause of 500 or more starts a new prefix,
  // while 499 still extends the old one. Reaching the empty prefix reports row 0 again even when
  // it is already current.
  const Case cases[] = {
      {"a letter no path begins with", {{"d", 0}}, "d", -1, {}},
      {"slash then d, either case", {{"/", 0}, {"d", 100}}, "/d", 1, {0, 1}},
      {"capital letters match small ones", {{"/", 0}, {"D", 100}, {"E", 100}}, "/DE", 3, {0, 1, 3}},
      {"just under the pause extends", {{"/", 0}, {"d", 499}}, "/d", 1, {0, 1}},
      {"the pause starts a new prefix", {{"/", 0}, {"d", 500}}, "d", 0, {0}},
      {"backspace shortens the prefix", {{"/de", 0}, {"\b", 10}}, "/d", 1, {0, 1, 3, 1}},
      {"backspace to empty makes the first entry current", {{"/d", 0}, {"\b\b", 10}}, "", 0, {0, 1, 0, 0}},
      {"a prefix that matches nothing keeps the last pick", {{"/dx", 0}}, "/dx", 1, {0, 1}},
  };
  for (const Case& c : cases) {
    ListFixture list(kPaths);
    for (const Step& step : c.steps) {
      // The pause comes before a step's keys. Keys within one step arrive with no time between
      // them.
      list.now += step.pauseBefore;
      for (QChar ch : step.keys) {
        if (ch == u'\b')
          QTest::keyClick(&list.box, Qt::Key_Backspace);
        else
          QTest::keyClick(&list.box, ch.toLatin1());
      }
    }
    EXPECT_EQ(list.box.SearchPrefix().toStdString(), c.prefix.toStdString()) << c.name;
    EXPECT_EQ(list.clicks, c.clicks) << c.name;
    EXPECT_EQ(list.box.currentRow(), c.current) << c.name;
    // The selection is checked only when a non-empty prefix picked a row.
    if (c.current >= 0 && !c.prefix.isEmpty()) {
      EXPECT_EQ(list.SelectedRows(), std::vector<int>{c.current}) << c.name;
    }
  }
}

TEST(FileListBox, MouseAndKeyboardSelectionChangesRunOnClick) {
  ListFixture list(kPaths);
  EXPECT_TRUE(list.clicks.empty());  // adding entries is no selection change

  QTest::mouseClick(list.box.viewport(), Qt::LeftButton, {}, list.RowCentre(2));
  EXPECT_EQ(list.clicks, std::vector<int>({2}));
  EXPECT_EQ(list.SelectedRows(), std::vector<int>({2}));

  // Clicking the one selected entry again changes nothing.
  QTest::mouseClick(list.box.viewport(), Qt::LeftButton, {}, list.RowCentre(2));
  EXPECT_EQ(list.clicks.size(), 1u);

  // Ctrl adds row 0 and reports it. Shift then reports row 3, and Up leaves row 2 as the only
  // selected row.
  QTest::mouseClick(list.box.viewport(), Qt::LeftButton, Qt::ControlModifier, list.RowCentre(0));
  EXPECT_EQ(list.SelectedRows(), std::vector<int>({0, 2}));
  QTest::mouseClick(list.box.viewport(), Qt::LeftButton, Qt::ShiftModifier, list.RowCentre(3));
  QTest::keyClick(&list.box, Qt::Key_Up);
  EXPECT_EQ(list.clicks, std::vector<int>({2, 0, 3, 2}));
  EXPECT_EQ(list.SelectedRows(), std::vector<int>({2}));

  // Ctrl toggling the current entry off: it stays current, and is shown.
  QTest::mouseClick(list.box.viewport(), Qt::LeftButton, Qt::ControlModifier, list.RowCentre(2));
  EXPECT_TRUE(list.SelectedRows().empty());
  EXPECT_EQ(list.clicks.back(), 2);
  EXPECT_EQ(list.clicks.size(), 5u);
}

TEST(FileListBox, RemovingSelectedEntriesKeepsTheOthersInOrderWithoutOnClick) {
  struct Case { std::vector<int> selected; QStringList left; };
  const Case cases[] = {
      {{0, 2}, {"/Data/x.jpg", "/dev/z.JPG"}},
      {{1, 2, 3}, {"/home/a.jpg"}},
      {{}, kPaths},
      {{0, 1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    ListFixture list(kPaths);
    for (int row : c.selected) list.box.item(row)->setSelected(true);
    list.box.RemoveSelected();
    QStringList left;
    for (int row = 0; row < list.box.count(); ++row) left.append(list.box.item(row)->text());
    EXPECT_EQ(left, c.left);
    EXPECT_TRUE(list.clicks.empty());
    // Removal leaves the list with updates enabled.
    EXPECT_TRUE(list.box.updatesEnabled());
  }
}

TEST(FileListBox, AKeyGoesToOnKeyDownBeforeTheSearchSeesItsCharacter) {
  ListFixture list(kPaths);
  std::vector<std::pair<int, QString>> seen;  // key and the prefix at that moment
  list.box.OnKeyDown = [&](QKeyEvent& event) {
    const int key = event.key();
    // The modifier keys are left out so that `seen` holds one pair for each key clicked.
    if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt)
      seen.emplace_back(key, list.box.SearchPrefix());
  };
  list.now += 1000;
  QTest::keyClick(&list.box, '/');
  QTest::keyClick(&list.box, Qt::Key_D, Qt::ShiftModifier);
  QTest::keyClick(&list.box, Qt::Key_Delete);
  ASSERT_EQ(seen.size(), 3u);
  // OnKeyDown sees the prefix from before its own character: "/" while D is down.
  EXPECT_EQ(seen[1], std::make_pair(int(Qt::Key_D), QString("/")));
  EXPECT_EQ(seen[2].first, int(Qt::Key_Delete));
  EXPECT_EQ(list.box.SearchPrefix().toStdString(), "/d");  // Delete types nothing

  // Ctrl and Alt with a letter reach OnKeyDown but type nothing.
  QTest::keyClick(&list.box, Qt::Key_D, Qt::ControlModifier);
  QTest::keyClick(&list.box, Qt::Key_D, Qt::AltModifier);
  // Five means the three keys above plus Ctrl+D and Alt+D.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(list.box.SearchPrefix().toStdString(), "/d");
}

TEST(FileListBox, AFullListRefusesAnotherEntry) {
  TFileListBox box;
  // With a capacity of 2, the third Append throws, and the list keeps its two entries.
  box.Capacity = 2;
  box.Append("/a.jpg");
  box.Append("/b.jpg");
  try {
    box.Append("/c.jpg");
    FAIL() << "no error";
  } catch (const EInsertLineError& error) {
    EXPECT_STREQ(error.what(), "行を挿入できません");
  }
  EXPECT_EQ(box.count(), 2);
}

}  // namespace
}  // namespace glintmend
