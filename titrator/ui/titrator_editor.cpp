/*
 * Lets the user type, load, create, save and print the titrator's lines, and checks them before
 * the run window opens. The lines live in the shared gTitratorGrid: handlers change that model
 * first and then call showModel(), which copies it into the table widget. Cell text is typed in
 * TextGrid1, a box laid over the current cell while the table is disabled, so commands call
 * closeEdit() before they replace, check or write lines. gMixingProgram.modified marks unsaved
 * lines, and the question about them can stop a load, a new grid, a created sequence or a close.
 * File dialogs, printing and the run window are reached through gEditorSeams, whose hooks must be
 * installed first.
 */
#include "titrator/ui/titrator_editor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/clear_placement.h"
#include "core/wait_cursor.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/main_window_link.h"
#include "platform/beep.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/path_bytes.h"
#include "platform/process_reset.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/screen_fit.h"
#include "platform/units.h"
#include "titrator/auto_sequence.h"
#include "titrator/editor_events.h"
#include "titrator/line_checks.h"
#include "titrator/titrator_files.h"
#include "titrator/titrator_print.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/run_titrator.h"
#include "titrator/ui/titrator_settings_dialog.h"
#include "ucn/catalogues.h"
#include "ucn/mixing_program.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace titrator {
namespace {

// Empties itself when the window is destroyed, and closeEvent() clears it earlier, so each use has
// to allow for null.
QPointer<Titrator> gWindow;

// The designed sizes: rows, columns and controls take at least these, more when their text
// needs it.
constexpr int kRowHeight = 270 / platform::kTwipsPerPixel;     // 18 px
constexpr int kLineColWidth = 555 / platform::kTwipsPerPixel;  // 37 px
constexpr int kColWidth = 1110 / platform::kTwipsPerPixel;     // 74 px
constexpr int kVisibleRows = 11;                               // headings + 10 lines
constexpr int kMargin = 8;            // round the window and the lines' frame
constexpr int kFrameLinesRight = 15;  // the lines' frame right of the grid's panel
constexpr int kAdvancedRight = 10;    // the window right of the automatic-sequence frame
constexpr int kBoxLength = 6;         // the figures of a volume, a time or a count

// The model keeps its texts as Windows-1252 bytes; this turns them into Qt text for display, and
// cellText() goes the other way.
QString q(const std::string& s) {
  return platform::FromCp1252(s);
}

// A typed number as the grid and the automatic sequence keep it: its decimal mark, "," or ".",
// written "." as titrator files and the run read it.
std::string cellText(const QString& typed) {
  return core::WithDotMark(platform::ToCp1252(typed));
}

// Makes a centred entry box that takes at most kBoxLength characters and is widened to show them
// all. The parent widget owns it.
QLineEdit* box(QWidget* parent, const char* name, const char* text) {
  auto* b = new QLineEdit(QString::fromLatin1(text), parent);
  b->setObjectName(name);
  b->setAlignment(Qt::AlignCenter);
  b->setMaxLength(kBoxLength);
  platform::WideEnoughFor(*b, kBoxLength);
  return b;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(name);
  return b;
}

// The width a heading of the grid needs for its text.
int HeadingNeeds(const QHeaderView* header, const QString& text) {
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  // The heading over the current cell is drawn bold.
  QFont bold = header->font();
  bold.setBold(true);
  // Text width, the style's margin on both sides and 2 px to spare: a 60 px text with a margin of
  // 4 needs 60 + 8 + 2 = 70 px.
  return QFontMetrics(bold).horizontalAdvance(text) + 2 * margin + 2;
}

// The volumes and repeats of every line alike; the start times follow from them.
bool SameLines(const TitratorGrid& a, const TitratorGrid& b) {
  // Grids of different width differ without a look at their cells. Below, rows start at 1 and
  // columns at 2, which passes over the headings, the line labels and the times.
  if (a.Cols != b.Cols) return false;
  for (int r = 1; r < kGridRows; ++r)
    for (int c = 2; c < a.Cols; ++c)
      if (a.at(r, c) != b.at(r, c)) return false;
  return true;
}

}  // namespace

// Null when no editor is open, and also from the moment a close is accepted, even while the object
// still waits for deletion.
Titrator* TitratorWindow() {
  return gWindow.data();
}

namespace {
// Declared ahead of the constructor, which hands it to unsavedWork_.
bool askToSaveLines(std::string_view replacing);
}  // namespace

