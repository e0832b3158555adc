#pragma once
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/Errors.h"

namespace glintmend {

// The list cannot take another entry.
class EInsertLineError : public Exception {
 public:
  EInsertLineError() : Exception(TMessageId::InsertLine, {}) {}
};

// The file list: full paths, unsorted, extended selection (a click selects
// one entry, Shift extends, Ctrl toggles), with a type-ahead search of its
// own in place of Qt's.
class TFileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  // The selection or the current entry changed by mouse or keyboard, or the
  // type-ahead search picked an entry. Changes made by the program (adding,
  // removing) do not run it.
  std::function<void()> OnClick;
  // A key went down while the list has the focus, before the list handles
  // it (its character then reaches the type-ahead search).
  std::function<void(QKeyEvent& event)> OnKeyDown;

  // Appends a name as the new last entry; fails with EInsertLineError when
  // the list already holds Capacity entries.
  void Append(const QString& name);
  int Capacity = INT_MAX;
  // Appends the files named among a command line's arguments, as a drop
  // would list them (CommandLineFiles); true when any was listed.
  bool AppendCommandLineFiles(const QStringList& arguments);
  // Every entry's name, in list order.
  std::vector<std::string> Entries() const;
  // Selects only the entry at `row` and makes it the current one, as a
  // program change: OnClick does not run. Nothing happens for a row that is
  // not there.
  void SelectEntry(int row);

  // While keys are disabled, the list takes no key at all (removal, search,
  // moving); mouse picking still works.
  void SetKeysEnabled(bool enabled) noexcept { keysEnabled_ = enabled; }

  // The keys that remove the selected entries: Delete and D, whatever the
  // modifiers.
  static bool IsRemoveKey(int key) noexcept { return key == Qt::Key_Delete || key == Qt::Key_D; }
  // Removes every selected entry, last index first; redrawing is suspended
  // meanwhile and OnClick does not run.
  void RemoveSelected();

  // Characters typed within this many milliseconds of each other extend the
  // search prefix; a later one starts a new prefix.
  static constexpr std::int64_t kTypeAheadPause = 500;
  // Milliseconds of a steady clock; tests put their own in place.
  using TClock = std::function<std::int64_t()>;
  void SetClock(TClock clock) { clock_ = std::move(clock); }
  const QString& SearchPrefix() const noexcept { return prefix_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyboardSearch(const QString&) override {}  // the search below replaces it
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Runs an input step of the list and then OnClick when it changed the
  // selection or the current entry.
  template <class Step>
  void NotifyingChanges(Step&& step);
  void Click();
  void TypeAhead(const QString& text);
  void TypeAheadBackspace();
  void SearchPrefixFromTop();

  TClock clock_;
  QString prefix_;
  std::int64_t lastTyped_ = 0;
  bool typedBefore_ = false;
  bool changed_ = false;
  bool keysEnabled_ = true;
};

}  // namespace glintmend
