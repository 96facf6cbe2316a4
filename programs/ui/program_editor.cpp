#include "programs/ui/program_editor.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cerrno>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "core/vb_text.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "data/trace_data.h"
#include "graph/ui/main_window_link.h"
#include "platform/beep.h"
#include "platform/file_identity.h"
#include "platform/msgbox.h"
#include "platform/path_bytes.h"
#include "platform/process_reset.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/screen_fit.h"
#include "programs/program_events.h"
#include "programs/program_files.h"
#include "programs/program_model.h"
#include "programs/programs_state.h"
#include "programs/readouts.h"
#include "programs/titrator_peer.h"
#include "programs/ui/mixing_windows.h"
#include "programs/ui/options_dialog.h"
#include "programs/ui/print_program.h"
#include "programs/ui/ratio_window.h"
#include "programs/ui/ratio_window_link.h"
#include "ucn/catalogues.h"
#include "ucn/program_launch.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

// Below the scrolling content: the button row, the margins, the frame and the title bar.
constexpr int kButtonsAndFrameHeight = 110;

ProgramEditor* gOpenPrgstd = nullptr;
ProgramEditor* gOpenPrgk400 = nullptr;

constexpr int kCellHeight = 18;  // 270 twips
constexpr int kCellWidth = 74;   // 1110 twips

QString q(const std::string& s) {
  return platform::FromCp1252(s);
}

std::string s(const QString& t) {
  return platform::ToCp1252(t);
}

ucn::MixingProgram& prg() {
  return ucn::gMixingProgram;
}

std::string captionPrefix() {
  return QuenchFlowKind() ? "Quenched Flow Program - " : "Stopped Flow Program - ";
}

// The controller goes before the windows when the program ends.
void lockMenus(ucn::ShotController* shots) {
  if (shots) emit shots->mixingWindowsChanged();
}

QPushButton* button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// The step after every reset through ShowProgramEditor and every load.
void afterProgramShown(ProgramEditor* editor) {
  prg().modified = 0;
  editor->keepProgramAsUnchanged();
  gReadoutsEnabled = -1;
  if (gGridSelectByProgram != 0) {
    editor->SetGridCell(1, 1);
    gGridSelectByProgram = 0;
  }
  editor->ShowCuvetteDeadTime();
}

}  // namespace

