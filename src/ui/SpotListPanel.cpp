/*
 * A panel listing spots to repair, with buttons to find, load, save and remove them. spots_ holds
 * the data and the QListWidget mirrors it row for row through Refresh; every change of the data
 * goes through Changed, which refreshes and then calls OnChange. A new current row or a click
 * reports its spot through OnSelect, and activating a row reports it through OnGoTo. While locked,
 * finding, loading and removing are refused, but saving is still allowed.
 */
#include "ui/SpotListPanel.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/repair/SpotFile.h"
#include "ui/ErrorDisplay.h"

namespace glintmend {

TSpotListPanel::TSpotListPanel(QWidget* parent) : QWidget(parent) {
  Header = new QLabel(this);
  List = new QListWidget(this);
  // Several rows can be selected, so RemoveSelected can drop them together.
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The filter lets the Delete key remove the selected rows.
  List->installEventFilter(this);
  ButtonFind = new QPushButton(tr("修正箇所を検出"), this);
  ButtonLoad = new QPushButton(tr("開く…"), this);
  ButtonSave = new QPushButton(tr("保存…"), this);
  ButtonRemove = new QPushButton(tr("削除"), this);
  // With autoDefault off, none of the buttons becomes the default button of a dialog the panel
  // sits in.
  for (QPushButton* button : {ButtonFind, ButtonLoad, ButtonSave, ButtonRemove}) button->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(2);
  for (QPushButton* button : {ButtonFind, ButtonLoad, ButtonSave, ButtonRemove}) buttons->addWidget(button);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(Header);
  layout->addWidget(List, 1);
  layout->addLayout(buttons);
  setTabOrder(List, ButtonFind);
  setTabOrder(ButtonFind, ButtonLoad);
  setTabOrder(ButtonLoad, ButtonSave);
  setTabOrder(ButtonSave, ButtonRemove);

  // Both a change of the current row and a click report the selection, so clicking the row that is
  // already current reports it again.
  connect(List, &QListWidget::currentRowChanged, this, [this](int row) { Guard([&] { Selected(row); }); });
  connect(List, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    Guard([&] { Selected(List->row(item)); });
  });
  connect(List, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const int row = List->row(item);
    // Rows outside spots_ are ignored, as they are in Selected.
    if (OnGoTo && row >= 0 && std::size_t(row) < spots_.size()) Guard([&] { OnGoTo(spots_[std::size_t(row)].spot); });
  });
  connect(List, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(ButtonFind, &QPushButton::clicked, this, [this] {
    if (OnFind) Guard(OnFind);
  });
  connect(ButtonLoad, &QPushButton::clicked, this, [this] { Guard([&] { Load(); }); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { Guard([&] { Save(); }); });
  connect(ButtonRemove, &QPushButton::clicked, this, [this] { Guard([&] { RemoveSelected(); }); });
  Refresh();
}

QString TSpotListPanel::HeaderText(std::size_t count) { return tr("%n 箇所を修正", nullptr, int(count)); }

QString TSpotListPanel::LineText(const TListedSpot& s) {
  QString text = QString("%1, %2, %3").arg(s.spot.X).arg(s.spot.Y).arg(s.spot.W);
  // Spots that were found also show their photo count and score.
  if (s.Found()) text += "    " + tr("%1 / %2 枚、スコア %3").arg(s.photos).arg(s.photoCount).arg(s.score);
  return text;
}

void TSpotListPanel::SetSpots(std::vector<TListedSpot> spots) {
  spots_ = std::move(spots);
  Changed();
}

bool TSpotListPanel::Add(const TListedSpot& spot) {
  // A spot AddListedSpot rejects leaves both the list and OnChange alone.
  if (!AddListedSpot(spots_, spot)) return false;
  Changed();
  // The added spot is assumed to be in the last row, which is made current.
  List->setCurrentRow(List->count() - 1);
  return true;
}

std::size_t TSpotListPanel::AddFound(std::span<const TListedSpot> found) {
  const std::size_t added = MergeFoundSpots(spots_, found);
  // OnChange fires only when something was merged in.
  if (added > 0) Changed();
  return added;
}

void TSpotListPanel::RemoveSelected() {
  if (locked_) return;
  std::vector<TListedSpot> kept;
  // Rows map one to one onto spots_, so the unselected rows are the spots kept.
  for (int row = 0; row < List->count(); ++row)
    if (!List->item(row)->isSelected()) kept.push_back(spots_[std::size_t(row)]);
  // With nothing selected, nothing changes and OnChange is not called.
  if (kept.size() == spots_.size()) return;
  const int current = List->currentRow();
  spots_ = std::move(kept);
  Changed();
  // The current row keeps its index, clamped to the last row: removing rows 3 and 4 of five with
  // row 4 current leaves row 2 current. NoUpdate moves the current item without selecting it.
  if (!spots_.empty()) List->setCurrentRow(std::min(current, List->count() - 1), QItemSelectionModel::NoUpdate);
}

void TSpotListPanel::LoadFile(const QString& path) {
  if (locked_) return;
  std::vector<TSpot> spots;
  try {
    spots = ReadSpotFile(path.toStdString());
  } catch (const ESpotFileError& error) {
    ShowMessageBox({window()->windowTitle(),
                    tr("修正箇所ファイルを読み込めません。") + u'\n' + QString::fromStdString(error.what()),
                    TMessageBox::TIcon::Critical});
    return;
  }
  SetSpots(ListedSpots(spots));
}

// Allowed while locked; from the Save button, errors raised here are caught by the Guard around
// the click.
void TSpotListPanel::SaveFile(const QString& path) { WriteSpotList(path.toStdString(), spots_); }

namespace {

QString SpotFileFilter() {
  return TSpotListPanel::tr("修正箇所ファイル (*.txt)") + ";;" + TSpotListPanel::tr("すべてのファイル (*)");
}

}  // namespace

void TSpotListPanel::Load() {
  if (locked_) return;
  // An empty path means the dialog was cancelled.
  const QString path = QFileDialog::getOpenFileName(this, tr("修正箇所ファイルを開く"), QString(), SpotFileFilter());
  if (!path.isEmpty()) LoadFile(path);
}

void TSpotListPanel::Save() {
  const QString path = QFileDialog::getSaveFileName(this, tr("修正箇所ファイルを保存"), "spots.txt", SpotFileFilter());
  if (!path.isEmpty()) SaveFile(path);
}

void TSpotListPanel::SetLocked(bool locked) {
  locked_ = locked;
  UpdateButtons();
}

bool TSpotListPanel::eventFilter(QObject* watched, QEvent* event) {
  // Delete is consumed even when nothing is selected or the panel is locked; RemoveSelected then
  // does nothing.
  if (watched == List && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    Guard([&] { RemoveSelected(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TSpotListPanel::Refresh() {
  // Signals are blocked while the rows are rebuilt, so clearing and refilling reports no
  // selection; UpdateButtons is therefore called directly.
  const QSignalBlocker block(List);
  List->clear();
  for (const TListedSpot& s : spots_) List->addItem(LineText(s));
  Header->setText(HeaderText(spots_.size()));
  UpdateButtons();
}

void TSpotListPanel::Changed() {
  Refresh();
  if (OnChange) OnChange();
}

void TSpotListPanel::Selected(int row) {
  // Negative or out-of-range rows, such as -1 from a cleared list, are ignored.
  if (OnSelect && row >= 0 && std::size_t(row) < spots_.size()) OnSelect(spots_[std::size_t(row)].spot);
}

void TSpotListPanel::UpdateButtons() {
  ButtonFind->setEnabled(!locked_);
  ButtonLoad->setEnabled(!locked_);
  // Saving needs only a spot to write; the lock does not matter.
  ButtonSave->setEnabled(!spots_.empty());
  ButtonRemove->setEnabled(!locked_ && !List->selectedItems().isEmpty());
}

}  // namespace glintmend
