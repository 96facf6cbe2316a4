/*
 * Runs the Peltier controller window: a set-point typed by hand, a live temperature reading and a
 * timed sequence of phases. A number typed in a row or in the Reference box passes through boxText
 * and typedSingle into Sequence or gPeltierSetPoint, then returns through showValue, which
 * remembers the text it wrote so that an untouched box is not read back. Timer1 calls tick each
 * second; while Sequence plays, tick advances it over link_, and its end goes through the same
 * bstop_Click as the Stop button. New, Load, Create and closing ask unsavedWork_, which calls
 * askToSaveSequence, before they replace or drop the sequence. Rows count from 0 and phases from
 * 1: row r shows phase TopPhase + r.
 */
#include "titrator/ui/peltier_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/ui/clear_placement.h"
#include "core/ui/widget_names.h"
#include "core/vb_text.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "data/typed_number.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/peltier_menu_items.h"
#include "platform/file_identity.h"
#include "platform/msgbox.h"
#include "platform/path_bytes.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/screen_fit.h"
#include "titrator/peltier.h"
#include "titrator/titrator_state.h"

namespace titrator {

namespace {

using core::Named;

// The core helpers give CP1252 bytes while Qt wants Unicode, so their text passes through here on
// its way to a widget; boxText makes the opposite trip.
QString text(const std::string& s) {
  return platform::FromCp1252(s);
}

// A temperature as the window shows it, to the hundredth.
QString celsius(float t) {
  return text(core::ShownNumber(t, "##0.##"));
}

// A number box's text with its decimal mark, typed "," or ".", written ".".
std::string boxText(const QLineEdit* box) {
  return core::WithDotMark(platform::ToCp1252(box->text()));
}

// A stored value shown in its box, whole: the box's length limits what the user types, never what
// the window shows (cut, "-10.25" would read back as -10.2). `shown` keeps the text.
void showValue(QLineEdit* box, const QString& value, int typedLength, QString& shown) {
  // The limit has to be raised before setText, because QLineEdit cuts a text longer than its
  // maximum. "-10.25" has six characters, so a box limited to 5 gets 6 here; the next value of
  // five characters or fewer brings the limit back to 5.
  box->setMaxLength(std::max<int>(typedLength, static_cast<int>(value.size())));
  box->setText(value);
  // Read back from the box instead of copied from value, so that later comparisons are made with
  // exactly what the box holds.
  shown = box->text();
}

// The characters the set-point, duration and temperature boxes take from the keyboard.
constexpr int kSetPointLength = 6;
constexpr int kDurationLength = 6;
constexpr int kTemperatureLength = 5;

// Backgrounds of the phase number boxes, set by HighlightRunningPhase; the yellow is the same as
// the Reference box's.
const QColor kRunningPhase(255, 255, 192);
const QColor kOtherPhase(224, 224, 224);

// The one open window, shared by ShowPeltierWindow and the destructor. A QPointer turns null when
// its object is destroyed, so a deleted window is not found here again.
QPointer<TempReg>& openWindow() {
  static QPointer<TempReg> window;
  return window;
}

}  // namespace

// The controls must exist before the set-point and the rows are written into them. Timer1 starts
// here and not with Run, because tick also refreshes the measured temperature while no sequence
// plays.
TempReg::TempReg(PeltierLink& link, QWidget* parent) : QMainWindow(parent), link_(link) {
  setObjectName(QStringLiteral("TempReg"));
  setWindowTitle(QStringLiteral(" Peltier Controller"));
  platform::DeleteWhenClosed(*this);
  buildMenus();
  buildControls();

  showSetPoint(celsius(gPeltierSetPoint));
  // Opening the window already sends the current set-point to the controller, so the hardware and
  // the Reference box agree from the start.
  OutputPeltierSetPoint(link_, gPeltierSetPoint);
  Sequence.NewSequence();
  Sequence.SequenceFileName.clear();
  ShowSequenceRows();
  // Disabled for as long as this window is open; closeEvent and the destructor both enable them
  // again.
  graph::PeltierItems().setEnabled(false);
  // Set after NewSequence so that the fresh sequence counts as saved: closing the window straight
  // away then asks nothing.
  Sequence.SequenceSaved = true;
  mdisp->setText(QStringLiteral("&Display reduced"));
  core::SetToolWindowsTopmost(-1);
  connect(&Timer1, &QTimer::timeout, this, [this] { tick(); });
  Timer1.start(1000);
}

TempReg::~TempReg() {
  // The pointer is cleared just when it still refers to this window, so that another one
  // registered since is left alone.
  if (openWindow() == this) openWindow() = nullptr;
  // Gone without a close (its frame torn down): the Peltier items come back all the same.
  graph::PeltierItems().setEnabled(true);
}

void TempReg::buildMenus() {
  mFile = menuBar()->addMenu(QStringLiteral("&File"));
  mFile->setObjectName(QStringLiteral("mFile"));
  mLoad = Named(mFile->addAction(QStringLiteral("&Load...")), "mLoad");
  mSave = Named(mFile->addAction(QStringLiteral("&Save")), "mSave");
  mSaveAs = Named(mFile->addAction(QStringLiteral("Save &As...")), "mSaveAs");
  mPrint = Named(mFile->addAction(QStringLiteral("&Print")), "mPrint");
  mClose = Named(mFile->addAction(QStringLiteral("&Close")), "mClose");
  mEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
  mEdit->setObjectName(QStringLiteral("mEdit"));
  mInsertPhase = Named(mEdit->addAction(QStringLiteral("&Insert phase")), "mInsertPhase");
  mRemovePhase = Named(mEdit->addAction(QStringLiteral("&Remove phase")), "mRemovePhase");
  msequence = menuBar()->addMenu(QStringLiteral("&Sequence"));
  msequence->setObjectName(QStringLiteral("msequence"));
  mNew = Named(msequence->addAction(QStringLiteral("&New")), "mNew");
  mcreate = Named(msequence->addAction(QStringLiteral("&Create")), "mcreate");
  mdisp = Named(menuBar()->addAction(QStringLiteral("&Display reduced")), "mdisp");

  connect(mLoad, &QAction::triggered, this, [this] { ITLoadFile(); });
  connect(mSave, &QAction::triggered, this, [this] { mSave_Click(); });
  connect(mSaveAs, &QAction::triggered, this, [this] { SaveSequenceAs(); });
  // The printer, or a PDF file that replaces an older one only once it is complete.
  connect(mPrint, &QAction::triggered, this, [this] {
    graph::PrintOnPrinterOrPdf(this, windowTitle(), QStringLiteral("sequence.pdf"),
                               [this](QPagedPaintDevice& device) { return PrintSequence(device); });
  });
  connect(mClose, &QAction::triggered, this, [this] { close(); });
  connect(mInsertPhase, &QAction::triggered, this, [this] {
    Sequence.InsertPhase();
    ShowSequenceRows();
  });
  connect(mRemovePhase, &QAction::triggered, this, [this] {
    Sequence.RemovePhase();
    ShowSequenceRows();
  });
  connect(mNew, &QAction::triggered, this, [this] {
    // The question comes before the file name is cleared, because its Yes saves through
    // mSave_Click, which writes to that name.
    if (!unsavedWork_.mayReplace("new sequence")) return;
    Sequence.SequenceFileName.clear();
    Framesq->setTitle(QStringLiteral("Sequence"));
    Sequence.NewSequence();
    ShowSequenceRows();
    Sequence.SequenceSaved = true;
  });
  connect(mcreate, &QAction::triggered, this, [this] {
    FrameCreate->show();
    // The window grows to the right with the panel, as wide as its boxes and buttons need: the
    // layouts take the panel at once (else the window keeps its old size and squeezes them), and
    // the scroll area keeps it within the screen (adjustSize would cap it at two thirds of it).
    platform::SettleLayouts(*this);
    layout()->activate();
    // Each dimension takes the larger of the wanted and the present size, so the window grows but
    // does not shrink: at 300 x 500 with a hint of 520 x 400 it becomes 520 x 500.
    resize(sizeHint().expandedTo(size()));
    core::KeepWithinScreen(this);
  });
  connect(mdisp, &QAction::triggered, this, [this] {
    const bool reduce = Framesq->isVisible();
    Framesq->setVisible(!reduce);
    // Hidden in both directions: going back to the full display does not reopen the ramp panel,
    // which takes Create again.
    FrameCreate->hide();
    mdisp->setText(reduce ? QStringLiteral("Display full") : QStringLiteral("&Display reduced"));
  });
}

// Builds the three groups (control, sequence rows, ramp panel), then wraps them in a scroll area.
// The signals are connected last, when the widgets they use exist.
void TempReg::buildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* layout = new QGridLayout(central);