ProgramEditor::ProgramEditor(bool quenchFlow, ucn::ShotController* shots, QWidget* parent)
    : QWidget(parent, Qt::Window), quenchFlow_(quenchFlow), shots_(shots) {
  setObjectName(quenchFlow ? "prgk400" : "Prgstd");
  platform::DeleteWhenClosed(*this);
  setWindowTitle(" Stopped/Qwenched Flow Program");
  // The grids and the sets scroll when the screen is too small for them (a large font); the
  // buttons stay in view under them.
  auto* outer = new QVBoxLayout(this);
  auto* content = new QWidget(this);
  auto* top = new QVBoxLayout(content);
  top->setContentsMargins(0, 0, 0, 0);

  Grid1 = new QTableWidget(this);
  Grid1->setObjectName("Grid1");
  Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Grid1->verticalHeader()->setDefaultSectionSize(kCellHeight);
  Grid1->horizontalHeader()->setDefaultSectionSize(kCellWidth);
  Grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid1->installEventFilter(this);
  TextGrid1 = new QLineEdit(Grid1->viewport());
  TextGrid1->setObjectName("TextGrid1");
  TextGrid1->setMaxLength(8);
  TextGrid1->hide();
  TextGrid1->installEventFilter(this);
  top->addWidget(Grid1);

  auto* panel = new QHBoxLayout;
  Panelphase = label(this, "Panelphase", " Phase :");
  Panelvolume = label(this, "Panelvolume", QString::fromUtf8(" Volume (µl) :"));
  Panelflow = label(this, "Panelflow", " Flow rate (ml/s) :");
  panel->addWidget(Panelphase);
  panel->addWidget(Panelvolume);
  panel->addWidget(Panelflow);
  top->addLayout(panel);

  auto* totals = new QHBoxLayout;
  totals->addWidget(label(this, "Label1", QString::fromUtf8("Total Volumes (µl)")));
  for (int k = 1; k <= 5; ++k) {
    PanelVolTot[k] = label(this, ("PanelVolTot" + std::to_string(k)).c_str(), "Voltot");
    totals->addWidget(PanelVolTot[k]);
  }
  top->addLayout(totals);

  auto* phaseButtons = new QHBoxLayout;
  binsert = button(this, "binsert", "Insert Phase");
  bremove = button(this, "bremove", "Remove Phase");
  bnewclassic = button(this, "bnewclassic", "New");
  phaseButtons->addWidget(binsert);
  phaseButtons->addWidget(bremove);
  phaseButtons->addWidget(bnewclassic);
  top->addLayout(phaseButtons);

  auto* middle = new QHBoxLayout;
  auto* contents = new QGroupBox("Syringes contents", this);
  contents->setObjectName("SyringesContents");
  auto* contentsLayout = new QVBoxLayout(contents);
  SyringesGrid = new QTableWidget(contents);
  SyringesGrid->setObjectName("SyringesGrid");
  SyringesGrid->setColumnCount(1);
  SyringesGrid->horizontalHeader()->hide();
  SyringesGrid->horizontalHeader()->setStretchLastSection(true);
  // Its one column stretches and its height holds every row: it never scrolls.
  SyringesGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SyringesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SyringesGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SyringesGrid->verticalHeader()->setDefaultSectionSize(kCellHeight);
  contentsLayout->addWidget(SyringesGrid);
  middle->addWidget(contents);

  auto* right = new QVBoxLayout;
  auto* shotsFrame = new QGroupBox("Shots", this);
  shotsFrame->setObjectName("Frame3D1");
  auto* shotsLayout = new QHBoxLayout(shotsFrame);
  bSingleShot = button(shotsFrame, "bSingleShot", "&Single");
  bMultipleShots = button(shotsFrame, "bMultipleShots", "&Multiple");
  shotsLayout->addWidget(bSingleShot);
  shotsLayout->addWidget(bMultipleShots);
  right->addWidget(shotsFrame);
  FrameDriveSeq = new QGroupBox("Drive Sequence", this);
  FrameDriveSeq->setObjectName("FrameDriveSeq");
  auto* driveLayout = new QHBoxLayout(FrameDriveSeq);
  DriveSeq = new QLineEdit("1(1:10);", FrameDriveSeq);
  DriveSeq->setObjectName("DriveSeq");
  DriveSeq->setAlignment(Qt::AlignCenter);
  driveLayout->addWidget(DriveSeq);
  right->addWidget(FrameDriveSeq);
  FrameDeadTime = new QGroupBox(quenchFlow ? "Delay Line" : "Dead Time", this);
  FrameDeadTime->setObjectName(quenchFlow ? "FrameDeadTime" : "Framedeadtime");
  auto* deadLayout = new QHBoxLayout(FrameDeadTime);
  pDeadTimeCuve = label(FrameDeadTime, "pDeadTimeCuve", "0 ms");
  deadLayout->addWidget(pDeadTimeCuve);
  if (quenchFlow) deadLayout->addWidget(label(FrameDeadTime, "Label3", QString::fromUtf8("µl")));
  right->addWidget(FrameDeadTime);
  fAgeingTime = new QGroupBox(quenchFlow ? "Ageing Time" : "Ageing Times", this);
  fAgeingTime->setObjectName("fAgeingTime");
  auto* ageing = new QGridLayout(fAgeingTime);
  if (quenchFlow) {
    pDeadTimeDL1Box = new QLineEdit("10", fAgeingTime);
    pDeadTimeDL1Box->setObjectName("pDeadTimeDL1");
    pDeadTimeDL1Box->setMaxLength(6);
    pDeadTimeDL1Box->setAlignment(Qt::AlignCenter);
    ageing->addWidget(pDeadTimeDL1Box, 0, 0);
    ageing->addWidget(label(fAgeingTime, "Label2", "ms"), 0, 1);
  } else {
    lDL1 = label(fAgeingTime, "lDL1", "DL1");
    lDL2 = label(fAgeingTime, "lDL2", "DL2");
    lEDL = label(fAgeingTime, "lEDL", "EDL");
    pDeadTimeDL1Label = label(fAgeingTime, "pDeadTimeDL1", "0 ms");
    pDeadTimeDL2 = label(fAgeingTime, "pDeadTimeDL2", "0 ms");
    pDeadTimeedl = label(fAgeingTime, "pDeadTimeedl", "0 ms");
    ageing->addWidget(lDL1, 0, 0);
    ageing->addWidget(pDeadTimeDL1Label, 0, 1);
    ageing->addWidget(lDL2, 1, 0);
    ageing->addWidget(pDeadTimeDL2, 1, 1);
    ageing->addWidget(lEDL, 2, 0);
    ageing->addWidget(pDeadTimeedl, 2, 1);
  }
  right->addWidget(fAgeingTime);
  middle->addLayout(right);
  top->addLayout(middle);

  auto* bottom = new QHBoxLayout;
  bloadclassic = button(this, "bloadclassic", "Load");
  bsaveasclassic = button(this, "bsaveasclassic", "Save As");
  bComments = button(this, "bComments", "C&omments");
  bprintclassic = button(this, "bprintclassic", "Print");
  boption = button(this, "boption", quenchFlow ? "HVX Options " : "HVX Options");
  bClose = button(this, "bClose", "&Close");
  for (QPushButton* b : {bloadclassic, bsaveasclassic, bComments, bprintclassic, boption, bClose})
    bottom->addWidget(b);
  outer->addWidget(platform::ScrollWithinScreen(content, kButtonsAndFrameHeight));
  // Narrower than its buttons (the room beside another window on a small screen), the row
  // scrolls sideways, each button whole.
  auto* buttons = new QWidget(this);
  bottom->setContentsMargins(0, 0, 0, 0);
  buttons->setLayout(bottom);
  outer->addWidget(platform::ScrollSideways(buttons));

  // Handlers.
  connect(Grid1, &QTableWidget::currentCellChanged, this, [this] {
    if (gReadoutsEnabled != 0 && !filling_) {
      ShowPhasePanel();
      ShowDelayLineTimes();
    }
  });
  connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this] { gridDoubleClick(); });
  connect(Grid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // Scrolling sideways while a cell is edited closes the box.
    if (TextGrid1->isVisible() && Grid1->horizontalScrollBar()->value() != editLeftCol_) {
      closeEdit();
      Grid1->setFocus();
    }
  });
  connect(TextGrid1, &QLineEdit::textChanged, this, [this] { textGridChanged(); });
  connect(SyringesGrid, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { syringeContentChanged(item->row()); });
  connect(DriveSeq, &QLineEdit::textChanged, this, [this] {
    if (gPrgstdOpen != 0 && !filling_) prg().modified = -1;
  });
  if (pDeadTimeDL1Box)
    connect(pDeadTimeDL1Box, &QLineEdit::textChanged, this, [this] { ageingChanged(); });
  connect(binsert, &QPushButton::clicked, this, [this] {
    InsertProgramPhase();
    prg().phaseCount = static_cast<std::int16_t>(Grid1->columnCount());
    SetGridCell(1, 1);
    bremove->setEnabled(true);
  });
  connect(bremove, &QPushButton::clicked, this, [this] { RemoveProgramPhase(); });
  connect(bnewclassic, &QPushButton::clicked, this, [this] { newClicked(); });
  connect(bloadclassic, &QPushButton::clicked, this, [this] { loadClicked(); });
  connect(bsaveasclassic, &QPushButton::clicked, this, [this] { SaveProgramAs(); });
  connect(bprintclassic, &QPushButton::clicked, this,
          [this] { PrintProgram(gridRows(), gridCols(), 0); });
  connect(bComments, &QPushButton::clicked, this, [this] { ShowCommentsDialog(this); });
  connect(boption, &QPushButton::clicked, this, [this] {
    ShowOptionsDialog(this);
    afterOptions();
  });
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);
  connect(bSingleShot, &QPushButton::clicked, this, [this] { singleOrMultiple(true); });
  connect(bMultipleShots, &QPushButton::clicked, this, [this] { singleOrMultiple(false); });

  // Load.
  const int n = SyringeCountN();
  if (quenchFlow) {
    pDeadTimeCuve->setText(q(core::ShownNumber(ucn::gPulseDelayVolume)));
    FrameDriveSeq->hide();
  } else {
    FrameDeadTime->setVisible(!QuenchFlowKind());
    const int catalogueCount =
        ucn::gMixerModels[std::clamp<int>(ucn::gMixerModel, 0, 14)].syringeCount;
    if (catalogueCount <= 2) {
      lDL1->setEnabled(false);
      pDeadTimeDL1Label->clear();
    }
    if (catalogueCount <= 3) {
      lDL2->setEnabled(false);
      pDeadTimeDL2->clear();
    }
    if (!(ucn::HasEjectionDelayLine(ucn::gMixerModel) != 0 && ucn::gFreezeQuench != 0)) {
      lEDL->setEnabled(false);
      pDeadTimeedl->clear();
    }
  }
  for (int k = n + 1; k <= 5; ++k) PanelVolTot[k]->hide();
  setRowsAndCaptions();
  Grid1->setColumnCount(5);
  SyringesGrid->setRowCount(ucn::gMixerModel == 5 ? 4 : n);
  QStringList syringeCaptions;
  for (int i = 1; i <= SyringesGrid->rowCount(); ++i)
    syringeCaptions << QString("Syringe  %1").arg(i);
  SyringesGrid->setVerticalHeaderLabels(syringeCaptions);
  SetupProgramGrid();
  Grid1->setCurrentCell(0, 0);
  filling_ = false;
  if (quenchFlow) DriveSeq->setText("1(1:20);");
  ShowPhasePanel();
  ShowTotalVolume();
  if (quenchFlow) {
    gPrgk400Open = -1;
    gOpenPrgk400 = this;
  } else {
    gPrgstdOpen = -1;
    gOpenPrgstd = this;
  }
  if (core::gEastAsianLocale != 0) Panelvolume->setText(" Volume (ul) :");
  if (!quenchFlow) {
    lockMenus(shots_);
    if (shots_ && shots_->shotModeOn()) enableEditing(false);
  }
  // Wide enough for the five phase columns and as high as the grids with all their rows.
  resize(sizeHint().expandedTo(QSize(660, 0)));
}

