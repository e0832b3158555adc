#pragma once
#include <QComboBox>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

#include "core/pixels/Raster.h"
#include "ui/FileListBox.h"
#include "ui/ImageView.h"
#include "ui/ListPane.h"
#include "ui/OpenPictureDialog.h"
#include "ui/PaintBox.h"
#include "ui/ParameterWidgets.h"
#include "ui/ScrollBox.h"
#include "ui/SpinEdit.h"
#include "ui/SpotListPanel.h"
#include "ui/WindowBatch.h"
#include "ui/WindowDetection.h"
#include "ui/ZoomController.h"

namespace glintmend {

// The main window: a tool panel on top, the source and the result view side
// by side below it, the file list at the bottom. It shows state and forwards
// to the conversions: its handlers read the controls and hand plain values
// to `conversion` and `settings`; one UpdateActions sets what is enabled.
class TFormMain : public QWidget {
  Q_OBJECT
 public:
  // Builds the controls, then runs FormCreate with the given command-line
  // arguments (the program's own path excluded). The settings are kept in
  // the file at settingsPath.
  TFormMain(const QStringList& arguments, std::string settingsPath);
  // Runs FormDestroy.
  ~TFormMain() override;

  // Controls, which the user (and a test, through real events) works with.
  // Qt parents own them.
  QFrame* Panel1;
  QPushButton* ButtonExec;
  TImageView* ImageA;
  QSplitter* Splitter1;  // holds ScrollBoxA and ScrollBoxB
  TImageView* ImageB;
  TLabeledEdit* LabelEditX;
  TLabeledEdit* LabelEditY;
  TUpDown* UpDownX;
  TUpDown* UpDownY;
  TPaintBox* PaintBoxA;
  QPushButton* ButtonClear;
  QPushButton* ButtonOpen;
  std::unique_ptr<TOpenPictureDialog> OpenPicDlg;
  TPaintBox* PaintBoxB;
  TScrollBox* ScrollBoxA;
  TScrollBox* ScrollBoxB;
  TFileListBox* ListBoxFiles;
  TLabeledEdit* LabelEditW;
  TUpDown* UpDownW;
  QPushButton* ButtonExecAll;
  QSplitter* Splitter2;  // holds Splitter1 and SplitterFiles
  // Holds ListBoxFiles and, on its right, SpotPanel.
  QSplitter* SplitterFiles;
  // The spot list; hidden while it is empty.
  TSpotListPanel* SpotPanel;
  // Both views zoom together; owned by ScrollBoxA.
  TZoomController* Zoom;
  QComboBox* ComboBoxFileType;
  QLabel* Label1;
  TLabeledEdit* LabelEditJpgComp;
  TUpDown* UpDownQ;
  QPushButton* ButtonExecView;

  // The controls of X, Y, W, Q, the save type and 無劣化 (the same as
  // above, and the 無劣化 check box), and what is read from them.
  TParameterWidgets Parameters;
  // The file list's height.
  std::unique_ptr<TListPane> ListPane;

  // The source image last chosen; empty for none.
  QString FFileName;

  // Shows a source image as the list and the open dialog do: OpenImage,
  // then the path becomes FFileName, also when no file is there (the view
  // then stays as it was). A load that fails leaves FFileName as it was.
  void ShowSource(const QString& path);

  // 全て変換 running; null when none is.
  TWindowBatch* Batch() const noexcept { return FBatch.get(); }
  // 修正箇所を検出 running; null when none is.
  TWindowDetection* Detection() const noexcept { return FDetection.get(); }

  // The spot list's commands: the current X, Y, W added; a detection over
  // the listed files started; both views centred on the current X, Y at
  // 400 % or more.
  void AddCurrentSpot();
  void FindSpots();
  void GoToCurrentSpot();
  // The spot list panel's width; kept while it is hidden.
  std::int32_t SpotPanelWidth() const;
  void SetSpotPanelWidth(std::int32_t width);

 protected:
  // The window's own events to their handlers: resizing, the first show,
  // closing, files dragged and dropped from the file manager.
  bool event(QEvent* event) override;

 private:
  // Sets every control's enabled state from the window's state: while a
  // batch runs, nothing that could change it or race it works.
  void UpdateActions();
  // Asks both magnifiers to repaint; requests merge until the next paint.
  void RepaintMagnifiers();

  // Start-up, shutdown, layout.
  void FormCreate(const QStringList& arguments);
  void FormDestroy();
  void FormResize();
  void AlignPanes();

  // Conversion.
  void ButtonExecClick(QObject* sender);
  void ButtonExecAllClick();
  void OpenImage(const QString& path);
  // The parameters as the conversions read them, with the spot list.
  TSpinConversionParameters ConversionParameters() const;

  // Spot list.
  void SpotListChanged();
  void SpotSelected(const TSpot& spot);
  void GoToSpot(const TSpot& spot);
  void DetectionFinished(const TWindowDetection::TOutcome& outcome);
  void ImageAContextMenu(QPoint at);

  // Settings file.
  void ReadSettings();
  void WriteSettings();

  // File list.
  void WMDropFiles(QDropEvent& event);
  void ListBoxFilesClick();
  void ListBoxFilesKeyDown(QKeyEvent& event);
  void ButtonOpenClick();
  void ButtonClearClick();

  // Magnifiers and picking.
  void PaintBoxAPaint(QPainter& canvas);
  void PaintBoxBPaint(QPainter& canvas);
  void ImageAClick();
  void LabelEditXChange();

  // State.
  QString FExeDir;  // the executable's folder, ending in "/"
  std::unique_ptr<TBitmap> FPreviewBitmap;  // the part of the picture PaintBoxA shows
  std::unique_ptr<TBitmap> FWorkBitmap;     // the single conversion's raster
  std::unique_ptr<TBitmap> FAfterBitmap;    // PaintBoxB's repaired part
  // PaintBoxB's rows of the lossless repair, kept while the file, the
  // spots and the rows stay.
  struct TLosslessBand {
    const void* data = nullptr;
    std::vector<TSpot> spots;
    int top = 0;
    TBitmap band;
  } FLosslessBand;
  std::unique_ptr<TWindowBatch> FBatch;     // the batch running, if one is
  std::unique_ptr<TWindowDetection> FDetection;  // the detection running, if one is
  std::int32_t spotPanelWidth_;  // while the panel is hidden
  std::string settingsPath_;
};

// Makes the window's controls at their places (UnitMainControls.cpp); the
// window connects their handlers.
void CreateControls(TFormMain& form);
// Gives the buttons their keys (UnitMainKeys.cpp).
void CreateShortcuts(TFormMain& form);

}  // namespace glintmend