// Opening the window resets the shared grid, so lines left there by an earlier window are dropped.
// Whoever wants a file shown has to read it after construction, as OpenTitratorFile() does.
Titrator::Titrator(ucn::ShotController* shots, QWidget* parent)
    : QWidget(parent, Qt::Window), shots_(shots), unsavedWork_(askToSaveLines) {
  setObjectName("Titrator");
  platform::DeleteWhenClosed(*this);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  build();
  gWindow = this;
  // Load.
  Init_grid1(gTitratorGrid);
  gTitratorCaption = "Titrator - *.*";
  showModel();
  // Without a controller nothing is known of the syringes: Ready says so.
  if (shots_) {
    // The results are not used here: the window opens whatever the range checks say. ready() makes
    // the same checks and does stop on a failure.
    CheckSyringeRange(gTitratorGrid, 1, shots_);
    CheckSyringeRange(gTitratorGrid, 2, shots_);
  }
  setSyr2As1(gSyr2As1 != 0);
  ShowModeFrame(gAutoTitration.Mode == 1);
  (gAutoTitration.Mode == 1 ? Optionsamp : Optiontit)->setChecked(true);
  // Fresh lines hold no work to lose. The flag is cleared after the set-up steps, so closing an
  // untouched window asks nothing.
  ucn::gMixingProgram.modified = core::kFalse;
  gTitratorFormLoaded = core::kTrue;
  EditorEvents& files = Editor();
  // With this window as the context object, Qt ends the connection when the window is destroyed;
  // closeEvent() ends it sooner.
  connect(&files, &EditorEvents::readStarting, this, [this] {
    showModel();
    raise();
    activateWindow();
  });
  // The edit box closes first because the cell under it may have moved or gone. The resize comes
  // before the refill because the new model may have another number of columns.
  connect(&files, &EditorEvents::modelChanged, this, [this] {
    closeEdit();
    resizeToGrid();
    showModel();
  });
  // Closing the box loses no typing: boxTextChanged() has already put each edit into the model.
  connect(&files, &EditorEvents::writeStarting, this, [this] { closeEdit(); });
}

Titrator::~Titrator() {
  // After an accepted close gWindow is null or already names a newer window, and that window's
  // state must be left alone.
  if (gWindow == this) {  // deleted without being closed
    gWindow = nullptr;
    gTitratorFormLoaded = core::kFalse;
  }
}