ProgramEditor::~ProgramEditor() {
  if (gOpenPrgstd == this) gOpenPrgstd = nullptr;
  if (gOpenPrgk400 == this) gOpenPrgk400 = nullptr;
}

ProgramEditor* ProgramEditor::instance() {
  return gOpenPrgstd ? gOpenPrgstd : gOpenPrgk400;
}

// Both grids show every row: their heights follow the rows, the header and, with more than five
// phase columns, the horizontal scroll bar; the window's layout keeps at least that room.
void ProgramEditor::fitGridsToRows() {
  for (QTableWidget* grid : {Grid1, SyringesGrid}) {
    int h = 2 * grid->frameWidth();
    if (!grid->horizontalHeader()->isHidden()) h += grid->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < grid->rowCount(); ++r) h += grid->rowHeight(r);
    if (grid->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
      h += grid->horizontalScrollBar()->sizeHint().height();
    grid->setFixedHeight(h);
  }
}

void ProgramEditor::setRowsAndCaptions() {
  const int rows = PhaseGridRows() - 1;
  Grid1->setRowCount(rows);
  QStringList captions;
  for (int r = 1; r <= rows; ++r) captions << q(PhaseRowCaption(r));
  Grid1->setVerticalHeaderLabels(captions);
}

std::int16_t ProgramEditor::gridRows() const {
  return static_cast<std::int16_t>(Grid1->rowCount() + 1);
}

std::int16_t ProgramEditor::gridCols() const {
  return static_cast<std::int16_t>(Grid1->columnCount() + 1);
}

int ProgramEditor::row() const {
  return Grid1->currentRow() + 1;
}

int ProgramEditor::col() const {
  return Grid1->currentColumn() + 1;
}

void ProgramEditor::SetGridCell(int r, int c) {
  if (r > 0 && r <= Grid1->rowCount() && c > 0 && c <= Grid1->columnCount())
    Grid1->setCurrentCell(r - 1, c - 1);
}

void ProgramEditor::setCellText(int r, int c, const std::string& text) {
  if (r < 1 || c < 1 || r > Grid1->rowCount() || c > Grid1->columnCount()) return;
  QTableWidgetItem* item = Grid1->item(r - 1, c - 1);
  if (!item) {
    item = new QTableWidgetItem;
    Grid1->setItem(r - 1, c - 1, item);
  }
  item->setText(q(text));
}

