// The window's controls at their places, in the order that gives the panel
// its stacking and the window its tab order.
#include <QApplication>
#include <QCheckBox>
#include <QVBoxLayout>

#include "ui/UnitMain.h"
#include "ui/ZoomController.h"

namespace glintmend {

namespace {

// Sizes of the design, in pixels at 96 dpi.
constexpr int kClientWidth = 786;
constexpr int kClientHeight = 446;
constexpr int kPanelHeight = 81;
constexpr int kSplitterWidth = 8;
constexpr int kMinPaneSize = 30;
constexpr int kListHeight = 124;

QPushButton* MakeButton(QWidget* parent, const QString& caption, QRect geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(geometry);
  // Enter clicks the focused button, and only that one.
  button->setAutoDefault(true);
  return button;
}

TLabeledEdit* MakeEdit(QWidget* parent, const QString& caption, TLabeledEdit::TLabelPosition labelPosition,
                       QRect geometry) {
  auto* edit = new TLabeledEdit(parent);
  edit->setGeometry(geometry);
  edit->SetLabel(caption, labelPosition);
  return edit;
}

TUpDown* MakeUpDown(QWidget* parent, const TParameterRange& range, TLabeledEdit* edit, QRect geometry) {
  auto* upDown = new TUpDown(parent, range);
  upDown->setGeometry(geometry);
  upDown->Associate(edit);
  return upDown;
}

// A read-only field is stepped with its buttons and arrow keys only; a
// click still gives it the focus, but the tab key passes it by.
void MakeReadOnly(TLabeledEdit* edit) {
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::ClickFocus);
}

}  // namespace