// Creates the controls, their layouts and their connections, but fills in no lines and sets no
// final table size. resizeToGrid() and showModel() have to follow.
void Titrator::build() {
  FrameLines = new QGroupBox(this);
  FrameLines->setObjectName("FrameLines");
  pLines = new QFrame(FrameLines);
  pLines->setObjectName("pLines");
  pLines->setFrameShape(QFrame::Box);
  // The table holds only the body of the model: its item (0, 0) is model cell (1, 1), since
  // headings and line labels go into the headers. The 3 columns are a start value that showModel()
  // corrects from gTitratorGrid.Cols.
  Grid1 = new QTableWidget(kLastLine, 3, pLines);
  Grid1->setObjectName("Grid1");
  // Qt's own cell editors stay off: keys reach gridKey() through the event filter, and text is
  // typed in TextGrid1.
  Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Grid1->horizontalHeader()->setDefaultSectionSize(kColWidth);
  Grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Grid1->installEventFilter(this);
  Grid1->viewport()->installEventFilter(this);
  TextGrid1 = new QLineEdit(pLines);  // over the grid, not in it: the grid is disabled meanwhile
  TextGrid1->setObjectName("TextGrid1");
  TextGrid1->setFrame(false);
  TextGrid1->setMaxLength(6);
  TextGrid1->setStyleSheet("background: yellow");
  TextGrid1->hide();
  TextGrid1->installEventFilter(this);
  // textEdited is emitted for the user's edits, not for setText(). openEditBox() can therefore
  // fill the box without marking the lines as modified.
  connect(TextGrid1, &QLineEdit::textEdited, this, &Titrator::boxTextChanged);
  connect(Grid1, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
    // showModel() moves the current cell itself while updating_ is set; without this test a refill
    // could write a passing position back into the model. Negative indexes mean that there is no
    // current cell.
    if (updating_ || row < 0 || col < 0) return;
    gTitratorGrid.Row = static_cast<std::int16_t>(row + 1);
    gTitratorGrid.Col = static_cast<std::int16_t>(col + 1);
  });
  connect(Grid1, &QTableWidget::cellClicked, this, [this](int, int) {
    RefreshLineTimes(gTitratorGrid, shots_);
    showModel();
  });

  auto* label4 = new QLabel("Total volume", FrameLines);
  label4->setObjectName("Label4");
  pVTot1 = new QLabel(FrameLines);
  pVTot1->setObjectName("pVTot1");
  pVTot2 = new QLabel(FrameLines);
  pVTot2->setObjectName("pVTot2");
  for (QLabel* l : {pVTot1, pVTot2}) l->setFrameShape(QFrame::Panel);

  // The grid fills its panel; the totals stand under the two volume columns (resizeToGrid sets
  // the columns' widths).
  auto* panel = new QVBoxLayout(pLines);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(Grid1);
  pLines->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  lines_ = new QGridLayout(FrameLines);
  lines_->setContentsMargins(kMargin, kMargin, kFrameLinesRight, kMargin);
  lines_->setHorizontalSpacing(0);
  lines_->setVerticalSpacing(kMargin);
  lines_->addWidget(pLines, 0, 0, 1, 4, Qt::AlignLeft | Qt::AlignTop);
  lines_->addWidget(label4, 1, 0);
  lines_->addWidget(pVTot1, 1, 1);
  lines_->addWidget(pVTot2, 1, 2);
  // The empty fourth column takes up any spare width, which keeps the totals exactly under their
  // volume columns.
  lines_->setColumnStretch(3, 1);

  Command3 = button(this, "Command3", "Advanced settings");
  Command5 = button(this, "Command5", "Automatic sequence");
  bShot = button(this, "bShot", "Ready");
  Framebut = new QGroupBox(this);
  Framebut->setObjectName("Framebut");
  bloadclassic = button(Framebut, "bloadclassic", "Load");
  bnewclassic = button(Framebut, "bnewclassic", "New");
  bprintclassic = button(Framebut, "bprintclassic", "Print");
  bsaveasclassic = button(Framebut, "bsaveasclassic", "Save As");
  bClose = button(Framebut, "bClose", "&Close");
  auto* fileRow = new QHBoxLayout(Framebut);
  fileRow->setContentsMargins(6, 6, 6, 6);
  fileRow->setSpacing(2);
  for (QPushButton* b : {bloadclassic, bnewclassic, bprintclassic, bsaveasclassic, bClose}) {
    // As the row of file commands is drawn: narrower than the style's least button width.
    platform::WideEnoughFor(*b, 56);
    b->setMinimumHeight(24);
    fileRow->addWidget(b);
  }

  Frameadv = new QGroupBox("Automatic sequence", this);
  Frameadv->setObjectName("Frameadv");
  // Both radio buttons have the parent Frameadv, which makes them exclusive: checking one from
  // code unchecks the other.
  Optionsamp = new QRadioButton("Sample mode :", Frameadv);
  Optionsamp->setObjectName("Optionsamp");
  Optiontit = new QRadioButton("Titrant  mode :", Frameadv);
  Optiontit->setObjectName("Optiontit");
  Framesamp = new QGroupBox(Frameadv);
  Framesamp->setObjectName("Framesamp");
  Frametit = new QGroupBox(Frameadv);
  Frametit->setObjectName("Frametit");
  // The boxes start with the figures storeBoxes() last kept, so they outlive a closed window.
  const AutoSequenceBoxes& b = gAutoSequenceBoxes;
  sampleiniconc = box(Framesamp, "sampleiniconc", b.sampleiniconc.c_str());
  Samplefconc = box(Framesamp, "Samplefconc", b.Samplefconc.c_str());
  titiniconc = box(Frametit, "titiniconc", b.titiniconc.c_str());
  // This figure cannot be typed, and storeBoxes() does not collect it.
  titiniconc->setEnabled(false);
  titfconc = box(Frametit, "titfconc", b.titfconc.c_str());
  titconc = box(Frametit, "titconc", b.titconc.c_str());
  // A label and its box on a line of a grid.
  const auto row = [](QGridLayout* grid, int line, QLineEdit* e, const char* label) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), e->parentWidget()), line, 0);
    grid->addWidget(e, line, 1);
  };
  auto* sample = new QGridLayout(Framesamp);
  auto* titrant = new QGridLayout(Frametit);
  row(sample, 0, sampleiniconc, "Initial concentration");
  row(sample, 1, Samplefconc, "Final concentration");
  row(titrant, 0, titiniconc, "Initial concentration");
  row(titrant, 1, titfconc, "Final concentration");
  row(titrant, 2, titconc, "Titrant concentration");
  stepconc = box(Frameadv, "stepconc", b.stepconc.c_str());
  voltotitr = box(Frameadv, "voltotitr", b.voltotitr.c_str());
  auto* common = new QGridLayout;
  row(common, 0, stepconc, "Concentration step :");
  row(common, 1, voltotitr, "Volume to titrate : ");
  common->addWidget(new QLabel("ml", Frameadv), 1, 2);
  platform::InstallKeyFilter(stepconc, ".");
  platform::InstallKeyFilter(voltotitr, ".");
  createseq = button(Frameadv, "createseq", "Create Sequence");
  createseq->setMinimumSize(120, 26);
  Command4 = button(Frameadv, "Command4", "Close");
  Command4->setMinimumSize(100, 26);

  auto* sequence = new QGridLayout(Frameadv);
  sequence->addWidget(Optionsamp, 0, 0);
  sequence->addWidget(Optiontit, 0, 1);
  // One mode frame shows at a time, in the place of the other: the lines under them stay put.
  for (QGroupBox* mode : {Framesamp, Frametit}) {
    QSizePolicy policy = mode->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    mode->setSizePolicy(policy);
    sequence->addWidget(mode, 1, 0, 1, 2);
  }
  sequence->addLayout(common, 2, 0, 1, 2);
  sequence->addWidget(createseq, 3, 0);
  sequence->addWidget(Command4, 3, 1);
  Frameadv->hide();

  Command3->setMinimumSize(130, 26);
  Command5->setMinimumSize(130, 26);
  bShot->setMinimumHeight(30);
  auto* commands = new QGridLayout;
  commands->setSpacing(4);
  commands->addWidget(Command3, 0, 0);
  commands->addWidget(Command5, 0, 1);
  commands->addWidget(bShot, 1, 0, 1, 2);
  auto* commandRow = new QHBoxLayout;
  commandRow->addLayout(commands);
  commandRow->addStretch(1);
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(FrameLines, 0, Qt::AlignLeft);
  left->addLayout(commandRow);
  left->addWidget(Framebut, 0, Qt::AlignLeft);
  left->addStretch(1);
  // The lines left, the automatic-sequence frame right of them when shown; the window takes
  // the size of what shows.
  window_ = new QHBoxLayout(this);
  // The window keeps to the layout's size hint and cannot be resized by hand. Showing or hiding
  // Frameadv is thus enough to change its width.
  window_->setSizeConstraint(QLayout::SetFixedSize);
  window_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  window_->setSpacing(10);
  window_->addLayout(left);
  window_->addWidget(Frameadv, 0, Qt::AlignTop);

  // clicked is not emitted by setChecked(), so code that checks a radio button, as the constructor
  // and loadClick() do, must call ShowModeFrame() as well.
  connect(Optionsamp, &QRadioButton::clicked, this, [this] { ShowModeFrame(true); });
  connect(Optiontit, &QRadioButton::clicked, this, [this] { ShowModeFrame(false); });
  connect(createseq, &QPushButton::clicked, this, &Titrator::createseqClick);
  // The automatic-sequence frame lies right of the lines; the window widens to show it and
  // narrows again to hide it.
  connect(Command5, &QPushButton::clicked, this, [this] {
    Frameadv->show();
    window_->setContentsMargins(kMargin, kMargin, kAdvancedRight, kMargin);
    settle();
    core::KeepWithinScreen(this);
  });
  connect(Command4, &QPushButton::clicked, this, [this] {
    Frameadv->hide();
    window_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    settle();
  });
  connect(Command3, &QPushButton::clicked, this, [this] {
    closeEdit();
    conftitrator dialog(this);
    dialog.exec();
    // The times are worked out again however the dialog was left, as its result is not looked at.
    RefreshLineTimes(gTitratorGrid, shots_);
    showModel();
  });
  connect(bloadclassic, &QPushButton::clicked, this, &Titrator::loadClick);
  // The program commands of titrator mode, the only mode this editor is shown in.
  connect(bnewclassic, &QPushButton::clicked, this,
          [this] { ShowTitratorEditor(core::kTrue, shots_); });
  connect(bprintclassic, &QPushButton::clicked, this, [] { PrintTitratorLines(); });
  connect(bsaveasclassic, &QPushButton::clicked, this, [] { SaveTitratorAs(); });
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);
  connect(bShot, &QPushButton::clicked, this, &Titrator::ready);
}