void ProgramEditor::SetupProgramGrid() {
  const bool wasFilling = filling_;
  filling_ = true;
  setWindowTitle(q(captionPrefix() + "*.*"));
  std::int16_t count = prg().phaseCount;
  const std::int16_t cols = WantedGridCols(count);
  prg().phaseCount = count;
  if (Grid1->columnCount() != cols - 1) {
    Grid1->setColumnCount(cols - 1);
    binsert->setEnabled(cols - 1 < ucn::kPhaseCount);
    bremove->setEnabled(cols - 1 > 5);
  }
  QStringList headers;
  for (int p = 1; p < cols; ++p) headers << q(PhaseHeader(p));
  Grid1->setHorizontalHeaderLabels(headers);
  Grid1->setHorizontalScrollBarPolicy(cols <= 6 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  fitGridsToRows();
  for (int r = 1; r <= Grid1->rowCount(); ++r)
    for (int p = 1; p < cols; ++p) setCellText(r, p, prg().phaseCells[r][p]);
  for (int i = 0; i < SyringesGrid->rowCount(); ++i) {
    auto* item = new QTableWidgetItem(q(prg().syringeContents[i + 1]));
    SyringesGrid->setItem(i, 0, item);
  }
  DriveSeq->setText(q(prg().driveSequence));
  filling_ = wasFilling;
  if (pDeadTimeDL1Box) pDeadTimeDL1Box->setText(QString::number(prg().ageingTimeMs));
}

void ProgramEditor::InsertProgramPhase() {
  if (Grid1->columnCount() >= ucn::kPhaseCount) return;
  closeEdit();
  const int c = std::max(col(), 1);
  const bool wasFilling = filling_;
  filling_ = true;
  Grid1->insertColumn(c - 1);
  filling_ = wasFilling;
  // The grid and the program move together: the new phase is a reset phase.
  InsertPhaseCells(prg().phaseCells, c, Grid1->columnCount());
  filling_ = true;
  QStringList headers;
  for (int p = 1; p <= Grid1->columnCount(); ++p) headers << q(PhaseHeader(p));
  Grid1->setHorizontalHeaderLabels(headers);
  for (int r = 1; r <= Grid1->rowCount(); ++r) setCellText(r, c, prg().phaseCells[r][c]);
  filling_ = wasFilling;
  binsert->setEnabled(Grid1->columnCount() < ucn::kPhaseCount);
  bremove->setEnabled(Grid1->columnCount() > 5);
  Grid1->setHorizontalScrollBarPolicy(Grid1->columnCount() <= 5 ? Qt::ScrollBarAlwaysOff
                                                                : Qt::ScrollBarAsNeeded);
  fitGridsToRows();
}

void ProgramEditor::RemoveProgramPhase() {
  closeEdit();
  if (Grid1->columnCount() > 5) {
    const int c = std::max(col(), 1);
    const int last = Grid1->columnCount();
    const bool wasFilling = filling_;
    filling_ = true;
    Grid1->removeColumn(c - 1);
    RemovePhaseCells(prg().phaseCells, c, last);
    QStringList headers;
    for (int p = 1; p <= Grid1->columnCount(); ++p) headers << q(PhaseHeader(p));
    Grid1->setHorizontalHeaderLabels(headers);
    filling_ = wasFilling;
    bremove->setEnabled(Grid1->columnCount() > 5);
    binsert->setEnabled(true);
    SetGridCell(1, 1);
  }
  prg().phaseCount = static_cast<std::int16_t>(Grid1->columnCount());
  ShowTotalVolume();
  ShowPhasePanel();
  ShowCuvetteDeadTime();
  ShowDelayLineTimes();
  Grid1->setHorizontalScrollBarPolicy(Grid1->columnCount() <= 5 ? Qt::ScrollBarAlwaysOff
                                                                : Qt::ScrollBarAsNeeded);
  fitGridsToRows();
}

void ProgramEditor::ShowPhasePanel() {
  gReadoutsEnabled = 0;
  const PhasePanel p = PhasePanelTexts(prg().phaseCells, row(), col(), gridCols());
  Panelphase->setText(q(p.phase));
  Panelvolume->setText(q(p.volume));
  Panelflow->setText(q(p.flow));
  gReadoutsEnabled = -1;
}

void ProgramEditor::ShowTotalVolume() {
  const auto t = TotalVolumeTexts(prg().phaseCells, gridCols());
  for (int k = 1; k <= 5; ++k) PanelVolTot[k]->setText(q(t[k]));
}

void ProgramEditor::ShowCuvetteDeadTime() {
  if (quenchFlow_ || gPrgstdOpen == 0) return;
  pDeadTimeCuve->setText(q(CuvetteDeadTimeText(prg().phaseCells, gridCols())));
}

void ProgramEditor::ShowDelayLineTimes() {
  if (quenchFlow_ || gPrgstdOpen == 0 || gGridSelectByProgram != 0) return;
  const DelayLineTimes t = DelayLineTimeTexts(prg().phaseCells, gridCols(), col());
  pDeadTimeDL1Label->setText(q(t.dl1));
  if (!t.dl2Kept) pDeadTimeDL2->setText(q(t.dl2));
  pDeadTimeedl->setText(q(t.edl));
}

void ProgramEditor::update_pDeadTimeCuve(float dtime) {
  pDeadTimeCuve->setText(q(core::ShownNumber(dtime)));
  ageingChanged();
}

void ProgramEditor::ageingChanged() {
  if (!pDeadTimeDL1Box || filling_) return;
  const double a = core::TypedValue(s(pDeadTimeDL1Box->text()));
  if (a == 0) return;
  // The locked phases take it in single precision: one it cannot hold changes nothing.
  core::TypedSingles narrow;
  typedAgeing(narrow);
  if (narrow.refused()) {
    platform::MsgBox(narrow.refusal(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     ucn::MixerName());
    return;
  }
  prg().ageingTimeMs =
      static_cast<std::int32_t>(std::clamp(core::RoundHalfEven(a), -2147483648.0, 2147483647.0));
  gReadoutsEnabled = 0;
  const int current = Grid1->currentColumn();
  for (int p = 1; p <= prg().phaseCount && p <= Grid1->columnCount(); ++p) updateLockedPhaseTime(p);
  if (current >= 0) Grid1->setCurrentCell(std::max(Grid1->currentRow(), 0), current);
  ShowPhasePanel();
  gReadoutsEnabled = -1;
  prg().modified = -1;
}

float ProgramEditor::typedAgeing(core::TypedSingles& narrow) const {
  const std::string text = s(pDeadTimeDL1Box->text());
  return narrow(core::TypedValue(text), "Ageing Time", text);
}

void ProgramEditor::updateLockedPhaseTime(int p) {
  if (!quenchFlow_ || !pDeadTimeDL1Box) return;
  // A time single precision cannot hold was refused as typed: no phase takes it.
  core::TypedSingles narrow;
  const float a = typedAgeing(narrow);
  if (narrow.refused()) return;
  const int m = std::clamp<int>(ucn::gMixerModel, 0, ucn::kMixerModelCount - 1);
  const float v = ucn::gMixerVolumes.own[1][m];  // the delay line of models 13 and 14
  const auto d = LockedPhaseDuration(prg().phaseCells, p, a, v);
  if (!d) return;
  prg().phaseCells[1][p] = *d;
  const bool wasFilling = filling_;
  filling_ = true;
  setCellText(1, p, *d);
  filling_ = wasFilling;
}

void ProgramEditor::enableEditing(bool enabled) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{binsert, bremove, bnewclassic, bloadclassic, boption,
                                       bSingleShot, bMultipleShots, bClose, Grid1})
    w->setEnabled(enabled);
  (quenchFlow_ ? static_cast<QWidget*>(fAgeingTime) : FrameDriveSeq)->setEnabled(enabled);
  if (enabled) {
    binsert->setEnabled(Grid1->columnCount() < ucn::kPhaseCount);
    bremove->setEnabled(Grid1->columnCount() > 5);
  }
  const bool shotModeEnds = locked_ && enabled;
  locked_ = !enabled;
  if (!locked_ && beforeShotMode_.isValid()) restoreAfterShotMode();
  if (!isVisible()) return;
  if (locked_) {
    placeOnScreen();
    // Once the main window has laid out the shot control it shows at the same time.
    QTimer::singleShot(0, this, [this] {
      if (locked_ && !steppedAside_ && isVisible() && !core::MovedByUser(this) &&
          (core::CoversControls(this, graph::MainMdiArea()) || coversGraphs()))
        placeOnScreen();
    });
  } else if (shotModeEnds) {
    leaveTopLayer();
  }
}

// Behind the main window, Mixing Sequence brings it back.
void ProgramEditor::leaveTopLayer() {
  steppedAside_ = core::LeaveTopLayer(this, graph::MainMdiArea());
}

void ProgramEditor::restoreAfterShotMode() {
  const QRect before = beforeShotMode_;
  beforeShotMode_ = QRect();
  // Within the screen, at a size that fits it: without a window manager it could be neither
  // moved back nor closed from past an edge.
  core::PutBack(this, before);
  // A window opened beside the main window during shot mode (the temperature window) may lie
  // where the editor was before: the editor takes the room left beside it instead.
  if (isVisible() && !core::MovedByUser(this) && core::CoversControls(this, graph::MainMdiArea()))
    placeOnScreen();
}

