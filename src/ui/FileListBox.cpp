/*
 * Extends QListWidget with a capacity limit, its own type-ahead search, and OnClick, which only
 * user input fires. Each mouse and key handler runs Qt's handling inside NotifyingChanges, which
 * clears changed_, lets the selection model's signals set it, and calls OnClick afterwards if they
 * did. The type-ahead keeps a prefix, which a steady clock resets after a pause, and matches it
 * case-insensitively from the top.
 */
#include "ui/FileListBox.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>

#include <algorithm>
#include <chrono>
#include <vector>

#include "settings/CommandLineFiles.h"
#include "ui/ErrorDisplay.h"

namespace glintmend {

namespace {

std::int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  // A steady clock is not moved by wall-clock changes, so pauses are measured correctly.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A character for the search: printable text typed without Ctrl, Alt or Meta.
bool IsTypedCharacter(const QKeyEvent& event) {
  // Shift is allowed, so capitals and symbols count as typed.
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = event.text();
  if (text.isEmpty()) return false;
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
}

}  // namespace

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent), clock_(SteadyMilliseconds) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSortingEnabled(false);
  setUniformItemSizes(true);
  // Both only mark a change; OnClick runs later, from NotifyingChanges.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { changed_ = true; });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { changed_ = true; });
}

void TFileListBox::Append(const QString& name) {
  // The check comes before adding, so the list never holds more than Capacity entries.
  if (count() >= Capacity) throw EInsertLineError();
  addItem(name);
}

bool TFileListBox::AppendCommandLineFiles(const QStringList& arguments) {
  std::vector<std::string> args;
  // encodeName gives the file system's local encoding, which CommandLineFiles works on; decodeName
  // converts each result back.
  for (const QString& argument : arguments) args.push_back(QFile::encodeName(argument).toStdString());
  const std::vector<std::string> files =
      CommandLineFiles(args, QFile::encodeName(QDir::currentPath()).toStdString());
  for (const std::string& file : files) Append(QFile::decodeName(QByteArray::fromStdString(file)));
  return !files.empty();
}

std::vector<std::string> TFileListBox::Entries() const {
  std::vector<std::string> names;
  names.reserve(std::size_t(count()));
  for (int i = 0; i < count(); ++i) names.push_back(item(i)->text().toStdString());
  return names;
}

void TFileListBox::SelectEntry(int row) {
  if (row < 0 || row >= count()) return;
  clearSelection();
  setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

bool TFileListBox::event(QEvent* event) {
  // Returning true marks the events as handled, so neither keyPressEvent nor OnKeyDown sees them.
  if (!keysEnabled_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) return true;
  return QListWidget::event(event);
}

void TFileListBox::RemoveSelected() {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  // The blocker silences the list's own signals, but the selection model's still set changed_,
  // hence the reset below.
  const QSignalBlocker blocker(this);
  setUpdatesEnabled(false);
  // Going from the last row back keeps earlier removals from shifting rows still to be removed;
  // takeItem hands over the item, hence the delete.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) delete takeItem(*row);
  setUpdatesEnabled(true);
  changed_ = false;
}

void TFileListBox::Click() {
  // Guard sends an exception from OnClick to the error box instead of into Qt.
  if (OnClick) Guard(OnClick);
}

template <class Step>
void TFileListBox::NotifyingChanges(Step&& step) {
  // Cleared first, so only changes made during `step` count.
  changed_ = false;
  step();
  if (changed_) {
    changed_ = false;
    Click();
  }
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
  // OnKeyDown sees every key first, but the list handles the key afterwards regardless.
  if (OnKeyDown) Guard([&] { OnKeyDown(*event); });
  if (IsTypedCharacter(*event)) {
    TypeAhead(event->text());
  } else if (event->key() == Qt::Key_Backspace &&
             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    TypeAheadBackspace();
  } else {
    // Keys other than typed characters and plain Backspace, such as arrows and Home, take Qt's
    // path.
    NotifyingChanges([&] { QListWidget::keyPressEvent(event); });
  }
}

void TFileListBox::TypeAhead(const QString& text) {
  const std::int64_t now = clock_();
  // "a" at 1000 ms and "b" at 1400 ms give "ab"; "c" at 1900 ms is 500 ms later, so it starts a
  // new prefix "c".
  if (!typedBefore_ || now - lastTyped_ >= kTypeAheadPause) prefix_.clear();
  typedBefore_ = true;
  lastTyped_ = now;
  prefix_ += text;
  SearchPrefixFromTop();
}

void TFileListBox::TypeAheadBackspace() {
  typedBefore_ = true;
  // Backspace also restarts the pause.
  lastTyped_ = clock_();
  if (!prefix_.isEmpty()) prefix_.chop(1);
  if (!prefix_.isEmpty()) {
    SearchPrefixFromTop();
    return;
  }
  if (count() == 0) return;
  // With the prefix emptied, the current entry moves to the top without changing the selection
  // (NoUpdate), and OnClick runs anyway.
  selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
  scrollToItem(item(0));
  changed_ = false;
  Click();
}

void TFileListBox::SearchPrefixFromTop() {
  for (int row = 0; row < count(); ++row) {
    // Matching starts at the first entry, not the current one; with no match nothing changes and
    // OnClick does not run, but the prefix keeps the character.
    if (!item(row)->text().startsWith(prefix_, Qt::CaseInsensitive)) continue;
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(row));
    // OnClick runs directly, once, even when the match was already the selected entry.
    changed_ = false;
    Click();
    return;
  }
}

void TFileListBox::mousePressEvent(QMouseEvent* event) {
  NotifyingChanges([&] { QListWidget::mousePressEvent(event); });
}

void TFileListBox::mouseMoveEvent(QMouseEvent* event) {
  NotifyingChanges([&] { QListWidget::mouseMoveEvent(event); });
}

void TFileListBox::mouseReleaseEvent(QMouseEvent* event) {
  NotifyingChanges([&] { QListWidget::mouseReleaseEvent(event); });
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  NotifyingChanges([&] { QListWidget::mouseDoubleClickEvent(event); });
}

}  // namespace glintmend