// Fits the table, its panel and the window to the model's columns and the fonts. Cols counts the
// line label column too: with Cols 5 and the least sizes the table is 37 + 74 * 4 + 2 = 335 px
// wide plus the scroll bar, and 18 + 18 * 10 + 2 = 200 px high.
void Titrator::resizeToGrid() {
  const TitratorGrid& g = gTitratorGrid;
  // Kept in a member so that showModel() can tell when changed headings need another width.
  colWidth_ = headingWidth();
  const int rows = std::max(kRowHeight, QFontMetrics(Grid1->font()).height() + 2);
  const int lineWidth = lineColumnWidth();
  QHeaderView* heads = Grid1->horizontalHeader();
  heads->setFixedHeight(std::max(kRowHeight, QFontMetrics(heads->font()).height() + 2));
  heads->setDefaultSectionSize(colWidth_);
  for (int c = 0; c < Grid1->columnCount(); ++c) heads->resizeSection(c, colWidth_);
  Grid1->verticalHeader()->setDefaultSectionSize(rows);
  Grid1->verticalHeader()->setFixedWidth(lineWidth);
  // The grid as wide as its columns, its borders and its scroll bar, as high as ten lines and
  // the headings; its panel takes it with a pixel each side.
  Grid1->setFixedSize(
      lineWidth + colWidth_ * (g.Cols - 1) + 2 + Grid1->verticalScrollBar()->sizeHint().width(),
      heads->height() + rows * (kVisibleRows - 1) + 2);
  // The totals under the volume columns: past the borders, the line numbers and the times.
  lines_->setColumnMinimumWidth(0,
                                pLines->frameWidth() + Grid1->frameWidth() + lineWidth + colWidth_);
  lines_->setColumnMinimumWidth(1, colWidth_);
  lines_->setColumnMinimumWidth(2, colWidth_);
  settle();
}

// Makes pending layout changes take effect now instead of at the next pass of the event loop, so
// that code following at once, such as KeepWithinScreen(), meets the new window size.
void Titrator::settle() {
  // Inner layouts first: each tells the one around it of its new size.
  for (QWidget* w : {static_cast<QWidget*>(pLines), static_cast<QWidget*>(FrameLines),
                     static_cast<QWidget*>(Frameadv), static_cast<QWidget*>(this)}) {
    w->layout()->activate();
  }
}

int Titrator::lineColumnWidth() const {
  // Measured with the last line's number, taken as the widest label the column has to hold.
  return std::max(kLineColWidth, HeadingNeeds(Grid1->verticalHeader(), QString::number(kLastLine)));
}

// One width serves all columns, that of the most demanding heading: needs of 60, 92 and 80 px give
// 92, while needs below kColWidth give kColWidth. Column 0 is left out because it holds the line
// labels.
int Titrator::headingWidth() const {
  int width = kColWidth;
  for (int c = 1; c < gTitratorGrid.Cols; ++c) {
    width = std::max(width, HeadingNeeds(Grid1->horizontalHeader(), q(gTitratorGrid.at(0, c))));
  }
  return width;
}

// Changes the column layout of the model and then brings the table into line. Columns that
// showModel() adds take the default section size resizeToGrid() has just set.
void Titrator::setSyr2As1(bool oneColumn) {
  closeEdit();
  cSyr2As1(gTitratorGrid, oneColumn);
  resizeToGrid();
  showModel();
}