void ProgramEditor::stepAside() {
  steppedAside_ = true;
  core::SetWindowTopmost(false, this);
  lower();
}

void ProgramEditor::comeForward() {
  steppedAside_ = false;
  core::SetWindowTopmost(true, this);
  // Behind, it did not move for the windows shown meanwhile (the temperature window where it
  // stood): back above them, it takes the room left beside them. Brought back by the user, it
  // comes in front even where no spot is clear.
  if (isVisible() && !core::MovedByUser(this) &&
      (core::CoversControls(this, graph::MainMdiArea()) || (locked_ && coversGraphs()))) {
    placeOnScreen();
    if (steppedAside_) {
      steppedAside_ = false;
      core::SetWindowTopmost(true, this);
    }
  }
  raise();
}

// Without a window manager the editor can be neither moved nor lowered by the user, and while
// shot mode locks it neither closed: it must not lie over the menus, the toolbars, the shot
// control, the buttons of the acquisition windows or the windows shown beside the main window
// (a running temperature control among them). Locked, it also leaves the graphs of those windows
// in sight: the shot the user fires is drawn there. Where it does not fit clear of them all at
// its size, it is shrunk as far as it goes.
void ProgramEditor::placeOnScreen(const QRect& alsoClear) {
  QMdiArea* area = graph::MainMdiArea();
  if (!area || !area->isVisible()) return;
  const QPoint top = area->mapToGlobal(QPoint(0, 0));
  const auto fitScreen = [this, area, &top](QSize size) {
    if (const QScreen* screen = area->screen()) {
      const QRect room = screen->availableGeometry();
      const QSize frame = core::ComingFrame(this).size() - this->size();
      size.setHeight(std::min(size.height(), room.bottom() + 1 - top.y() - frame.height()));
      size.setWidth(std::min(size.width(), room.width() - frame.width()));
    }
    resize(std::max(size.width(), minimumSizeHint().width()),
           std::max(size.height(), minimumSizeHint().height()));
  };
  std::vector<QRect> keep{alsoClear};
  if (locked_) {
    if (!beforeShotMode_.isValid()) beforeShotMode_ = QRect(pos(), size());
    const std::vector<QRect> graphs = core::GraphsInSight(area);
    keep.insert(keep.end(), graphs.begin(), graphs.end());
  }
  const QSize own = locked_ ? beforeShotMode_.size() : size();
  fitScreen(own);
  // Where it does not fit clear at its size, it takes the room left between them: its contents
  // scroll.
  if (core::PlaceClearOfControls(this, area, top, keep, minimumSizeHint())) return;
  // Over something after all: its buttons whole and its grids as large as that leaves them.
  fitScreen(minimumSizeHint().expandedTo(QSize(buttonRowWidth(), 0)));
  if (!locked_) {
    // Nowhere clear: at its own size, over as little as it can; the user can close it.
    fitScreen(own);
    core::PlaceClearOfControls(this, area, top, alsoClear);
    return;
  }
  // No room beside the graphs: at the area's top right, over the end of the time axis and the
  // top of the value axis, away from where a trace starts and a shot rises. Over a spectrum,
  // which the next run draws where this one did, at the top corner where it is lower: away from
  // its peak.
  const QPoint topRight(
      area->mapToGlobal(QPoint(area->width(), 0)).x() - core::ComingFrame(this).width(), top.y());
  if (!core::PlaceClearOfControls(this, area, topRight, alsoClear)) {
    stepAside();
    return;
  }
  const int overSpectrumAtRight = core::SpectrumReachInto(area, core::ComingFrame(this));
  if (overSpectrumAtRight == 0) return;
  if (core::PlaceClearOfControls(this, area, top, alsoClear) &&
      core::SpectrumReachInto(area, core::ComingFrame(this)) < overSpectrumAtRight)
    return;
  core::PlaceClearOfControls(this, area, topRight, alsoClear);
}

void ProgramEditor::keepClearOfAreaWindows(QMdiSubWindow* opened) {
  if (steppedAside_) return;
  QMdiArea* area = graph::MainMdiArea();
  const QRect newWindow = core::ShownFrame(opened);
  if (!locked_) {
    // Out of the top layer since shot mode ended, it goes behind a window opened under it.
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint) && frameGeometry().intersects(newWindow))
      stepAside();
    return;
  }
  if (core::MovedByUser(this)) {
    // It stays where the user put it, behind the main window when that would hide the new one.
    if (frameGeometry().intersects(newWindow)) stepAside();
    return;
  }
  if (core::CoversControls(this, area, newWindow) || coversGraphs()) placeOnScreen(newWindow);
}

void ProgramEditor::keepClearOfWindowBeside(const QWidget* changed) {
  if (steppedAside_ || core::MovedByUser(this) ||
      !core::ComingFrame(this).intersects(core::ComingFrame(changed)))
    return;
  placeOnScreen();
  // Shown after it, the other window came in front of it: without a window manager, or with one
  // that keeps no window above the others, nothing else brings the editor back.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint)) raise();
}

void ProgramEditor::closeFromProgram() {
  closedByProgram_ = true;
  close();
  closedByProgram_ = false;
}

int ProgramEditor::buttonRowWidth() const {
  const QMargins m = layout()->contentsMargins();
  return bClose->parentWidget()->minimumSizeHint().width() + m.left() + m.right();
}

bool ProgramEditor::coversGraphs() const {
  for (const QRect& graph : core::GraphsInSight(graph::MainMdiArea()))
    if (frameGeometry().intersects(graph)) return true;
  return false;
}

std::string ProgramEditor::currentProgramText() const {
  return PhaseProgramText(prg(), s(DriveSeq->text()), Grid1->columnCount());
}

bool ProgramEditor::programChanged() const {
  return prg().modified != 0 && currentProgramText() != unchangedText_;
}

void ProgramEditor::keepProgramAsUnchanged() {
  unchangedText_ = currentProgramText();
}