void CreateControls(TFormMain& f) {
  f.setWindowTitle(QStringLiteral("Glintmend"));
  f.setWindowIcon(QIcon(QStringLiteral(":/glintmend/glintmend.png")));
  QFont font = QApplication::font();
  font.setPointSize(8);
  f.setFont(font);
  f.resize(kClientWidth, kClientHeight);

  f.Splitter1 = new QSplitter(Qt::Horizontal);
  f.Splitter2 = new QSplitter(Qt::Vertical);
  f.Panel1 = new QFrame(&f);
  f.Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  f.Panel1->setFixedHeight(kPanelHeight);

  f.PaintBoxA = new TPaintBox(f.Panel1);
  f.PaintBoxA->setGeometry(183, 16, 61, 49);
  f.PaintBoxB = new TPaintBox(f.Panel1);
  f.PaintBoxB->setGeometry(250, 16, 65, 49);
  f.Label1 = new QLabel(TFormMain::tr("保存形式"), f.Panel1);
  f.Label1->setGeometry(410, 15, 48, 13);
  f.ButtonExec = MakeButton(f.Panel1, TFormMain::tr("変換（保存有）"), {583, 41, 91, 25});
  f.LabelEditX = MakeEdit(f.Panel1, QStringLiteral("X"), TLabeledEdit::TLabelPosition::Left, {120, 12, 41, 21});
  f.LabelEditY = MakeEdit(f.Panel1, QStringLiteral("Y"), TLabeledEdit::TLabelPosition::Left, {120, 39, 41, 21});
  f.UpDownX = MakeUpDown(f.Panel1, kRangeX, f.LabelEditX, {161, 12, 16, 21});
  f.UpDownY = MakeUpDown(f.Panel1, kRangeY, f.LabelEditY, {161, 39, 16, 21});
  f.ButtonClear = MakeButton(f.Panel1, TFormMain::tr("画像消去"), {8, 41, 75, 25});
  f.ButtonOpen = MakeButton(f.Panel1, TFormMain::tr("開く"), {8, 10, 73, 25});
  f.LabelEditW = MakeEdit(f.Panel1, TFormMain::tr("修正範囲"), TLabeledEdit::TLabelPosition::Above, {336, 39, 49, 21});
  MakeReadOnly(f.LabelEditW);
  f.UpDownW = MakeUpDown(f.Panel1, kRangeW, f.LabelEditW, {385, 39, 16, 21});
  f.ButtonExecAll = MakeButton(f.Panel1, TFormMain::tr("全て変換"), {680, 41, 81, 24});
  f.ComboBoxFileType = new QComboBox(f.Panel1);
  f.ComboBoxFileType->setGeometry(464, 12, 105, 21);
  f.ComboBoxFileType->setEditable(true);
  f.ComboBoxFileType->setInsertPolicy(QComboBox::NoInsert);
  f.ComboBoxFileType->addItems({QStringLiteral("Bitmap"), QStringLiteral("Jpeg")});
  f.ComboBoxFileType->setCurrentIndex(0);
  f.ComboBoxFileType->lineEdit()->setAcceptDrops(false);
  f.LabelEditJpgComp = new TLabeledEdit(f.Panel1);
  f.LabelEditJpgComp->setGeometry(520, 54, 41, 21);
  f.LabelEditJpgComp->SetLabel(QStringLiteral("JpegCompressionQuality(1..100)"),
                               TLabeledEdit::TLabelPosition::Above, 158);
  f.LabelEditJpgComp->EditLabel->setToolTip(TFormMain::tr("100:最高品質"));
  f.LabelEditJpgComp->setAlignment(Qt::AlignRight);
  MakeReadOnly(f.LabelEditJpgComp);
  f.UpDownQ = MakeUpDown(f.Panel1, kRangeQ, f.LabelEditJpgComp, {561, 54, 16, 21});
  f.ButtonExecView = MakeButton(f.Panel1, TFormMain::tr("変換（保存無）"), {583, 10, 91, 25});
  f.ButtonExecView->setToolTip(TFormMain::tr("変換のみ（確認用）"));
  // In the free space above 全て変換, so that no other control moves.
  auto* lossless = new QCheckBox(TFormMain::tr("無劣化"), f.Panel1);
  lossless->setGeometry(680, 12, 81, 21);
  lossless->setToolTip(TFormMain::tr("JPEG は元のデータを保ち、修正範囲にかかるブロックだけを書き換えます"));

  f.ScrollBoxA = new TScrollBox(f.Splitter1);
  f.ImageA = new TImageView(f.ScrollBoxA->Client());
  f.ImageA->setGeometry(5, 6, 145, 137);
  f.ScrollBoxB = new TScrollBox(f.Splitter1);
  f.ImageB = new TImageView(f.ScrollBoxB->Client());
  f.ImageB->setGeometry(6, 6, 147, 137);
  // The file list fills the bottom area while the spot list beside it is
  // hidden, so the window's layout is the one designed until a spot is
  // listed.
  f.SplitterFiles = new QSplitter(Qt::Horizontal, f.Splitter2);
  f.ListBoxFiles = new TFileListBox(f.SplitterFiles);
  f.SpotPanel = new TSpotListPanel(f.SplitterFiles);
  f.SpotPanel->hide();
  f.OpenPicDlg = std::make_unique<TOpenPictureDialog>(&f);

  // The views side by side: the left one is sized by the window (AlignPanes)
  // or the splitter, the right one takes the rest; neither closes.
  f.ScrollBoxA->setMinimumSize(kMinPaneSize, kMinPaneSize);
  f.ScrollBoxB->setMinimumSize(kMinPaneSize, kMinPaneSize);
  f.Splitter1->setHandleWidth(kSplitterWidth);
  f.Splitter1->setOpaqueResize(false);
  f.Splitter1->setChildrenCollapsible(false);
  f.Splitter1->setStretchFactor(0, 0);
  f.Splitter1->setStretchFactor(1, 1);
  f.Splitter1->setSizes({kClientWidth / 2 - kSplitterWidth, kClientWidth / 2});
  // The list below the views keeps its height when the window changes size;
  // dragged down to its minimum it closes.
  f.Splitter2->insertWidget(0, f.Splitter1);
  f.Splitter1->setMinimumHeight(kMinPaneSize);
  f.ListBoxFiles->setMinimumHeight(kMinPaneSize);
  f.SpotPanel->setMinimumSize(kMinPaneSize, kMinPaneSize);
  f.SplitterFiles->setHandleWidth(kSplitterWidth);
  f.SplitterFiles->setOpaqueResize(false);
  f.SplitterFiles->setChildrenCollapsible(false);
  f.SplitterFiles->setStretchFactor(0, 1);
  f.SplitterFiles->setStretchFactor(1, 0);
  f.Splitter2->setHandleWidth(kSplitterWidth);
  f.Splitter2->setOpaqueResize(false);
  f.Splitter2->setCollapsible(0, false);
  f.Splitter2->setCollapsible(1, true);
  f.Splitter2->setStretchFactor(0, 1);
  f.Splitter2->setStretchFactor(1, 0);

  auto* layout = new QVBoxLayout(&f);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(f.Panel1);
  layout->addWidget(f.Splitter2, 1);

  // Tab order; every other control is passed by.
  for (QWidget* passive : {static_cast<QWidget*>(f.Panel1), static_cast<QWidget*>(f.Splitter1),
                           static_cast<QWidget*>(f.Splitter2), static_cast<QWidget*>(f.SplitterFiles)})
    passive->setFocusPolicy(Qt::NoFocus);
  QWidget* order[] = {f.ButtonExec, f.LabelEditX, f.LabelEditY, f.ButtonClear, f.ButtonOpen,
                      f.ButtonExecAll, lossless, f.ComboBoxFileType, f.ButtonExecView, f.ListBoxFiles};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  QWidget::setTabOrder(f.ListBoxFiles, f.SpotPanel->List);

  f.Parameters = {f.LabelEditX, f.UpDownX, f.LabelEditY, f.UpDownY, f.LabelEditW, f.UpDownW,
                  f.LabelEditJpgComp, f.UpDownQ, f.ComboBoxFileType, f.Label1, lossless};
  f.ListPane = std::make_unique<TListPane>(&f, f.Panel1, f.Splitter2, kListHeight);
  f.Zoom = new TZoomController(f.ScrollBoxA, f.ImageA, f.ScrollBoxB, f.ImageB);
  f.Zoom->AddShortcuts(&f);
  CreateShortcuts(f);
}

}  // namespace glintmend