  auto* control = new QGroupBox(QStringLiteral("Temperature control"), central);
  auto* c = new QGridLayout(control);
  c->addWidget(new QLabel(QStringLiteral("Reference"), control), 0, 0);
  tref = Named(new QLineEdit(control), "tref");
  tref->setMaxLength(kSetPointLength);
  platform::WideEnoughFor(*tref, 6);
  tref->setToolTip(QStringLiteral("Enter the temperature and hit return"));
  tref->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 192)"));
  c->addWidget(tref, 0, 1);
  c->addWidget(new QLabel(QStringLiteral("Measure"), control), 1, 0);
  tmeas = Named(new QLabel(control), "tmeas");
  c->addWidget(tmeas, 1, 1);
  brun = Named(new QPushButton(QStringLiteral("Run"), control), "brun");
  bpause = Named(new QPushButton(QStringLiteral("Pause"), control), "bpause");
  bstop = Named(new QPushButton(QStringLiteral("Stop"), control), "bstop");
  bpause->setEnabled(false);
  bstop->setEnabled(false);
  c->addWidget(brun, 2, 0);
  c->addWidget(bpause, 2, 1);
  c->addWidget(bstop, 2, 2);
  Labelstate = Named(new QLabel(QStringLiteral("Stopped"), control), "Labelstate");
  Labelstate->setStyleSheet(QStringLiteral("color: red"));
  labelph = Named(new QLabel(control), "labelph");
  c->addWidget(Labelstate, 3, 0);
  c->addWidget(labelph, 3, 1, 1, 2);
  layout->addWidget(control, 0, 0);

  Framesq = Named(new QGroupBox(QStringLiteral("Sequence"), central), "Framesq");
  auto* s = new QGridLayout(Framesq);
  s->addWidget(new QLabel(QStringLiteral("Phase"), Framesq), 0, 0);
  s->addWidget(new QLabel(QStringLiteral("Time (s)"), Framesq), 0, 1);
  s->addWidget(new QLabel(QString::fromUtf8("Temp (\xC2\xB0"
                                            "C)"),
                          Framesq),
               0, 2);
  for (int r = 0; r < kEditorRows; ++r) {
    const std::size_t k = static_cast<std::size_t>(r);
    phnb[k] = Named(new QLineEdit(Framesq), "phnb_" + std::to_string(r));
    phnb[k]->setReadOnly(true);
    // The number boxes take no focus, so typing and keyboard moves stay in the duration and
    // temperature boxes.
    phnb[k]->setFocusPolicy(Qt::NoFocus);
    time[k] = Named(new QLineEdit(Framesq), "time_" + std::to_string(r));
    time[k]->setMaxLength(kDurationLength);
    Temper[k] = Named(new QLineEdit(Framesq), "Temper_" + std::to_string(r));
    Temper[k]->setMaxLength(kTemperatureLength);
    // As wide as what they hold: the window then leaves room beside it on a small screen.
    platform::WideEnoughFor(*phnb[k], 4);
    platform::WideEnoughFor(*time[k], 6);
    platform::WideEnoughFor(*Temper[k], 5);
    platform::InstallKeyFilter(time[k], "", false);
    platform::InstallKeyFilter(Temper[k], "-.");
    // Qt runs the event filter installed last first, so this window's eventFilter sees the arrow
    // keys and Tab before any filter put on the box earlier.
    time[k]->installEventFilter(this);
    Temper[k]->installEventFilter(this);
    s->addWidget(phnb[k], r + 1, 0);
    s->addWidget(time[k], r + 1, 1);
    s->addWidget(Temper[k], r + 1, 2);
    // Return walks through the table: from the duration to the temperature of the same phase, and
    // from there to the duration of the next one.
    connect(time[k], &QLineEdit::returnPressed, this, [this, r] {
      StoreDurationCell(r);
      Temper[static_cast<std::size_t>(r)]->setFocus();
    });
    connect(Temper[k], &QLineEdit::returnPressed, this, [this, r] {
      StoreTemperatureCell(r);
      // Return on the last phase appends another, and on the bottom row the table also moves up by
      // one. With ten rows, TopPhase 1 and 10 phases, Return in row 9 gives p = 10: a phase is
      // appended, TopPhase becomes 2 and the focus stays in the bottom row.
      const std::int32_t p = Sequence.TopPhase + r;
      if (p == Sequence.SequenceCount) Sequence.AppendPhase();
      if (r == kEditorRows - 1) ++Sequence.TopPhase;
      ShowSequenceRows();
      if (r < kEditorRows - 1) time[static_cast<std::size_t>(r + 1)]->setFocus();
    });
  }
  uptotop = Named(new QPushButton(QStringLiteral("Top"), Framesq), "uptotop");
  downtobottom = Named(new QPushButton(QStringLiteral("Bottom"), Framesq), "downtobottom");
  s->addWidget(uptotop, kEditorRows + 1, 1);
  s->addWidget(downtobottom, kEditorRows + 1, 2);
  layout->addWidget(Framesq, 1, 0);

  FrameCreate = Named(new QGroupBox(QStringLiteral("Create sequence"), central), "FrameCreate");
  auto* f = new QGridLayout(FrameCreate);
  // Adds one captioned box to the ramp panel and returns it for the caller to keep. It captures
  // the local grid by reference, so it must not outlive this function.
  auto box = [&](const char* caption, const char* name, int row) {
    f->addWidget(new QLabel(QString::fromUtf8(caption), FrameCreate), row, 0);
    QLineEdit* e = Named(new QLineEdit(FrameCreate), name);
    e->setMaxLength(6);
    platform::WideEnoughFor(*e, 6);
    f->addWidget(e, row, 1);
    return e;
  };
  tstart =
      box("Start (\xC2\xB0"
          "C)",
          "tstart", 0);
  tstop =
      box("Stop (\xC2\xB0"
          "C)",
          "tstop", 1);
  tstep =
      box("Step (\xC2\xB0"
          "C)",
          "tstep", 2);
  tdur = box("Duration (s)", "tdur", 3);
  for (QLineEdit* e : {tstart, tstop, tstep}) platform::InstallKeyFilter(e, "-.");
  platform::InstallKeyFilter(tdur, "", false);
  platform::InstallKeyFilter(tref, "-.");
  Commandok = Named(new QPushButton(QStringLiteral("Apply"), FrameCreate), "Commandok");
  Command1 = Named(new QPushButton(QStringLiteral("Cancel"), FrameCreate), "Command1");
  f->addWidget(Commandok, 4, 0);
  f->addWidget(Command1, 4, 1);
  // Hidden before the window is first shown, so that it opens at the narrow width; mcreate shows
  // the panel and widens the window.
  FrameCreate->hide();
  layout->addWidget(FrameCreate, 0, 1, 2, 1);
  // At a large scale or on a small screen the window is taller than the room under the main
  // window's menus: its controls scroll so that it can open there, clear of them.
  setCentralWidget(platform::ScrollWithinScreen(
      takeCentralWidget(), platform::kTitleBarAndFrame + menuBar()->sizeHint().height()));

  connect(tref, &QLineEdit::returnPressed, this, [this] { tref_Enter(); });
  connect(brun, &QPushButton::clicked, this, [this] { brun_Click(); });
  connect(bpause, &QPushButton::clicked, this, [this] { bpause_Click(); });
  connect(bstop, &QPushButton::clicked, this, [this] { bstop_Click(); });
  connect(Commandok, &QPushButton::clicked, this, [this] { Commandok_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { FrameCreate->hide(); });
  connect(uptotop, &QPushButton::clicked, this, [this] {
    Sequence.TopPhase = 1;
    ShowSequenceRows();
  });
  connect(downtobottom, &QPushButton::clicked, this, [this] {
    // The last page ends on the last phase: with ten rows and 25 phases TopPhase becomes 25 - 9 =
    // 16, showing 16 to 25. A sequence that fits in the rows is left where it is.
    if (Sequence.SequenceCount > kEditorRows) {
      Sequence.TopPhase = Sequence.SequenceCount - (kEditorRows - 1);
      ShowSequenceRows();
    }
  });
}