bool ProgramEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::FocusOut)
    return QWidget::eventFilter(watched, event);
  if (watched == TextGrid1) {
    if (event->type() == QEvent::FocusOut) {
      closeEdit();
      return false;
    }
    return textGridKey(static_cast<QKeyEvent*>(event));
  }
  if (watched == Grid1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete) {
      gridKeyDown(46);
      return true;
    }
    int code = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      code = 13;
    } else if (key->key() == Qt::Key_Backspace) {
      code = 8;
    } else if (!key->text().isEmpty() && key->text().at(0).unicode() >= 32 &&
               key->text().at(0).unicode() < 127) {
      code = key->text().at(0).unicode();
    }
    if (code != 0) {
      gridKeyPress(code);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ProgramEditor::gridKeyPress(int key) {
  const int r = row(), c = col();
  if (r < 1 || c < 1) return;
  const CellRole role = PhaseCellRole(r);
  if (role == CellRole::OnOff || role == CellRole::Lock || role == CellRole::Valve) {
    const std::string text = role == CellRole::Valve ? ValveByKey(key) : OnOffByKey(key);
    setCellText(r, c, text);
    prg().phaseCells[r][c] = text;
    prg().modified = -1;
    if (role == CellRole::Valve) {
      ShowPhasePanel();
      ShowTotalVolume();
    }
    return;
  }
  if (role == CellRole::Unused) return;
  if (quenchFlow_ && r == 1 && prg().phaseCells[SyringeCountN() + 2][c] == "On") {
    platform::Beep();  // the duration of a locked phase follows the ageing time
    return;
  }
  const std::string cell = prg().phaseCells[r][c];
  const auto start = EditBoxStart(key, cell, !quenchFlow_);
  if (!start) {
    platform::Beep();
    return;
  }
  const QRect rect = Grid1->visualRect(Grid1->model()->index(r - 1, c - 1));
  TextGrid1->setGeometry(rect);
  editLeftCol_ = Grid1->horizontalScrollBar()->value();
  TextGrid1->show();
  TextGrid1->setText(q(*start));
  TextGrid1->setCursorPosition(TextGrid1->text().size());
  TextGrid1->setFocus();
  // Setting the same text raises no change: the cell is stored all the same.
  textGridChanged();
}

void ProgramEditor::gridKeyDown(int key) {
  if (key != 46) return;
  const int r = row(), c = col();
  if (r < 1 || c < 1) return;
  const std::string& cell = prg().phaseCells[r][c];
  if (cell == "On" || cell == "Off" || cell == "Waste" || cell == "Collect") {
    platform::Beep();
    return;
  }
  setCellText(r, c, "");
  prg().phaseCells[r][c].clear();
  ShowPhasePanel();
  ShowTotalVolume();
  ShowCuvetteDeadTime();
  ShowDelayLineTimes();
  prg().modified = -1;
}

void ProgramEditor::gridDoubleClick() {
  const int r = row(), c = col();
  if (c <= 0 || r <= 0) return;
  const CellRole role = PhaseCellRole(r);
  auto toggle = [&](const char* first, const char* second) {
    const std::string t = TogglePhaseText(prg().phaseCells[r][c], first, second);
    prg().phaseCells[r][c] = t;
    setCellText(r, c, t);
    prg().modified = -1;
  };
  if (role == CellRole::OnOff) {
    toggle("On", "Off");
  } else if (role == CellRole::Lock) {
    toggle("On", "Off");
    ShowTotalVolume();
    updateLockedPhaseTime(c);
    ShowPhasePanel();
  } else if (role == CellRole::Valve) {
    toggle("Collect", "Waste");
    if (ucn::gMixerModel == 5) {
      ShowTotalVolume();
      ShowPhasePanel();
    }
  }
}

bool ProgramEditor::textGridKey(QKeyEvent* key) {
  const int k = key->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    closeEdit();
    Grid1->setFocus();
    return true;
  }
  if (k == Qt::Key_Up || k == Qt::Key_Down) {
    textGridChanged();
    closeEdit();
    Grid1->setFocus();
    const int r = Grid1->currentRow();
    if (k == Qt::Key_Up && r > 0) Grid1->setCurrentCell(r - 1, Grid1->currentColumn());
    if (k == Qt::Key_Down && r < Grid1->rowCount() - 1)
      Grid1->setCurrentCell(r + 1, Grid1->currentColumn());
    return true;
  }
  if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End ||
      k == Qt::Key_Backspace || k == Qt::Key_Delete)
    return false;
  const QString text = key->text();
  if (text.isEmpty()) return false;
  const int ch = text.at(0).unicode();
  if (ch == '-') {
    if (!quenchFlow_ && TextGrid1->text().isEmpty()) TextGrid1->setText("-");
    if (quenchFlow_) platform::Beep();
    return true;
  }
  if ((ch >= '0' && ch <= '9') || core::IsDecimalMark(ch)) return false;
  platform::Beep();
  return true;
}

void ProgramEditor::closeEdit() {
  if (!TextGrid1->isVisible()) return;
  // The grid takes the keyboard back before the box hides: a focused box that hides passes the
  // focus on as Tab does, and the grid would move one cell to the right.
  if (TextGrid1->hasFocus()) Grid1->setFocus();
  TextGrid1->hide();
}

void ProgramEditor::textGridChanged() {
  if (!TextGrid1->isVisible()) return;
  const int r = row(), c = col();
  if (r < 1 || c < 1) return;
  // The cell keeps its number with ".", as program files and the compiler read it, whichever
  // mark was typed.
  const std::string text = core::WithDotMark(s(TextGrid1->text()));
  setCellText(r, c, text);
  prg().phaseCells[r][c] = text;
  ShowPhasePanel();
  ShowTotalVolume();
  if (quenchFlow_) updateLockedPhaseTime(c);
  ShowCuvetteDeadTime();
  ShowDelayLineTimes();
  prg().modified = -1;
}

void ProgramEditor::syringeContentChanged(int r) {
  if (filling_ || r < 0 || r >= ucn::kMaxPositions) return;
  const QTableWidgetItem* item = SyringesGrid->item(r, 0);
  prg().syringeContents[r + 1] = item ? s(item->text()) : "";
  prg().modified = -1;
}

void ProgramEditor::singleOrMultiple(bool single) {
  closeEdit();
  if (shots_) emit shots_->statusMessageShown("Loading sequence");
  ucn::ProgramGridView view;
  view.select = [this](std::int16_t r, std::int16_t first, std::int16_t last) {
    SetGridCell(r, first);
    if (last > first && r >= 1 && r <= Grid1->rowCount()) {
      Grid1->setRangeSelected(
          QTableWidgetSelectionRange(r - 1, first - 1, r - 1,
                                     std::min<int>(last, Grid1->columnCount()) - 1),
          true);
    }
  };
  if (!shots_) {
    platform::MsgBox(kNoControllerMessage, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     ucn::MixerName());
    return;
  }
  // The load runs events until the controller has the program: the editor may be closed
  // meanwhile (its close box, before shot mode locks it), and the load ends without it.
  const QPointer<ProgramEditor> self(this);
  const QPointer<ucn::ShotController> shots = shots_;
  ucn::CompileAndLoadProgram(*shots_, prg().phaseCells, gridRows(), gridCols(), view,
                             s(DriveSeq->text()), single ? -1 : 0, -1);
  if (!self) {
    if (shots) emit shots->statusMessageHidden();
    emit Events().mainPanelFocusRequested();
    return;
  }
  if (shots_) emit shots_->statusMessageHidden();
  if (shots_ && shots_->shotModeOn()) {
    if (!quenchFlow_ && core::gOpenWindowCount > 0) showMinimized();
  }
  emit Events().mainPanelFocusRequested();
}

