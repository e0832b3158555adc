#pragma once
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "core/repair/SpotList.h"

namespace glintmend {

// The spot list beside the file list: a header saying what a conversion
// will do ("n 箇所を修正"), one line per spot ("X, Y, W", and for a found
// spot "k / n 枚" with its score), and buttons to find spots, load and save
// a spot file and remove the selected lines (Delete does it too while the
// list has the focus).
class TSpotListPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TSpotListPanel(QWidget* parent = nullptr);

  QLabel* Header;
  QListWidget* List;
  QPushButton* ButtonFind;
  QPushButton* ButtonLoad;
  QPushButton* ButtonSave;
  QPushButton* ButtonRemove;

  const std::vector<TListedSpot>& Spots() const noexcept { return spots_; }
  // Replaces the list.
  void SetSpots(std::vector<TListedSpot> spots);
  // A spot by hand; false (and nothing changes) when it is listed already.
  bool Add(const TListedSpot& spot);
  // Found spots, most certain first, without one near a listed spot; how
  // many were added.
  std::size_t AddFound(std::span<const TListedSpot> found);
  void RemoveSelected();

  // Replaces the list by a spot file's spots. A file that cannot be read,
  // is malformed or holds no spot is named in a box with its line, and
  // the list stays as it was.
  void LoadFile(const QString& path);
  // Writes the list as a spot file, found spots with their comment.
  void SaveFile(const QString& path);
  // The same through file dialogs.
  void Load();
  void Save();

  // While the list must not change (全て変換 or a detection runs), the
  // buttons and Delete wait.
  void SetLocked(bool locked);
  bool Locked() const noexcept { return locked_; }

  // A line was selected: its spot.
  std::function<void(const TSpot&)> OnSelect;
  // A line was double-clicked or Enter pressed on it.
  std::function<void(const TSpot&)> OnGoTo;
  // 修正箇所を検出 was pressed.
  std::function<void()> OnFind;
  // The list changed.
  std::function<void()> OnChange;

  // The header and a line as shown.
  static QString HeaderText(std::size_t count);
  static QString LineText(const TListedSpot& spot);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void Changed();
  void Selected(int row);
  void UpdateButtons();

  std::vector<TListedSpot> spots_;
  bool locked_ = false;
};

}  // namespace glintmend