// Copies the model into the table, never the other way. Callers change gTitratorGrid first, its
// Row and Col included, and then call this to make the change visible.
void Titrator::showModel() {
  updating_ = true;
  const TitratorGrid& g = gTitratorGrid;
  const int cols = g.Cols - 1;
  if (Grid1->columnCount() != cols) Grid1->setColumnCount(cols);
  QStringList heads, lines;
  for (int c = 1; c <= cols; ++c) heads << q(g.at(0, c));
  for (int r = 1; r < kGridRows; ++r) lines << q(g.at(r, 0));
  Grid1->setHorizontalHeaderLabels(heads);
  // Labels may have changed with the model. resizeToGrid() does not call back into showModel(), so
  // this cannot recurse.
  if (headingWidth() != colWidth_) resizeToGrid();
  Grid1->setVerticalHeaderLabels(lines);
  for (int r = 1; r < kGridRows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      // An item is made the first time its cell is filled and reused later, and only a changed
      // text is written, which spares needless repaints while typing. The table owns its items.
      QTableWidgetItem* item = Grid1->item(r - 1, c - 1);
      const QString text = q(g.at(r, c));
      if (!item) {
        Grid1->setItem(r - 1, c - 1, new QTableWidgetItem(text));
      } else if (item->text() != text) {
        item->setText(text);
      }
    }
  }
  // Model positions count from 1 and table positions from 0. This has to come before updating_ is
  // cleared, or the move would be reported back to the model.
  Grid1->setCurrentCell(g.Row - 1, g.Col - 1);
  updating_ = false;
  // The second total belongs to the second volume column, which the grid has only when Cols is 5.
  pVTot2->setVisible(g.Cols == 5);
  setWindowTitle(platform::ShownText(gTitratorCaption));
  showTotals();
}

// Scrolls to the model's TopRow and selects SelColFirst to SelColLast of SelRow. Call it after
// showModel(), since the row's item must exist to scroll to and setting the current cell changes
// the selection.
void Titrator::showSelection() {
  const TitratorGrid& g = gTitratorGrid;
  if (QTableWidgetItem* top = Grid1->item(g.TopRow - 1, 0)) {
    Grid1->scrollToItem(top, QAbstractItemView::PositionAtTop);
  }
  Grid1->clearSelection();
  Grid1->setRangeSelected(
      QTableWidgetSelectionRange(g.SelRow - 1, g.SelColFirst - 1, g.SelRow - 1, g.SelColLast - 1),
      true);
}

void Titrator::showTotals() {
  pVTot1->setText(q(SyringeTotalText(gTitratorGrid, 1)));
  pVTot2->setText(q(SyringeTotalText(gTitratorGrid, 2)));
}

void Titrator::ShowModeFrame(bool sample) {
  Framesamp->setVisible(sample);
  Frametit->setVisible(!sample);
}

// Starts typing in the current model cell. The caller sets the cell's text beforehand, because the
// box takes its content from the model.
void Titrator::openEditBox() {
  const TitratorGrid& g = gTitratorGrid;
  const QRect cell = Grid1->visualRect(Grid1->model()->index(g.Row - 1, g.Col - 1));
  // visualRect() answers in viewport coordinates, but the box is a child of pLines, so the corner
  // is mapped across.
  TextGrid1->setGeometry(QRect(Grid1->viewport()->mapTo(pLines, cell.topLeft()), cell.size()));
  TextGrid1->raise();
  TextGrid1->setText(q(g.at(g.Row, g.Col)));
  TextGrid1->show();
  // The cursor goes behind the text with nothing selected, so the next character is added and does
  // not replace the first.
  TextGrid1->end(false);
  Grid1->setEnabled(false);
  TextGrid1->setEnabled(true);
  // Focus comes last because a hidden or disabled widget cannot take it.
  TextGrid1->setFocus();
}

// Does nothing when no box is open, so commands can call it without asking. It stores nothing, as
// the text is already in the model, and it leaves setting the focus to the caller.
void Titrator::closeEdit() {
  if (!TextGrid1->isVisible()) return;
  TextGrid1->hide();
  Grid1->setEnabled(true);
}

// Takes each edit straight into the model, so that times and totals follow the typing and no
// separate confirmation is needed. The model text may differ from the box: "1,5" is kept as "1.5".
void Titrator::boxTextChanged(const QString& text) {
  TitratorGrid& g = gTitratorGrid;
  g.at(g.Row, g.Col) = cellText(text);
  ucn::gMixingProgram.modified = core::kTrue;
  RefreshLineTimes(g, shots_);
  showModel();
}