// A path is the bytes of its names: the folder shown as they read, the name chosen as it is.
std::string ChooseProgramFileToLoad(QWidget* parent, const std::string& filter,
                                    const std::string& folder) {
  if (gProgramFileDialogs.open) return gProgramFileDialogs.open(parent, filter, folder);
  return platform::PathBytes(
      QFileDialog::getOpenFileName(parent, QString(), platform::PathText(folder), q(filter)));
}

std::string ChooseProgramFileToSave(QWidget* parent, const std::string& filter,
                                    const std::string& folder) {
  if (gProgramFileDialogs.save) return gProgramFileDialogs.save(parent, filter, folder);
  return platform::PathBytes(
      platform::ChooseSaveFile(parent, QString(), platform::PathText(folder), q(filter)));
}

void ProgramEditor::newClicked() {
  ShowProgramEditor(-1, shots_);
}

void ProgramEditor::loadClicked() {
  const std::string path =
      ChooseProgramFileToLoad(this, ProgramFileFilter(false), ucn::gProgramLoadFolder);
  if (path.empty()) return;
  ucn::gProgramLoadFolder = FolderOfFile(path);
  ReadProgramFile(path, FileNameFromPath(path), shots_);
  // Only a file that was read goes to the recent list.
  if (prg().filePath == path) AddRecentProgramFile(path);
}

void ProgramEditor::setFileTitle(const std::string& title) {
  setWindowTitle(platform::ShownText(captionPrefix() + title));
}

bool ProgramEditor::SaveProgramAs() {
  closeEdit();
  const std::string chosen =
      ChooseProgramFileToSave(this, ProgramFileFilter(false), ucn::gProgramSaveFolder);
  if (chosen.empty()) return false;
  const std::string path = WithProgramExtension(chosen, false);
  ucn::gProgramSaveFolder = FolderOfFile(path);
  // A file the name is taken by is replaced only as the user agreed to.
  platform::MayReplace agreed;
  if (!data::MayReplaceChosenFile(path, ucn::MixerName(), agreed)) return false;
  int error = 0;
  if (!WriteProgramFile(path, s(DriveSeq->text()), Grid1->columnCount(), &error, agreed)) {
    // Nothing more to say when the reason was shown or the user kept another program's file.
    if (error != 0) {
      platform::MsgBox("Can not write " + data::ShortenPath(path, 55) + "\r" +
                           platform::WriteErrorReason(error, path),
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, ucn::MixerName());
    }
    return false;
  }
  keepProgramAsUnchanged();
  setFileTitle(FileNameFromPath(path));
  prg().filePath = path;
  return true;
}

void ProgramEditor::afterOptions() {
  gReadoutsEnabled = 0;
  const bool wasFilling = filling_;
  filling_ = true;
  if (!quenchFlow_) setRowsAndCaptions();
  filling_ = wasFilling;
  if (!quenchFlow_) SetupProgramGrid();
  if (Grid1->columnCount() > 0) Grid1->setCurrentCell(std::max(Grid1->currentRow(), 0), 0);
  gReadoutsEnabled = -1;
  ShowPhasePanel();
  ShowDelayLineTimes();
  ShowCuvetteDeadTime();
}

bool ProgramEditor::askToSaveProgram() {
  if (!programChanged()) return true;
  const auto answer = AskToSaveProgramFile();
  return answer == platform::MsgResult::No ||
         (answer == platform::MsgResult::Yes && SaveProgramAs());
}

void ProgramEditor::closeEvent(QCloseEvent* event) {
  // A window manager's close box does what the Close button does: nothing while shot mode
  // locks the editor. The program itself still closes it.
  if (locked_ && !closedByProgram_) {
    event->ignore();
    return;
  }
  if (!unsavedWork_.mayGo()) {
    event->ignore();
    return;
  }
  prg().filePath.clear();
  prg().modified = 0;
  for (int p = 1; p <= 10; ++p)
    for (int r = 1; r <= ucn::kProgramRows; ++r) prg().phaseCells[r][p].clear();
  if (quenchFlow_) {
    gPrgk400Open = 0;
    gOpenPrgk400 = nullptr;
  } else {
    gPrgstdOpen = 0;
    gOpenPrgstd = nullptr;
    lockMenus(shots_);
  }
  event->accept();
}

// --- Shared routines ------------------------------------------------------------------------

namespace {

ProgramEditor* editorFor(ProgramForm form) {
  return form == ProgramForm::Prgk400 ? gOpenPrgk400 : gOpenPrgstd;
}

// The editor stays above the other windows, over the main window's graph area, clear of its
// controls; a window opened or brought forward later while shot mode locks the editor may move
// it again. It is placed before it is shown: the window manager maps it at its place and size, and
// no report of the size it had before the placement made it smaller can come late.
ProgramEditor* showEditor(ProgramForm form, ucn::ShotController* shots) {
  auto* editor = new ProgramEditor(form == ProgramForm::Prgk400, shots);
  core::SetWindowTopmost(true, editor);
  editor->placeOnScreen();
  editor->show();
  core::WatchAreaWindows(editor, graph::MainMdiArea(), [editor](QMdiSubWindow* opened) {
    editor->keepClearOfAreaWindows(opened);
  });
  core::WatchWindowsBeside(editor, graph::MainMdiArea(),
                           [editor](QWidget* changed) { editor->keepClearOfWindowBeside(changed); });
  return editor;
}

}  // namespace

