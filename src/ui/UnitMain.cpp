#include "ui/UnitMain.h"

#include <QApplication>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/ErrorDisplay.h"

// Outside any namespace, as Qt's resource initialiser must be called.
static void InitResources() { Q_INIT_RESOURCE(glintmend); }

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

TFormMain::TFormMain(const QStringList& arguments, std::string settingsPath)
    : settingsPath_(std::move(settingsPath)), requestedListHeight_(kListHeight) {
  InitResources();
  CreateControls();
  Guard([&] { FormCreate(arguments); });
}

TFormMain::~TFormMain() {
  FBatch.reset();  // cancelled, and waited for
  hide();
  Guard([&] { FormDestroy(); });
}

void TFormMain::CreateControls() {
  setWindowTitle(QStringLiteral("Glintmend"));
  setWindowIcon(QIcon(QStringLiteral(":/glintmend/glintmend.png")));
  QFont font = QApplication::font();
  font.setPointSize(8);
  setFont(font);
  resize(kClientWidth, kClientHeight);

  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter2 = new QSplitter(Qt::Vertical);
  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setFixedHeight(kPanelHeight);

  PaintBoxA = new TPaintBox(Panel1);
  PaintBoxA->setGeometry(183, 16, 61, 49);
  PaintBoxB = new TPaintBox(Panel1);
  PaintBoxB->setGeometry(250, 16, 65, 49);
  Label1 = new QLabel(tr("保存形式"), Panel1);
  Label1->setGeometry(410, 15, 48, 13);
  ButtonExec = MakeButton(Panel1, tr("変換（保存有）"), {583, 41, 91, 25});
  LabelEditX = MakeEdit(Panel1, QStringLiteral("X"), TLabeledEdit::TLabelPosition::Left, {120, 12, 41, 21});
  LabelEditY = MakeEdit(Panel1, QStringLiteral("Y"), TLabeledEdit::TLabelPosition::Left, {120, 39, 41, 21});
  UpDownX = MakeUpDown(Panel1, kRangeX, LabelEditX, {161, 12, 16, 21});
  UpDownY = MakeUpDown(Panel1, kRangeY, LabelEditY, {161, 39, 16, 21});
  ButtonClear = MakeButton(Panel1, tr("画像消去"), {8, 41, 75, 25});
  ButtonOpen = MakeButton(Panel1, tr("開く"), {8, 10, 73, 25});
  LabelEditW = MakeEdit(Panel1, tr("修正範囲"), TLabeledEdit::TLabelPosition::Above, {336, 39, 49, 21});
  MakeReadOnly(LabelEditW);
  UpDownW = MakeUpDown(Panel1, kRangeW, LabelEditW, {385, 39, 16, 21});
  ButtonExecAll = MakeButton(Panel1, tr("全て変換"), {680, 41, 81, 24});
  ComboBoxFileType = new QComboBox(Panel1);
  ComboBoxFileType->setGeometry(464, 12, 105, 21);
  ComboBoxFileType->setEditable(true);
  ComboBoxFileType->setInsertPolicy(QComboBox::NoInsert);
  ComboBoxFileType->addItems({QStringLiteral("Bitmap"), QStringLiteral("Jpeg")});
  ComboBoxFileType->setCurrentIndex(0);
  ComboBoxFileType->lineEdit()->setAcceptDrops(false);
  LabelEditJpgComp = new TLabeledEdit(Panel1);
  LabelEditJpgComp->setGeometry(520, 54, 41, 21);
  LabelEditJpgComp->SetLabel(QStringLiteral("JpegCompressionQuality(1..100)"), TLabeledEdit::TLabelPosition::Above,
                             158);
  LabelEditJpgComp->EditLabel->setToolTip(tr("100:最高品質"));
  LabelEditJpgComp->setAlignment(Qt::AlignRight);
  MakeReadOnly(LabelEditJpgComp);
  UpDownQ = MakeUpDown(Panel1, kRangeQ, LabelEditJpgComp, {561, 54, 16, 21});
  ButtonExecView = MakeButton(Panel1, tr("変換（保存無）"), {583, 10, 91, 25});
  ButtonExecView->setToolTip(tr("変換のみ（確認用）"));
  // In the free space above 全て変換, so that no other control moves.
  CheckBoxLossless = new QCheckBox(tr("無劣化"), Panel1);
  CheckBoxLossless->setGeometry(680, 12, 81, 21);
  CheckBoxLossless->setToolTip(tr("JPEG は元のデータを保ち、修正範囲にかかるブロックだけを書き換えます"));

  ScrollBoxA = new TScrollBox(Splitter1);
  ImageA = new TImageView(ScrollBoxA->Client());
  ImageA->setGeometry(5, 6, 145, 137);
  ScrollBoxB = new TScrollBox(Splitter1);
  ImageB = new TImageView(ScrollBoxB->Client());
  ImageB->setGeometry(6, 6, 147, 137);
  ListBoxFiles = new TFileListBox(Splitter2);
  OpenPicDlg = std::make_unique<TOpenPictureDialog>(this);

  // The views side by side: the left one is sized by the window (AlignPanes)
  // or the splitter, the right one takes the rest; neither closes.
  ScrollBoxA->setMinimumSize(kMinPaneSize, kMinPaneSize);
  ScrollBoxB->setMinimumSize(kMinPaneSize, kMinPaneSize);
  Splitter1->setHandleWidth(kSplitterWidth);
  Splitter1->setOpaqueResize(false);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({kClientWidth / 2 - kSplitterWidth, kClientWidth / 2});
  // The list below the views keeps its height when the window changes size;
  // dragged down to its minimum it closes.
  Splitter2->insertWidget(0, Splitter1);
  Splitter1->setMinimumHeight(kMinPaneSize);
  ListBoxFiles->setMinimumHeight(kMinPaneSize);
  Splitter2->setHandleWidth(kSplitterWidth);
  Splitter2->setOpaqueResize(false);
  Splitter2->setCollapsible(0, false);
  Splitter2->setCollapsible(1, true);
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  SetListHeight(kListHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addWidget(Splitter2, 1);

  // Tab order; every other control is passed by.
  for (QWidget* passive : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Splitter1),
                           static_cast<QWidget*>(Splitter2)})
    passive->setFocusPolicy(Qt::NoFocus);
  QWidget* order[] = {ButtonExec, LabelEditX, LabelEditY, ButtonClear, ButtonOpen,
                      ButtonExecAll, CheckBoxLossless, ComboBoxFileType, ButtonExecView, ListBoxFiles};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // Events to handlers.
  connect(ButtonExec, &QPushButton::clicked, this, [this] { Guard([this] { ButtonExecClick(ButtonExec); }); });
  connect(ButtonExecView, &QPushButton::clicked, this,
          [this] { Guard([this] { ButtonExecClick(ButtonExecView); }); });
  connect(ButtonExecAll, &QPushButton::clicked, this, [this] { Guard([this] { ButtonExecAllClick(); }); });
  connect(ButtonOpen, &QPushButton::clicked, this, [this] { Guard([this] { ButtonOpenClick(); }); });
  connect(ButtonClear, &QPushButton::clicked, this, [this] { Guard([this] { ButtonClearClick(); }); });
  for (TLabeledEdit* edit : {LabelEditX, LabelEditY, LabelEditW}) edit->OnChange = [this] { LabelEditXChange(); };
  PaintBoxA->OnPaint = [this](QPainter& canvas) { PaintBoxAPaint(canvas); };
  PaintBoxB->OnPaint = [this](QPainter& canvas) { PaintBoxBPaint(canvas); };
  ImageA->OnClick = [this] { ImageAClick(); };
  ListBoxFiles->OnClick = [this] { ListBoxFilesClick(); };
  ListBoxFiles->OnKeyDown = [this](QKeyEvent& event) { ListBoxFilesKeyDown(event); };
  ImageA->OnPaintOver = [this](QPainter& canvas) { ImageAPaintOver(canvas); };

  Zoom = new TZoomController(ScrollBoxA, ImageA, ScrollBoxB, ImageB);
  Zoom->AddShortcuts(this);
  CreateShortcuts();
}