// Handles keys pressed on the table itself. A digit or decimal mark replaces the cell's text,
// while Backspace edits what is there: with "12.5" in the cell, typing 3 leaves "3" and Backspace
// leaves "12.". A colon is accepted in the time column only.
void Titrator::gridKey(QKeyEvent* key) {
  TitratorGrid& g = gTitratorGrid;
  const QString t = key->text();
  const QChar ch = t.isEmpty() ? QChar() : t.at(0);
  if (key->key() == Qt::Key_Delete) {
    // Deleting an already empty cell is no change and must not lead to a question about saving.
    if (!g.at(g.Row, g.Col).empty()) ucn::gMixingProgram.modified = core::kTrue;
    g.at(g.Row, g.Col).clear();
    RefreshLineTimes(g, shots_);
    showModel();
  } else if (ch.isDigit() || core::IsDecimalMark(ch.unicode()) || (ch == ':' && g.Col == 1)) {
    g.at(g.Row, g.Col) = cellText(t.left(1));
    openEditBox();
    // openEditBox() fills the box without a textEdited signal, so the first character is passed on
    // by hand; otherwise the modified flag and the times would wait for the second one.
    boxTextChanged(TextGrid1->text());
  } else if (key->key() == Qt::Key_Backspace) {
    std::string& cell = g.at(g.Row, g.Col);
    // pop_back() on an empty string is undefined. An empty cell simply opens an empty box.
    if (!cell.empty()) cell.pop_back();
    openEditBox();
    boxTextChanged(TextGrid1->text());
  } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
  } else if (!t.isEmpty() && ch.isPrint()) {
    platform::Beep();
  }
  showTotals();
}

// Sees the keys of the edit box before the box does. True means the key is used up; false lets the
// line edit act on it, and the resulting edit then arrives in boxTextChanged().
bool Titrator::boxKey(QKeyEvent* key) {
  TitratorGrid& g = gTitratorGrid;
  const QString t = key->text();
  const QChar ch = t.isEmpty() ? QChar() : t.at(0);
  const int k = key->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    closeEdit();
    Grid1->setFocus();
    return true;
  }
  if (k == Qt::Key_Up || k == Qt::Key_Down) {
    g.at(g.Row, g.Col) = cellText(TextGrid1->text());
    closeEdit();
    Grid1->setFocus();
    // The row stays within 1 to kLastLine: Down on the last line and Up on the first close the box
    // but do not move. The row has to change before showModel(), which takes the current cell from
    // it.
    if (k == Qt::Key_Down && g.Row < kLastLine) ++g.Row;
    if (k == Qt::Key_Up && g.Row > 1) --g.Row;
    showModel();
    return true;
  }
  if (k == Qt::Key_Backspace || ch.isDigit() || core::IsDecimalMark(ch.unicode()) ||
      (ch == ':' && g.Col == 1)) {
    return false;
  }
  // Other printable characters and white space, Tab included, are refused with a beep and go no
  // further.
  if (!t.isEmpty() && (ch.isPrint() || ch.isSpace())) {
    platform::Beep();
    return true;
  }
  return false;  // editing keys (Left, Right, Home ...)
}

// Routes keys by widget: those on the table go to gridKey(), those in the edit box to boxKey().
bool Titrator::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == Grid1) {
      const int k = key->key();
      if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right ||
          k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Tab) {
        showTotals();
        // Movement keys are left to the table, whose currentCellChanged signal then updates the
        // model's Row and Col.
        return false;
      }
      gridKey(key);
      // Every other key is used up here, so the table's built-in handling, such as its search by
      // typed letters, does not see it.
      return true;
    }
    if (watched == TextGrid1) return boxKey(key);
  } else if (event->type() == QEvent::FocusOut && watched == TextGrid1) {
    // Clicking elsewhere or switching to another window ends the edit, which also enables the
    // table again.
    closeEdit();
  }
  return QWidget::eventFilter(watched, event);
}

// CreateSequence() reads gAutoSequenceBoxes and not the controls, so this has to run before it.
void Titrator::storeBoxes() {
  AutoSequenceBoxes& b = gAutoSequenceBoxes;
  b.sampleMode = Optionsamp->isChecked();
  b.sampleiniconc = cellText(sampleiniconc->text());
  b.Samplefconc = cellText(Samplefconc->text());
  b.titfconc = cellText(titfconc->text());
  b.titconc = cellText(titconc->text());
  b.stepconc = cellText(stepconc->text());
  b.voltotitr = cellText(voltotitr->text());
}

void Titrator::createseqClick() {
  // Lines made here exist nowhere else: Exit must ask before they go.
  if (createSequence(true)) ucn::gMixingProgram.modified = core::kTrue;
}

// False tells the caller to leave the lines as they are. The command is worded to complete the
// question "Save Titrator sequence lines before ... ?".
bool Titrator::mayReplaceLines(std::string_view command) {
  closeEdit();
  return unsavedWork_.mayReplace(command);
}

// Builds the lines from the automatic-sequence boxes and returns whether any were made. The button
// passes ask as true; loadClick() passes false because the user has already been asked about the
// lines being replaced.
bool Titrator::createSequence(bool ask) {
  closeEdit();
  storeBoxes();
  SequenceFocus focus = SequenceFocus::None;
  // An empty function stands for no question at all.
  const bool made = CreateSequence(
      gTitratorGrid, gAutoSequenceBoxes, focus, shots_,
      ask ? std::function<bool()>([this] { return mayReplaceLines("creating a sequence"); })
          : std::function<bool()>());
  // Moved before the result is tested, so that a refused figure leaves the cursor in the box to
  // correct.
  if (focus == SequenceFocus::Volume) voltotitr->setFocus();
  if (focus == SequenceFocus::Step) stepconc->setFocus();
  if (!made) return false;
  resizeToGrid();
  showModel();
  showSelection();
  return true;
}