void ShowProgramEditor(std::int16_t isNew, ucn::ShotController* shots) {
  const int m = ucn::gMixerModel;
  if (m != 5 && m != 13 && m != 14 && TitratorModeOn()) {
    Titrator()->showEditor(isNew != 0, shots);
    return;
  }
  ProgramEditor* open = ProgramEditor::instance();
  if (!open) {
    ResetProgramModel();
    ProgramEditor* editor = showEditor(gProgramForm, shots);
    afterProgramShown(editor);
    prg().filePath.clear();
    prg().comments.clear();
    editor->keepProgramAsUnchanged();
    return;
  }
  if (isNew != 0) {
    if (!MayReplaceOpenProgram()) return;
    ResetProgramModel();
    open->SetupProgramGrid();
    open->ShowPhasePanel();
    open->ShowTotalVolume();
    afterProgramShown(open);
    prg().filePath.clear();
    prg().comments.clear();
    open->keepProgramAsUnchanged();
    return;
  }
  // The Mixing Sequence command on an open editor only minimises or restores it; it also leaves
  // the top layer, so that without a window manager to minimise it, it steps behind the main
  // window, and comes back above.
  core::BringForwardOrMinimise(open, {.setBack = open->steppedAside(),
                                      .comeForward = [open] { open->comeForward(); },
                                      .goAway = [open] { open->stepAside(); }});
}

void ReadProgramFile(const std::string& path, const std::string& title,
                     ucn::ShotController* shots) {
  const std::string name = ucn::MixerName();
  auto warn = [&name](const std::string& text) {
    platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, name);
  };
  // What writes killed in the file's folder left there goes now, as at a trace's load.
  platform::RemoveSafeWriteLeftoversBeside(path);
  // A program file is a few kilobytes: anything far larger is not one.
  constexpr std::int64_t kMaxProgramFile = 1 << 20;
  // The file is opened by the bytes of its name, which need not be text of any code page. Its
  // identity is kept from the very bytes read: a write meanwhile shows as a change at the next
  // save.
  const platform::WholeFile file = platform::ReadWholeFile(path, kMaxProgramFile);
  if (file.error == EFBIG) {
    warn("This is not a " + name + " file");
    return;
  }
  if (const data::TraceFileError why = data::WholeFileError(file.error);
      why != data::TraceFileError::None) {
    warn(why == data::TraceFileError::Missing ? "Can not find " + data::ShortenPath(path, 55)
                                              : std::string(data::TraceFileErrorReason(why)));
    return;
  }
  const std::string& bytes = file.bytes;
  const platform::FileIdentity& read = file.kept;
  const bool phaseOpen = gPrgstdOpen != 0 || gPrgk400Open != 0;
  ProgramFileRead r = ParseProgramFile(bytes, phaseOpen, gMix1Open != 0);
  for (const auto& m : r.messages) warn(m);
  if (!r.ok || !MayReplaceOpenProgram()) return;
  // The question's Yes may have saved the program into this very file: it is read as it is now.
  if (platform::FileIdentity asRead = read; !platform::StillAsKnown(asRead, path)) {
    ReadProgramFile(path, title, shots);
    return;
  }
  if (r.kind == ProgramFileKind::Ratio) {
    r.program.filePath = path;
    r.program.fileSource = read;
    r.program.modified = 0;
    prg() = r.program;
    ShowRatioWindowForFile(title, shots);
    return;
  }
  prg() = r.program;
  prg().modified = 0;
  gReadoutsEnabled = 0;
  const ProgramForm form = EditorForModel(ucn::gMixerModel);
  gProgramForm = form;
  ProgramEditor* other = form == ProgramForm::Prgk400 ? gOpenPrgstd : gOpenPrgk400;
  if (other) other->close();
  ProgramEditor* editor = editorFor(form);
  if (editor) {
    editor->SetupProgramGrid();
    editor->ShowPhasePanel();
    editor->ShowTotalVolume();
    core::SetWindowTopmost(true, editor);
  } else {
    editor = showEditor(form, shots);
  }
  editor->setFileTitle(title);
  afterProgramShown(editor);
  prg().filePath = path;
  prg().fileSource = read;
}

bool MayReplaceOpenProgram() {
  for (ProgramEditor* editor : {gOpenPrgstd, gOpenPrgk400}) {
    if (editor && !editor->mayReplaceProgram()) return false;
  }
  Mix1* ratio = Mix1::instance();
  return !ratio || ratio->mayReplaceProgram();
}

bool MayCloseForNewConfiguration() {
  if (gOpenPrgstd && !gOpenPrgstd->mayReplaceProgram()) return false;
  if (Mix1* ratio = Mix1::instance(); ratio && !ratio->mayReplaceProgram()) return false;
  TitratorPeer* titrator = Titrator();
  return !titrator || !titrator->loaded() || titrator->mayClose();
}

void ShowMixerCaptions() {
  emit Events().mixerCaptionsChanged(MixerCaptionTexts(TitratorModeOn()));
}

void EnableProgramEditors(bool enabled) {
  if (gOpenPrgstd) gOpenPrgstd->enableEditing(enabled);
  if (gOpenPrgk400) gOpenPrgk400->enableEditing(enabled);
  EnableRatioWindow(enabled);
}

bool OpenProgramEditorGrid(std::int16_t& rows, std::int16_t& cols) {
  ProgramEditor* e = ProgramEditor::instance();
  if (!e) return false;
  rows = e->gridRows();
  cols = e->gridCols();
  return true;
}

void CloseProgramEditors(bool prgstd, bool prgk400) {
  const std::int16_t modified = prg().modified;
  prg().modified = 0;
  if (prgstd && gOpenPrgstd) gOpenPrgstd->closeFromProgram();
  if (prgk400 && gOpenPrgk400) gOpenPrgk400->closeFromProgram();
  if (ProgramEditor::instance()) prg().modified = modified;
}

void ShowCommentsDialog(QWidget* parent) {
  QDialog d(parent);
  d.setObjectName("CommentUCN");
  d.setWindowTitle(" Comments");
  auto* layout = new QVBoxLayout(&d);
  auto* text = new QPlainTextEdit(&d);
  text->setObjectName("TextComments");
  // Lines are joined by CR LF in the program.
  QString shown = q(prg().comments);
  shown.replace("\r\n", "\n");
  text->setPlainText(shown);
  layout->addWidget(text);
  auto* buttons = new QHBoxLayout;
  auto* cancel = button(&d, "bCancel", "&Cancel");
  auto* ok = button(&d, "bOK", "&OK");
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
  d.resize(482, 88);
  if (d.exec() != QDialog::Accepted) return;
  QString typed = text->toPlainText();
  typed.replace("\n", "\r\n");
  const std::string comment = s(typed);
  if (comment != prg().comments) {
    prg().comments = comment;
    prg().modified = -1;
  }
}

}  // namespace programs

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_programs_ui = [] {
  platform::RegisterResettable(
      "programs::gProgramFileDialogs", platform::kResetModes,
      [] { programs::gProgramFileDialogs = {}; },
      [] {
        return std::vector<std::string>(
            programs::gProgramFileDialogs.open || programs::gProgramFileDialogs.save ? 1 : 0);
      });
  return true;
}();