void TempReg::showMessage(const SequenceMessage& m) {
  platform::MsgBox(m.text, platform::MsgButtons::Ok,
                   m.warning ? platform::MsgIcon::Exclamation : platform::MsgIcon::None, m.title);
}

// Redraws the rows from Sequence and resets the remembered texts, so text typed but not yet stored
// is overwritten: callers store a cell first if it must be kept. With TopPhase 3 and 5 phases, the
// first three rows show phases 3 to 5 and the others are blank and disabled.
void TempReg::ShowSequenceRows() {
  for (int r = 0; r < kEditorRows; ++r) {
    const std::size_t k = static_cast<std::size_t>(r);
    const std::int32_t p = Sequence.TopPhase + r;
    const bool held = p <= Sequence.SequenceCount;
    phnb[k]->setText(held ? QString::number(p) : QString());
    showValue(time[k], held ? text(core::ShownNumber(Sequence.phase(p).Duration)) : QString(),
              kDurationLength, durationShown_[k]);
    showValue(Temper[k], held ? text(core::ShownNumber(Sequence.phase(p).Temperature)) : QString(),
              kTemperatureLength, temperatureShown_[k]);
    time[k]->setEnabled(held);
    Temper[k]->setEnabled(held);
  }
}

void TempReg::HighlightRunningPhase(bool on) {
  // The running phase as a row number: phase 14 with TopPhase 10 is row 4. A phase scrolled out of
  // view gives a number below 0 or past the last row, which matches no row, so all of them turn
  // grey.
  const std::int32_t running = Sequence.CurrentPhase - Sequence.TopPhase;
  for (int r = 0; r < kEditorRows; ++r) {
    QPalette pal = phnb[static_cast<std::size_t>(r)]->palette();
    pal.setColor(QPalette::Base, on && r == running ? kRunningPhase : kOtherPhase);
    phnb[static_cast<std::size_t>(r)]->setPalette(pal);
  }
}