void Titrator::loadClick() {
  std::string folder = ucn::gProgramLoadFolder;
  const std::string path = platform::CallSeam("titrator::gEditorSeams.chooseFileToOpen",
                                              gEditorSeams.chooseFileToOpen, folder);
  // An empty path means no file was chosen; nothing has changed up to here.
  if (path.empty()) return;
  std::string name;
  data::SplitPath(path, folder, name);
  // Remembered before the file is read, so even a refused file decides where the next dialog
  // starts.
  ucn::gProgramLoadFolder = folder;
  // A file refused is said before any question, and leaves the lines as they are.
  closeEdit();
  if (!ReadTitratorFile(path, name, [this] { return mayReplaceLines("load"); })) return;
  if (gAutoTitration.Defined) {
    const AutoSequenceBoxes& b = gAutoSequenceBoxes;
    voltotitr->setText(q(b.voltotitr));
    stepconc->setText(q(b.stepconc));
    // Only the boxes of the file's own mode are filled; those of the other mode keep their
    // figures.
    if (b.sampleMode) {
      sampleiniconc->setText(q(b.sampleiniconc));
      Samplefconc->setText(q(b.Samplefconc));
      Optionsamp->setChecked(true);
    } else {
      titfconc->setText(q(b.titfconc));
      titconc->setText(q(b.titconc));
      Optiontit->setChecked(true);
    }
    ShowModeFrame(b.sampleMode);
    // The file's sequence made again: lines that differ from the file's own are not saved.
    const TitratorGrid asRead = gTitratorGrid;
    // This begins by storing the boxes, so they and the radio buttons must show the file's figures
    // by now. It overwrites gTitratorGrid, which is why asRead is a copy and not a reference.
    createSequence(false);
    // SameLines() passes over the times, so lines that differ in nothing but recalculated times do
    // not count as unsaved.
    if (!SameLines(gTitratorGrid, asRead)) ucn::gMixingProgram.modified = core::kTrue;
  }
}

// Goes through controller, connection, syringe ranges and lines in that order, and any failure
// returns before the run window opens.
void Titrator::ready() {
  closeEdit();
  Grid1->setFocus();
  ucn::ShotController* shots = shots_;
  if (!shots) {
    platform::MsgBox(kNoControllerText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     ucn::MixerName());
    return;
  }
  if (!shots->online()) {
    {
      // The inner braces end the wait cursor before a message box can appear.
      core::WaitCursorGuard hourglass;
      ucn::ConnectUcn(*shots);
    }
    // shots_ is looked at again, ahead of the local pointer taken before connecting, in case the
    // controller went away meanwhile.
    if (!shots_ || !shots->online()) {
      platform::MsgBox("Impossible to establish connection with UCN Device",
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, ucn::MixerName());
      return;
    }
  }
  // The checks stop at the first failure: if syringe 1 is out of range, neither syringe 2 nor the
  // lines are looked at.
  const bool ok = CheckSyringeRange(gTitratorGrid, 1, shots) &&
                  CheckSyringeRange(gTitratorGrid, 2, shots) &&
                  CheckTitratorLines(gTitratorGrid, shots);
  // Shown before the result is tested, so anything the checks altered in the grid is visible after
  // a failure too.
  showModel();
  if (!ok) return;
  platform::CallSeam("titrator::gEditorSeams.openRunWindow", gEditorSeams.openRunWindow);
}

void Titrator::closeEvent(QCloseEvent* event) {
  // While a run is open the editor cannot be closed, only minimised, and no question about the
  // lines is asked.
  if (gTitratorRunOpen) {
    event->ignore();
    showMinimized();
    return;
  }
  if (!unsavedWork_.mayGo()) {
    event->ignore();
    return;
  }
  // Saved or given up: the lines are not asked about again.
  ucn::gMixingProgram.modified = core::kFalse;
  gTitratorFormLoaded = core::kFalse;
  // Gone for everyone at once, though deleted later.
  if (gWindow == this) gWindow = nullptr;
  // The object lives on until its deferred deletion; a file read in between must not reach it.
  Editor().disconnect(this);
  event->accept();
}

namespace {

// Returns true when the lines may go: nothing is unsaved, the user answered No, or Yes led to a
// written file. An empty argument words the question "before exiting ?", while "load" gives
// "before load ?".
bool askToSaveLines(std::string_view replacing) {
  if (!ucn::gMixingProgram.modified) return true;
  const std::string command = replacing.empty() ? "exiting" : std::string(replacing);
  const platform::MsgResult r = platform::MsgBox(
      "Save Titrator sequence lines before " + command + " ?", platform::MsgButtons::YesNoCancel,
      platform::MsgIcon::Question, ucn::MixerName());
  if (r == platform::MsgResult::Cancel) return false;
  // The user wants the lines kept: unless they were written, they stay (a cancelled dialog
  // included), as the program editor keeps its program.
  if (r == platform::MsgResult::Yes) return SaveTitratorAs();
  return true;
}

}  // namespace

// Without an open window isNew makes no difference, since a new window starts with fresh lines
// anyway. With one open, a true isNew resets its lines once the user agrees, and a false one only
// brings the window forward or minimises it.
void ShowTitratorEditor(std::int16_t isNew, ucn::ShotController* shots) {
  Titrator* w = gWindow.data();
  if (!w) {
    w = new Titrator(shots);
    core::KeepClearOfControls(w, graph::MainMdiArea());
    return;
  }
  if (isNew) {
    if (!w->mayReplaceLines("new lines")) return;
    Init_grid1(gTitratorGrid);
    w->showModel();
  } else {
    core::BringForwardOrMinimise(w);
  }
}