void TFormMain::FormCreate(const QStringList& arguments) {
  FExeDir = QCoreApplication::applicationDirPath() + u'/';
  FPreviewBitmap = std::make_unique<TBitmap>();
  FWorkBitmap = std::make_unique<TBitmap>();
  FFileName.clear();
  ReadSettings();
  setAcceptDrops(true);
  if (!arguments.isEmpty()) {
    ApplyCommandLineOptions(arguments);
    AddCommandLineFiles(arguments);
  }
}

void TFormMain::FormDestroy() {
  WriteSettings();
  FWorkBitmap.reset();
  FPreviewBitmap.reset();
}

void TFormMain::FormResize() { AlignPanes(); }

void TFormMain::AlignPanes() {
  const int clientWidth = width();
  const int left = clientWidth / 2;
  Splitter1->setSizes({left, std::max(0, clientWidth - left - Splitter1->handleWidth())});
}

void TFormMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Guard([this] { FormResize(); });
}

void TFormMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (laidOut_) return;
  laidOut_ = true;
  Guard([this] {
    SetListHeight(requestedListHeight_);
    AlignPanes();
  });
  // Once the window is up, so that a load error is the usual box over it.
  if (showFirstListed_) QTimer::singleShot(0, this, [this] { Guard([this] { ShowFirstListedFile(); }); });
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && !BatchRunning()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  Guard([&] { WMDropFiles(*event); });
}

}  // namespace glintmend