// The caller's narrow is handed on so that several boxes can be read in a row and their refusal
// tested once at the end, as Commandok_Click does. The name goes with the number to identify the
// box.
float TempReg::typedSingle(const QLineEdit* box, std::string_view name,
                           core::TypedSingles& narrow) const {
  const std::string typed = boxText(box);
  return narrow(data::TypedBoxNumber(typed), name, typed);
}

bool TempReg::refused(const core::TypedSingles& narrow) {
  if (!narrow.refused()) return false;
  platform::MsgBox(narrow.refusal(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   platform::ToCp1252(windowTitle()));
  return true;
}

void TempReg::StoreTemperatureCell(int r) {
  const std::int32_t p = Sequence.TopPhase + r;
  const std::size_t k = static_cast<std::size_t>(r);
  // A box still showing what the window wrote is left alone. A phase holding 1.234 shows 1.23, and
  // merely leaving the box must not turn it into 1.23. Rows past the end have no phase to store
  // into.
  if (p > Sequence.SequenceCount || Temper[k]->text() == temperatureShown_[k]) return;
  core::TypedSingles narrow;
  const float t = typedSingle(Temper[k], "the temperature of phase " + std::to_string(p), narrow);
  // Refused, the phase keeps its temperature, shown again before the message.
  if (!narrow.refused()) Sequence.SetTemperature(p, t);
  // Shown from the phase and not from what was typed, so the box follows what Sequence really
  // holds after the call.
  showValue(Temper[k], celsius(Sequence.phase(p).Temperature), kTemperatureLength,
            temperatureShown_[k]);
  // The message comes last because it can take the focus, and the FocusOut then leads back here
  // through eventFilter. The box already matches temperatureShown_, so that second call returns at
  // the top and no second message appears.
  refused(narrow);
}

// Works like StoreTemperatureCell, with the same order: store, show again, then the message. The
// duration is shown in the default number format instead of to the hundredth.
void TempReg::StoreDurationCell(int r) {
  const std::int32_t p = Sequence.TopPhase + r;
  const std::size_t k = static_cast<std::size_t>(r);
  if (p > Sequence.SequenceCount || time[k]->text() == durationShown_[k]) return;
  core::TypedSingles narrow;
  const float d = typedSingle(time[k], "the duration of phase " + std::to_string(p), narrow);
  if (!narrow.refused()) Sequence.SetDuration(p, d);
  showValue(time[k], text(core::ShownNumber(Sequence.phase(p).Duration)), kDurationLength,
            durationShown_[k]);
  refused(narrow);
}

// Cheap to call at any moment, since rows past the end and boxes left as shown return at once.
void TempReg::StoreTypedCells() {
  for (int r = 0; r < kEditorRows; ++r) {
    StoreDurationCell(r);
    StoreTemperatureCell(r);
  }
}

// Keeps the selected row, stores a cell when it loses the focus and moves between cells by
// keyboard. Returning true swallows a key; focus events go on to the base class, so the box still
// handles them itself.
bool TempReg::eventFilter(QObject* watched, QEvent* event) {
  for (int r = 0; r < kEditorRows; ++r) {
    const std::size_t k = static_cast<std::size_t>(r);
    const bool isTime = watched == time[k];
    if (!isTime && watched != Temper[k]) continue;
    if (event->type() == QEvent::FocusIn) {
      // Counted from 1, unlike r. Losing the focus does not reset it, so the row last edited stays
      // selected while the user is in a menu.
      Sequence.SelectedRow = r + 1;
    } else if (event->type() == QEvent::FocusOut) {
      if (isTime)
        StoreDurationCell(r);
      else
        StoreTemperatureCell(r);
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up) {
        // Up moves within the same column; on the first row the focus stays and the table scrolls
        // instead.
        if (r > 0) {
          (isTime ? time : Temper)[k - 1]->setFocus();
        } else {
          Sequence.ScrollUp();
          ShowSequenceRows();
        }
        return true;
      }
      if (key == Qt::Key_Down) {
        // Down stops at the last phase: with TopPhase 1, r = 2 and 3 phases the next would be 4,
        // so nothing moves. The key is swallowed all the same.
        if (Sequence.TopPhase + r + 1 <= Sequence.SequenceCount) {
          if (r < kEditorRows - 1) {
            (isTime ? time : Temper)[k + 1]->setFocus();
          } else {
            Sequence.ScrollDown();
            ShowSequenceRows();
          }
        }
        return true;
      }
      // Tab in a temperature box goes back to the duration of its own row instead of following
      // Qt's focus chain; Return is the key that leads to the next phase. Tab in a duration box is
      // left to Qt.
      if (key == Qt::Key_Tab && !isTime) {
        time[k]->setFocus();
        return true;
      }
    }
    break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TempReg::showSetPoint(const QString& shown) {
  showValue(tref, shown, kSetPointLength, setPointShown_);
}

// Sends the Reference box's value to the controller. If the text is still the one shown, the exact
// set-point is sent again: after tick has shown 25.26 as 25.3, Return sends 25.26. A refused or
// out-of-range entry changes nothing and stays in the box to be corrected; both limits are allowed
// values.
void TempReg::tref_Enter() {
  const std::string typed = boxText(tref);
  if (typed.empty()) return;
  core::TypedSingles narrow;
  const float t =
      tref->text() == setPointShown_ ? gPeltierSetPoint : typedSingle(tref, "Reference", narrow);
  if (refused(narrow)) return;
  if (t >= kPeltierMinCelsius && t <= kPeltierMaxCelsius) {
    gPeltierSetPoint = t;
    OutputPeltierSetPoint(link_, gPeltierSetPoint);
    showSetPoint(celsius(gPeltierSetPoint));
  } else {
    platform::MsgBox("Temperature out of bounds", platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, platform::ToCp1252(windowTitle()));
  }
}

// Disabling the group disables its children with it, and enabling it again leaves the blank rows
// past the end disabled. The File menu's Close is locked during a run, but the window frame's
// close button still reaches closeEvent.
void TempReg::lockEditing(bool running) {
  Framesq->setEnabled(!running);
  for (QMenu* m : {msequence, mFile, mEdit}) m->setEnabled(!running);
}

void TempReg::brun_Click() {
  SequenceMessage m;
  // A refused run leaves the buttons, menus and labels as they were.
  if (!Sequence.Run(link_, m)) {
    showMessage(m);
    return;
  }
  bpause->setEnabled(true);
  bstop->setEnabled(true);
  brun->setEnabled(false);
  // Starting a running timer again restarts its interval, so the first tick comes a full second
  // after Run and the first phase is not cut short.
  Timer1.start(1000);
  ShowSequenceRows();
  HighlightRunningPhase(true);
  lockEditing(true);
  showSetPoint(celsius(gPeltierSetPoint));
  Labelstate->setText(QStringLiteral("Running"));
}

// The same button pauses and resumes, so the caption is taken from Playing after the call. While
// Playing is false tick still shows the measured temperature but does not advance the sequence.
void TempReg::bpause_Click() {
  Sequence.Pause();
  Labelstate->setText(Sequence.Playing ? QStringLiteral("Running") : QStringLiteral("Paused"));
}

// Serves the Stop button and the natural end of a sequence, so both leave the window in the same
// state. Timer1 keeps running for the temperature reading.
void TempReg::bstop_Click() {
  Sequence.Stop();
  brun->setEnabled(true);
  bpause->setEnabled(false);
  bstop->setEnabled(false);
  Labelstate->setText(QStringLiteral("Stopped"));
  labelph->clear();
  ShowSequenceRows();
  HighlightRunningPhase(false);
  lockEditing(false);
}

void TempReg::tick() {
  tmeas->setText(celsius(gPeltierTemperature));
  if (!Sequence.Playing) return;
  // Kept from before Tick, which may scroll the table; the rows are redrawn below just when it
  // did.
  const std::int32_t top = Sequence.TopPhase;
  bool ended = false;
  const bool changed = Sequence.Tick(link_, ended);
  if (ended) {
    bstop_Click();
    // Leaving here keeps the label that bstop_Click has just cleared from being filled again.
    return;
  }
  if (changed) {
    if (Sequence.TopPhase != top) ShowSequenceRows();
    HighlightRunningPhase(true);
    // Rounded to the tenth here, where the other places show the hundredth; setPointShown_ takes
    // this text too, so Return in the untouched box still sends the exact value.
    showSetPoint(text(core::ShownNumber(gPeltierSetPoint, "##0.#")));
  }
  labelph->setText(text(Sequence.PhaseLabel()));
}

void TempReg::Commandok_Click() {
  SequenceMessage m;
  core::TypedSingles narrow;
  const float start = typedSingle(tstart, "Start", narrow);
  const float stop = typedSingle(tstop, "Stop", narrow);
  const float step = typedSingle(tstep, "Step", narrow);
  const float typedDuration = typedSingle(tdur, "Duration", narrow);
  if (refused(narrow)) return;
  // Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4). The clamp comes before the cast
  // because converting a double outside the int32 range is undefined: 3000000000 becomes
  // 2147483647.
  const auto duration = static_cast<std::int32_t>(
      std::clamp(core::RoundHalfEven(typedDuration), -2147483648.0, 2147483647.0));
  // A ramp the checks refuse asks nothing; one that would replace unsaved phases asks first.
  const bool ok = Sequence.create_seq(start, stop, step, duration, m, [this] {
    return unsavedWork_.mayReplace("creating a sequence");
  });
  ShowSequenceRows();
  if (!ok) {
    // A refusal without text shows nothing. In both cases the panel stays open with its values.
    if (!m.text.empty()) showMessage(m);
    return;
  }
  FrameCreate->hide();
}

std::string TempReg::askFile(bool save) {
  // A chooser set from outside replaces the dialogs altogether; like them, it says "cancelled"
  // with an empty string.
  if (chooseFile) return chooseFile(save);
  const QString filter = QStringLiteral("T.R. files (*.tpr);;All Files (*)");
  // A path is the bytes of its names: the folder shown as they read, the name chosen as it is.
  const QString start = platform::PathText(gSequenceFolder);
  const QString chosen = save ? platform::ChooseSaveFile(this, QString(), start, filter)
                              : QFileDialog::getOpenFileName(this, QString(), start, filter);
  return platform::PathBytes(chosen);
}

void TempReg::setSequenceCaption(const std::string& prefix, const std::string& path) {
  std::string folder, name;
  // The prefix brings the opening bracket and this line closes it: "Sequence  (" with ramp.tpr
  // reads "Sequence  (ramp.tpr)". A path that cannot be split is shown whole.
  if (!data::SplitPath(path, folder, name)) name = path;
  Framesq->setTitle(platform::ShownText(prefix + name + ")"));
}

bool TempReg::mSave_Click() {
  if (Sequence.SequenceFileName.empty()) return SaveSequenceAs();
  SequenceMessage m;
  if (!SaveTemperatureSequence(Sequence.SequenceFileName, Sequence, m)) {
    // No message: the user kept another program's file.
    if (!m.text.empty()) showMessage(m);
    return false;
  }
  return true;
}

bool TempReg::SaveSequenceAs() {
  const std::string path = askFile(true);
  if (path.empty()) return false;
  SequenceMessage m;
  // An empty sequence is refused before the question over the file the name is taken by; that
  // file is replaced only as the user agreed to.
  platform::MayReplace agreed;
  if (RefuseEmptySequence(Sequence, m)) {
    showMessage(m);
    return false;
  }
  if (!data::MayReplaceChosenFile(path, kTemperatureControllerTitle, agreed)) return false;
  if (!SaveTemperatureSequence(path, Sequence, m, agreed)) {
    // A file that cannot be written says why; no message: the user kept another program's
    // file.
    if (!m.text.empty()) showMessage(m);
    return false;
  }
  // Name, caption and folder change after the write has succeeded, so a failed Save As leaves the
  // sequence tied to its earlier file.
  Sequence.SequenceFileName = path;
  setSequenceCaption("Sequence  (", path);
  std::string folder, name;
  if (data::SplitPath(path, folder, name)) gSequenceFolder = folder;
  return true;
}

bool TempReg::ITLoadFile() {
  const std::string path = askFile(false);
  if (path.empty()) return false;
  std::string folder, name;
  // Remembered before the file is read, so the next dialog opens in this folder even if the file
  // is refused.
  if (data::SplitPath(path, folder, name)) gSequenceFolder = folder;
  std::vector<TemperaturePhase> phases;
  platform::FileIdentity source;
  // A file refused (a title line alone included) is said before any question, and leaves the
  // sequence as it is; one read whole asks about an unsaved sequence before it takes its place.
  std::string refusal;
  const TprRead r = ReadTemperatureSequenceFile(path, phases, &source, &refusal);
  if (r != TprRead::Ok) {
    const std::string message = TprReadMessage(r, refusal);
    if (!message.empty()) showMessage(SequenceMessage{message, kTemperatureControllerTitle, true});
    return false;
  }
  if (!unsavedWork_.mayReplace("load")) return false;
  // Its Yes may have saved the sequence into this very file: that file is read as it is now.
  if (platform::FileIdentity asRead = source; !platform::StillAsKnown(asRead, path)) {
    const TprRead again = ReadTemperatureSequenceFile(path, phases, &source, &refusal);
    if (again != TprRead::Ok) {
      showMessage(
          SequenceMessage{TprReadMessage(again, refusal), kTemperatureControllerTitle, true});
      return false;
    }
  }
  // From here nothing can fail, so the old sequence is dropped only once its replacement is
  // complete in phases.
  Sequence.NewSequence();
  Sequence.Phases = std::move(phases);
  // Entry 0 of Phases is not a phase, since they count from 1: four entries make a count of 3. The
  // size is taken from Sequence.Phases because phases has just been moved from.
  Sequence.SequenceCount = static_cast<std::int32_t>(Sequence.Phases.size()) - 1;
  Sequence.TopPhase = 1;
  ShowSequenceRows();
  setSequenceCaption("sequence :  (", path);
  Sequence.SequenceFileName = path;
  Sequence.SequenceSource = source;
  Sequence.SequenceSaved = true;
  return true;
}

// Here y is the bottom of the line to be drawn. With lines of 20 on a page of 100 the tops are 0,
// 20, 40 and 60; then y = 100 and 100 + 20 exceeds the page, so a new one starts and the last
// line's height stays blank.
bool TempReg::PrintSequence(QPagedPaintDevice& device) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const int line = painter.fontMetrics().height();
  int y = line;
  const QRect page = painter.viewport();
  for (const std::string& l : TemperatureSequencePrintLines(Sequence)) {
    if (y + line > page.height()) {
      device.newPage();
      y = line;
    }
    painter.drawText(QRect(0, y - line, page.width(), line), Qt::TextExpandTabs, text(l));
    y += line;
  }
  return painter.end();
}

bool TempReg::askToSaveSequence(std::string_view replacing) {
  // Must come before the SequenceSaved test: storing a value still being typed can turn a saved
  // sequence into an unsaved one.
  StoreTypedCells();
  if (Sequence.SequenceSaved) return true;
  const bool closing = replacing.empty();
  const platform::MsgResult a =
      closing
          ? platform::MsgBox("Save sequence before exiting ?", platform::MsgButtons::YesNoCancel,
                             platform::MsgIcon::None, kTemperatureControllerTitle)
          : platform::MsgBox("Save previous sequence before " + std::string(replacing) + " ?",
                             platform::MsgButtons::YesNoCancel);
  if (a == platform::MsgResult::Cancel) return false;
  // The user wants the sequence kept: unless it was written, it stays (a cancelled dialog
  // included), as the program editor keeps its program.
  if (a == platform::MsgResult::Yes) return closing ? SaveSequenceAs() : mSave_Click();
  // Reached on No: the changes are given up and the caller may go on.
  return true;
}

void TempReg::closeEvent(QCloseEvent* event) {
  // Asked before anything is stopped, so a cancelled close leaves a running sequence playing.
  if (!unsavedWork_.mayGo()) {
    event->ignore();
    return;
  }
  // The clock and the sequence stop before the controller is reset, so no later tick can send a
  // phase's set-point after it.
  Timer1.stop();
  Sequence.Stop();
  graph::PeltierItems().setEnabled(true);
  ResetPeltier(link_);
  event->accept();
}

TempReg* ShowPeltierWindow(PeltierLink& link) {
  QPointer<TempReg>& window = openWindow();
  // Noted before the pointer is filled, since the placement below depends on it. A window already
  // open keeps the link it was built with, and the argument is then unused.
  const bool created = !window;
  if (created) window = new TempReg(link);
  // A new window opens clear of the main window's menus, toolbars and run buttons: without a
  // window manager nobody could move it off them. One already open stays where it is.
  if (created) core::KeepClearOfControls(window, graph::MainMdiArea());
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace titrator