// Returns true only after the file has been written; callers such as askToSaveLines() rely on this
// to decide whether the lines may be dropped.
bool SaveTitratorAs() {
  const std::string start = ucn::gProgramSaveFolder;
  std::string path = platform::CallSeam("titrator::gEditorSeams.chooseFileToSave",
                                        gEditorSeams.chooseFileToSave, start);
  if (path.empty()) return false;
  std::string folder, name;
  data::SplitPath(path, folder, name);
  // "run1" becomes "run1.TIT", while a name with any extension is kept. This comes before the
  // question about replacing a file, so that the question concerns the final name.
  if (data::FileExtension(name).empty()) {
    path += ".TIT";
    name += ".TIT";
  }
  ucn::gProgramSaveFolder = folder;
  // A file the name is taken by is replaced only as the user agreed to. The caption names the
  // file the lines are in: unchanged when nothing was written.
  platform::MayReplace agreed;
  // The write is tried only after the first call agrees, and it receives that agreement.
  if (!data::MayReplaceChosenFile(path, ucn::MixerName(), agreed) ||
      !SaveTitratorFile(path, agreed))
    return false;
  gTitratorCaption = "Titrator - " + name;
  if (Titrator* w = gWindow.data()) w->setWindowTitle(platform::ShownText(gTitratorCaption));
  ucn::gMixingProgram.filePath = path;
  return true;
}

void PrintTitratorLines() {
  // Without an open editor there is nothing to print, and the print hook is not called.
  if (!gTitratorFormLoaded) return;
  platform::CallSeam("titrator::gEditorSeams.print", gEditorSeams.print, TitratorPrintLines());
}

// Call this before the file or print commands are used. The dialogs look up gWindow when they run,
// so they belong to the editor open at that time, or to none.
void InstallTitratorEditorSeams() {
  gEditorSeams.chooseFileToOpen = [](const std::string& folder) {
    return platform::PathBytes(QFileDialog::getOpenFileName(
        gWindow.data(), QString(), platform::PathText(folder),
        "TIT Files (*.TIT *.tit);;All Files (*)", nullptr, QFileDialog::ReadOnly));
  };
  gEditorSeams.chooseFileToSave = [](const std::string& start) {
    return platform::PathBytes(platform::ChooseSaveFile(
        gWindow.data(), QString(), platform::PathText(start), "TIT Files (*.TIT);;All Files (*)"));
  };
  gEditorSeams.print = PrintLinesOnPrinterOrPdf;
}

// Prints one text line after another and splits each at its tabs into evenly spaced columns.
// Returning false from the callback reports that painting could not start or finish.
void PrintLinesOnPrinterOrPdf(const std::vector<std::string>& lines) {
  graph::PrintOnPrinterOrPdf(
      nullptr, QStringLiteral("Print"), QStringLiteral("titrator.pdf"),
      [&lines](QPagedPaintDevice& device) {
        QPainter painter;
        if (!painter.begin(&device)) return false;
        const int step = painter.fontMetrics().lineSpacing();
        // A column is as wide as thirteen zeros in the painter's font, so it scales with the
        // device.
        const int tab = painter.fontMetrics().horizontalAdvance(QStringLiteral("0000000000000"));
        const int height = painter.viewport().height();
        int y = step;
        for (const std::string& line : lines) {
          // y is the text's baseline. With a step of 20 and a height of 100, lines stand at 20,
          // 40, 60, 80 and 100, and the sixth starts a new page at 20.
          if (y > height) {
            device.newPage();
            y = step;
          }
          int x = 0;
          for (const QString& part : q(line).split('\t')) {
            painter.drawText(x, y, part);
            // An empty part still moves on by one column, which keeps the later parts aligned.
            x += tab;
          }
          y += step;
        }
        return painter.end();
      });
}

void OpenTitratorFile(const std::string& path, const std::string& name,
                      ucn::ShotController* shots) {
  if (!gWindow) {
    // The window has to exist before the read, because its constructor resets the grid and would
    // wipe lines read earlier. Its fresh lines need no question.
    ShowTitratorEditor(core::kFalse, shots);
    ReadTitratorFile(path, name);
    return;
  }
  // The lines are asked about once the file has passed its checks.
  gWindow->closeEdit();
  // gWindow is tested again inside the callback because it runs later, during the read; with no
  // window left, nobody needs to be asked.
  ReadTitratorFile(path, name, [] { return !gWindow || gWindow->mayReplaceLines("load"); });
}

void EnableTitratorReady(bool enabled) {
  // Affects only the window open now: one opened later starts with Ready enabled.
  if (Titrator* w = gWindow.data()) w->bShot->setEnabled(enabled);
}

void UnloadTitratorEditor() {
  if (Titrator* w = gWindow.data()) {
    // Cleared first so that the close asks nothing; unsaved lines are given up. An open run still
    // keeps the editor from closing.
    ucn::gMixingProgram.modified = core::kFalse;
    w->close();
  }
}

}  // namespace titrator

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_titrator_ui = [] {
  // Runs during static initialisation; the exported bool exists to trigger it and to give the
  // linker a name.
  platform::RegisterHooks<titrator::gEditorSeams>("titrator::gEditorSeams", platform::kResetModes);
  return true;
}();
