/*
 * Shows a mixing program that is set by one ratio per syringe and turns it into volumes, flows and
 * a dead time the user can judge by colour and tip. Edits go into the shared ucn::gMixingProgram;
 * DoShot or buildTable then works out plan_, and both paths end in showResults, which writes the
 * advice to the labels. The same DoShot, with its flags set, checks the device and downloads the
 * sequence before ready enters shot mode. filling_ keeps texts written by the code from counting
 * as user changes, and gOpenMix1 lets the free functions at the end open, refill, lock or close
 * the one window.
 */
#include "programs/ui/ratio_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/widget_names.h"
#include "core/vb_text.h"
#include "core/wait_cursor.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "graph/ui/main_window_link.h"
#include "platform/event_wait.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/screen_fit.h"
#include "programs/program_events.h"
#include "programs/program_files.h"
#include "programs/program_model.h"
#include "programs/programs_state.h"
#include "programs/titrator_peer.h"
#include "programs/ui/mixing_windows.h"
#include "programs/ui/options_dialog.h"
#include "programs/ui/print_program.h"
#include "programs/ui/program_editor.h"
#include "programs/ui/ratio_window_link.h"
#include "ucn/catalogues.h"
#include "ucn/program_launch.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

// The open window, or null. The constructor sets it, and closeEvent or the destructor clears it.
Mix1* gOpenMix1 = nullptr;

// Program texts are Windows-1252 bytes while Qt holds Unicode, so texts pass through q on the way
// to a widget and through s on the way back.
QString q(const std::string& s) {
  return platform::FromCp1252(s);
}

std::string s(const QString& t) {
  return platform::ToCp1252(t);
}

// The window edits the shared program itself, not a copy: a changed ratio, flow or step count is
// at once what a save or a download would use.
ucn::MixingProgram& prg() {
  return ucn::gMixingProgram;
}

// The total flow as the box shows it once the user or the table has changed it.
QString maxFlowText() {
  return q(core::ShownNumber(prg().fluxMaxTotal, "0.00"));
}

using core::Named;

// Labels fill their background from the Window role and line edits from Base, so both are set and
// one function serves either kind. Without autoFillBackground a label would not show its colour.
void paint(QWidget* w, std::int32_t color, const std::string& tip) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  // Red sits in the lowest byte: 0x0000FF gives QColor(255, 0, 0), and 0xFF0000 gives blue.
  const QColor c(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
  w->setToolTip(q(tip));
}

// Marks the boxes of positions that have no syringe. Its three bytes are equal, so the byte order
// does not matter.
constexpr std::int32_t kGrey = 0xC0C0C0;

// Strips spaces only, not tabs. For " NaCl " the first kept index is 1 and the last is 4, so
// substr(1, 4) gives "NaCl"; a text of spaces alone gives "".
std::string trim(const std::string& t) {
  const auto b = t.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

}  // namespace

// Creates the widgets, then the connections, and fills them last through Form_Load. shots may be
// null: the window still computes volumes, but nothing can be run.
Mix1::Mix1(ucn::ShotController* shots, QWidget* parent)
    : QWidget(parent, Qt::Window), shots_(shots) {
  setObjectName("mix1");
  platform::DeleteWhenClosed(*this);
  setWindowTitle(" Mixing sequence");
  // Registered before Form_Load runs, because that emits mixingWindowsChanged and a listener may
  // already look the window up through instance().
  gOpenMix1 = this;
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* framemix = Named(new QGroupBox("Mixing ratio", this), "Framemix");
  auto* mixLayout = new QGridLayout(framemix);
  auto* frame1 = Named(new QGroupBox("Volume", this), "Frame1");
  auto* volLayout = new QGridLayout(frame1);
  volLayout->addWidget(new QLabel("Total volume / shot", frame1), 0, 0);
  Lvoltot = Named(new QLabel(frame1), "Lvoltot");
  volLayout->addWidget(Lvoltot, 0, 1);
  volLayout->addWidget(new QLabel(QString::fromUtf8("µL"), frame1), 0, 2);
  volplus = Named(new QPushButton("+", frame1), "volplus");
  volmoins = Named(new QPushButton("-", frame1), "volmoins");
  volLayout->addWidget(volplus, 0, 3);
  volLayout->addWidget(volmoins, 0, 4);
  auto* frame5 = Named(new QGroupBox("Configuration", this), "Frame5");
  auto* confLayout = new QGridLayout(frame5);
  confLayout->addWidget(new QLabel("Content of syringes", frame5), 0, 2);
  confLayout->addWidget(new QLabel("Initial concentration", frame5), 0, 3);
  confLayout->addWidget(new QLabel("Final concentration", frame5), 0, 4);
  // k is the syringe position, 1 to 4, and also the index into the widget arrays and the number in
  // the object names. The ratio grid uses row k - 1 as it has no caption row; in the other two
  // grids row 0 is taken.
  for (int k = 1; k <= 4; ++k) {
    mixLayout->addWidget(new QLabel(QString("S%1").arg(k), framemix), k - 1, 0);
    Textratio[k] = Named(new QLineEdit("1", framemix), QString("Textratio%1").arg(k));
    Textratio[k]->setMaxLength(3);
    Textratio[k]->setAlignment(Qt::AlignCenter);
    // The filter lets only digits and decimal marks through to this box and handles Enter itself.
    Textratio[k]->installEventFilter(this);
    mixLayout->addWidget(Textratio[k], k - 1, 1);
    volLayout->addWidget(new QLabel(QString("S%1").arg(k), frame1), k, 0);
    lvolsyr[k] = Named(new QLabel(frame1), QString("lvolsyr%1").arg(k));
    lflowsyr[k] = Named(new QLabel(frame1), QString("lflowsyr%1").arg(k));
    volLayout->addWidget(lvolsyr[k], k, 1);
    volLayout->addWidget(new QLabel(QString::fromUtf8("µL"), frame1), k, 2);
    volLayout->addWidget(lflowsyr[k], k, 3);
    volLayout->addWidget(new QLabel("mL/s", frame1), k, 4);
    confLayout->addWidget(new QLabel(QString("Syringe %1").arg(k), frame5), k, 0);
    lsyrtype[k] = Named(new QLabel(frame5), QString("lsyrtype%1").arg(k));
    tcontent[k] = Named(new QLineEdit(frame5), QString("tcontent%1").arg(k));
    tiniconc[k] = Named(new QLineEdit(frame5), QString("tiniconc%1").arg(k));
    tiniconc[k]->setMaxLength(18);
    tfinconc[k] = Named(new QLineEdit(frame5), QString("tfinconc%1").arg(k));
    tfinconc[k]->setReadOnly(true);
    confLayout->addWidget(lsyrtype[k], k, 1);
    confLayout->addWidget(tcontent[k], k, 2);
    confLayout->addWidget(tiniconc[k], k, 3);
    confLayout->addWidget(tfinconc[k], k, 4);
    // Only marks the program as changed. The ratio itself is read when editing ends, so a
    // half-typed number is not computed.
    connect(Textratio[k], &QLineEdit::textChanged, this, [this] {
      if (!filling_) prg().modified = -1;
    });
    // Covers leaving the box. Enter never gets this far, because eventFilter consumes it and calls
    // DoShot itself.
    connect(Textratio[k], &QLineEdit::editingFinished, this, [this] {
      if (!filling_) DoShot(false, false);
    });
    // The text stays in the box until Update_content copies it into the program; here only the
    // changed mark is set.
    connect(tcontent[k], &QLineEdit::textChanged, this, [this] {
      if (!filling_) prg().modified = -1;
    });
    connect(tiniconc[k], &QLineEdit::textChanged, this, [this] {
      if (!filling_) prg().modified = -1;
    });
  }
  row->addWidget(framemix);
  row->addWidget(frame1);
  auto* side = new QVBoxLayout;
  auto* frame2 = Named(new QGroupBox("Total flow rate", this), "Frame2");
  auto* flowLayout = new QHBoxLayout(frame2);
  flowplus = Named(new QPushButton("+", frame2), "flowplus");
  flowmoins = Named(new QPushButton("-", frame2), "flowmoins");
  lmaxflow = Named(new QLabel(frame2), "lmaxflow");
  Command1 = Named(new QPushButton("Default", frame2), "Command1");
  for (QWidget* w : std::initializer_list<QWidget*>{flowplus, flowmoins, lmaxflow})
    flowLayout->addWidget(w);
  flowLayout->addWidget(new QLabel("mL/s", frame2));
  flowLayout->addWidget(Command1);
  side->addWidget(frame2);
  auto* frame3 = Named(new QGroupBox("Start of data acquisition", this), "Frame3");
  auto* trigLayout = new QHBoxLayout(frame3);
  checkatstop = Named(new QRadioButton("At stop", frame3), "checkatstop");
  checkbeforestop = Named(new QRadioButton("At", frame3), "checkbeforestop");
  Textstop = Named(new QLineEdit("1", frame3), "Textstop");
  // Two characters hold at most 99, the upper end of the range the value is clamped to below.
  Textstop->setMaxLength(2);
  Textstop->installEventFilter(this);
  platform::InstallWholeNumberGuard(Textstop);
  Command2 = Named(new QPushButton("?", frame3), "Command2");
  Command2->setToolTip("Click for trigger info");
  trigLayout->addWidget(checkatstop);
  trigLayout->addWidget(checkbeforestop);
  trigLayout->addWidget(Textstop);
  trigLayout->addWidget(new QLabel("ms before the stop", frame3));
  trigLayout->addWidget(Command2);
  side->addWidget(frame3);
  auto* frame4 = Named(new QGroupBox(this), "Frame4");
  auto* deadLayout = new QHBoxLayout(frame4);
  deadLayout->addWidget(new QLabel("Estimated dead time :", frame4));
  ldeadtime = Named(new QLabel(frame4), "ldeadtime");
  deadLayout->addWidget(ldeadtime);
  side->addWidget(frame4);
  auto* frame6 = Named(new QGroupBox("Sequence", this), "Frame6");
  auto* seqLayout = new QHBoxLayout(frame6);
  cauto = Named(new QPushButton("Ready", frame6), "cauto");
  seqLayout->addWidget(cauto);
  side->addWidget(frame6);
  row->addLayout(side);
  top->addLayout(row);
  top->addWidget(frame5);
  auto* buttons = new QHBoxLayout;
  bloadad = Named(new QPushButton("Load", this), "bloadad");
  bsaveasad = Named(new QPushButton("Save As", this), "bsaveasad");
  bComments = Named(new QPushButton("Comments", this), "bComments");
  bprintad = Named(new QPushButton("Print", this), "bprintad");
  boption = Named(new QPushButton("HVX Options", this), "boption");
  bClose = Named(new QPushButton("Close", this), "bClose");
  for (QPushButton* b : {bloadad, bsaveasad, bComments, bprintad, boption, bClose})
    buttons->addWidget(b);
  top->addLayout(buttons);

  // The value is stored even while the window is being filled; only the changed mark depends on
  // filling_. Comparing with the former value means that retyping 5 as 05 does not count as a
  // change.
  connect(Textstop, &QLineEdit::textChanged, this, [this] {
    const std::int16_t before = prg().timeBeforeStop;
    prg().timeBeforeStop = static_cast<std::int16_t>(
        std::clamp(core::RoundHalfEven(LeadingNumber(s(Textstop->text()))), 0.0, 99.0));
    // The file holds it: a time typed is a change of the program.
    if (!filling_ && prg().timeBeforeStop != before) prg().modified = -1;
  });
  // clicked is emitted for the user's click and not for setChecked, so Form_Load can set the
  // buttons without marking the program as changed.
  connect(checkatstop, &QRadioButton::clicked, this, [this] {
    prg().startAtStop = -1;
    prg().modified = -1;
  });
  connect(checkbeforestop, &QRadioButton::clicked, this, [this] {
    prg().startAtStop = 0;
    prg().modified = -1;
  });
  // The volume is not raised directly: the button counts a step, at most 100, and computeVolumes
  // derives the volumes again. With a displayed volume of 0 there is nothing to step up from.
  // Form_Load presses this button from code too.
  connect(volplus, &QPushButton::clicked, this, [this] {
    if (displayedVolume_ == 0 || prg().nbStepsUp >= 100) return;
    ++prg().nbStepsUp;
    prg().modified = -1;
    computeVolumes();
  });
  connect(volmoins, &QPushButton::clicked, this, [this] {
    if (displayedVolume_ == 0) return;
    if (prg().nbStepsUp > 0) --prg().nbStepsUp;
    prg().modified = -1;
    computeVolumes();
  });
  // buildTable may lower the flow just set, so the label is written after it and shows the value
  // that was really kept.
  auto flowStep = [this](float delta) {
    prg().fluxMaxTotal += delta;
    buildTable();
    lmaxflow->setText(maxFlowText());
    prg().modified = -1;
  };
  connect(flowplus, &QPushButton::clicked, this, [flowStep] { flowStep(0.5f); });
  // Steps down only from above 1: 1.5 becomes 1.0, and 1.0 stays.
  connect(flowmoins, &QPushButton::clicked, this, [flowStep] {
    if (prg().fluxMaxTotal > 1) flowStep(-0.5f);
  });
  // Takes the selected cuvette's default flow, with the index clamped to the table. The comparison
  // comes after buildTable, which may lower the value, so the program counts as changed only if
  // the final flow differs from the former one.
  connect(Command1, &QPushButton::clicked, this, [this] {
    const float before = prg().fluxMaxTotal;
    prg().fluxMaxTotal =
        ucn::gCuvettes[std::clamp<int>(ucn::gSelectedCuvette, 0, ucn::kCuvetteCount - 1)]
            .defaultTotalFlow;
    buildTable();
    lmaxflow->setText(maxFlowText());
    if (prg().fluxMaxTotal != before) prg().modified = -1;
  });
  connect(Command2, &QPushButton::clicked, this, [] {
    platform::MsgBox(
        "Connect UCN Synchro Out signal to observation system to synchronize data acquisition :"
        "\r\r   > Use Synchro Out 1_ signal with falling edge or low level sensitive devices\r"
        "   > Use Synchro Out 1   signal with rising edge or high level sensitive devices",
        platform::MsgButtons::Ok, platform::MsgIcon::None, " About trigger signal");
  });
  connect(cauto, &QPushButton::clicked, this, [this] { ready(); });
  // The options can alter what the volumes are computed from, so everything is worked out again
  // once the dialog returns.
  connect(boption, &QPushButton::clicked, this, [this] {
    ShowOptionsDialog(this);
    DoShot(false, false);
  });
  connect(bComments, &QPushButton::clicked, this, [this] { ShowCommentsDialog(this); });
  connect(bloadad, &QPushButton::clicked, this, [this] { loadClicked(); });
  // Contents and concentrations typed since the last copy are only in their boxes; without
  // Update_content the file would hold the old ones.
  connect(bsaveasad, &QPushButton::clicked, this, [this] {
    Update_content();
    saveAs();
  });
  // The total volume is read back from the label, so the print agrees with what the window shows.
  connect(bprintad, &QPushButton::clicked, this,
          [this] { PrintProgram(0, 0, LeadingNumber(s(Lvoltot->text()))); });
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);

  // On a small screen the whole window scrolls.
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);
  // Must come last: it writes to the widgets and presses volplus, which does nothing until its
  // connection exists.
  Form_Load();
}

// closeEvent has normally cleared the pointer already. The test keeps a window that is deleted
// late from wiping out the registration of a newer one.
Mix1::~Mix1() {
  if (gOpenMix1 == this) gOpenMix1 = nullptr;
}

Mix1* Mix1::instance() {
  return gOpenMix1;
}

// Fills the window from the program, both for a new window and when a file is read while one is
// open. It ends with the program marked unchanged, whatever the steps in between did to that mark.
void Mix1::Form_Load() {
  filling_ = true;
  // DoShot combines the two flags with OR, so from here on a hard stop is wanted: -1 | 0 is
  // nonzero.
  ucn::gHardStop = -1;
  ucn::gManualHardStop = 0;
  // With fewer than four syringes configured, the remaining rows are emptied, disabled and greyed
  // by the second loop. With 3 syringes only k = 4 goes there.
  const int n = std::min(SyringeCountN(), 4);
  for (int k = 1; k <= n; ++k) {
    Textratio[k]->setEnabled(true);
    tcontent[k]->setEnabled(true);
    Textratio[k]->setText(q(core::ShownNumber(prg().ratios[k])));
    // The type index is clamped to the table before use, and the description is cut to six
    // characters for the narrow column.
    const int t = std::clamp<int>(ucn::gSyringeAtPosition[k], 0, ucn::kSyringeSlots - 1);
    lsyrtype[k]->setText(q(ucn::gSyringeTypes[t].description.substr(0, 6)));
    tcontent[k]->setText(q(prg().syringeContents[k]));
    tiniconc[k]->setText(q(prg().concentrations[k]));
  }
  for (int k = n + 1; k <= 4; ++k) {
    Textratio[k]->clear();
    Textratio[k]->setEnabled(false);
    paint(Textratio[k], kGrey, "");
    lvolsyr[k]->clear();
    paint(lvolsyr[k], kGrey, "");
    lsyrtype[k]->setText("----");
    tcontent[k]->clear();
    tcontent[k]->setEnabled(false);
    paint(tcontent[k], kGrey, "");
    lflowsyr[k]->clear();
    paint(lflowsyr[k], kGrey, "");
  }
  (prg().startAtStop != 0 ? checkatstop : checkbeforestop)->setChecked(true);
  // Only type 0 keeps its Synchro Out setting; for other types it is switched off here.
  if (ucn::gUcnType != 0) ucn::gUseSynchroOut = 0;
  Textstop->setText(QString::number(prg().timeBeforeStop));
  // Shown with one decimal when loaded; maxFlowText uses two once the flow changes, or is lowered
  // by the computation.
  lmaxflow->setText(q(core::ShownNumber(prg().fluxMaxTotal, "0.0")));
  filling_ = false;
  DoShot(false, false);
  // The tip that showResults puts on the total volume serves as the loop's condition, so the text
  // compared here must match the one RatioAdviceFor gives, letter for letter.
  if (prg().ratioDefaultsPending != 0) {
    // A new program: more volume until the total is no longer red.
    while (prg().nbStepsUp < 100 &&
           Lvoltot->toolTip() ==
               q(std::string("Total volume too low for correct washing of cuvette"))) {
      // volplus leaves the count alone when the displayed volume is 0 or when the button is
      // disabled. The loop then breaks off; it would otherwise never end, as neither the count nor
      // the tip would change.
      const std::int16_t before = prg().nbStepsUp;
      volplus->click();
      if (prg().nbStepsUp == before) break;
    }
  }
  prg().ratioDefaultsPending = 0;
  gMix1Open = -1;
  // The steps pressed above have set the mark, but they belong to the program's starting values
  // and are no edit of the user's.
  prg().modified = 0;
  // Sent after gMix1Open is set, so listeners find the new state.
  if (shots_) emit shots_->mixingWindowsChanged();
  // A window opened or refilled during shot mode starts locked.
  if (shotModeOn()) enableEditing(false);
}

// False as well when there is no controller, so the window can then be closed and edited as usual.
bool Mix1::shotModeOn() const {
  return shots_ && shots_->shotModeOn();
}

// Copies contents and concentrations, without outer spaces, into the program. The ratios are not
// part of this: DoShot stores them.
void Mix1::Update_content() {
  for (int k = 1; k <= std::min(SyringeCountN(), 4); ++k) {
    prg().syringeContents[k] = trim(s(tcontent[k]->text()));
    prg().concentrations[k] = trim(s(tiniconc[k]->text()));
  }
}

// Puts the advice for plan_ on the labels. ok tells whether the computation succeeded, but the
// result returned is the advice's own verdict, which callers must use instead.
bool Mix1::showResults(bool ok) {
  if (ucn::gPrintSequence == -1) {
    ucn::WriteSequenceDump(RatioSequenceDumpText(plan_), ucn::ProgramFolder());
  }
  const RatioAdvice a = RatioAdviceFor(plan_, ok);
  const int n = std::min(SyringeCountN(), 4);
  for (int k = 1; k <= n; ++k) {
    lvolsyr[k]->setText(q(a.volumeText[k]));
    paint(lvolsyr[k], a.volume[k].color, a.volume[k].tip);
    lflowsyr[k]->setText(q(a.flowText[k]));
    paint(lflowsyr[k], a.flow[k].color, a.flow[k].tip);
  }
  displayedVolume_ = a.displayedVolume;
  Lvoltot->setText(q(a.totalVolumeText));
  paint(Lvoltot, a.total.color, a.total.tip);
  paint(lmaxflow, a.maxFlow.color, a.maxFlow.tip);
  ldeadtime->setText(q(a.deadTimeText));
  // Rewriting the initial concentrations below emits textChanged, which must not count as typing.
  // The former value is put back rather than false, so a caller that is itself filling the window
  // stays protected.
  const bool wasFilling = filling_;
  filling_ = true;
  for (int k = 1; k <= n; ++k) {
    const FinalConcentration c = FinalConcentrationFor(s(tiniconc[k]->text()), k);
    tfinconc[k]->setText(q(c.final));
    // Written only when the text differs, since setText moves the cursor to the end of the box.
    if (c.initial != s(tiniconc[k]->text())) tiniconc[k]->setText(q(c.initial));
  }
  filling_ = wasFilling;
  return a.ok;
}

// The path for a changed total flow; computeVolumes is the one for a changed volume step or ratio.
// In both, `lowered` reports that the computation reduced the total flow, and the label then
// follows.
bool Mix1::buildTable() {
  bool lowered = false;
  const bool ok = BuildRatioDataTable(plan_, &lowered);
  if (lowered) lmaxflow->setText(maxFlowText());
  return showResults(ok);
}

bool Mix1::computeVolumes() {
  // Without a low syringe the plan has nothing to scale from, so the labels keep what they show.
  if (plan_.lowSyringe == 0) return false;
  bool lowered = false;
  const bool ok = ComputeRatioVolumes(plan_, &lowered);
  if (lowered) lmaxflow->setText(maxFlowText());
  return showResults(ok);
}

// Stores the typed ratios and recomputes the volumes on every call. testUcn adds the connection
// and syringe checks, and loadRunProg, which has effect only together with testUcn, also
// downloads. True means that all the steps asked for succeeded.
bool Mix1::DoShot(bool testUcn, bool loadRunProg) {
  const int n = std::min(SyringeCountN(), 4);
  // Every ratio is read before any is kept: one single precision cannot hold keeps none.
  core::TypedSingles narrow;
  std::array<float, 5> typed{};
  for (int k = 1; k <= n; ++k) {
    const std::string text = s(Textratio[k]->text());
    // narrow remembers a refused value with its label, so the loop can read all the boxes and the
    // message names the ratio at fault.
    typed[k] = narrow(core::TypedValue(text), "the ratio of S" + std::to_string(k), text);
  }
  if (narrow.refused()) {
    platform::MsgBox(narrow.refusal(), platform::MsgButtons::Ok, platform::MsgIcon::None, "Error");
    return false;
  }
  for (int k = 1; k <= n; ++k) prg().ratios[k] = typed[k];
  // The typed ratios are in the program by now, even when this check turns them down.
  if (LowestRatioSyringe() == 0) {
    platform::MsgBox("No ratio defined.", platform::MsgButtons::Ok, platform::MsgIcon::None,
                     "Error");
    return false;
  }
  // Has to run before computeVolumes, which gives up on a plan without a low syringe.
  ComputeMinimalVolumes(plan_);
  bool ok = computeVolumes();
  if (testUcn && ok) {
    const std::string title = ucn::MixerName();
    if (!shots_) {
      platform::MsgBox(kNoControllerMessage, platform::MsgButtons::Ok,
                       platform::MsgIcon::Exclamation, title);
      return false;
    }
    ucn::ShotController& shots = *shots_;
    if (!shots.online()) {
      // One attempt to connect; online() is asked again because the call itself returns nothing
      // used here.
      ucn::ConnectUcn(shots);
      if (!shots.online()) {
        // Message boxes should not appear under a wait cursor.
        core::SetWaitCursor(false);
        platform::MsgBox("Impossible to establish connection with UCN Device",
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
        return false;
      }
    }
    // A position must lie from 0 up to, but not including, the syringe's travel; otherwise its
    // reference is taken as not done. With a travel of 1000 and a position of 400, a shot needing
    // 500 steps is "not filled enough". The loop goes on after a failure, so each syringe
    // concerned gets its own message.
    for (int k = 1; k <= n; ++k) {
      const float pos = shots.link().SyringePositions[k];
      if (pos < 0 || pos >= ucn::gSyringeTravel[k]) {
        platform::MsgBox("You must do syringes references before running ",
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
        ok = false;
      } else if (plan_.totalSteps[k] > pos) {
        platform::MsgBox("Syringe " + std::to_string(k) + " not filled enough",
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
        ok = false;
      }
    }
    if (loadRunProg && ok) {
      // The duration and the hard-stop choice are set ahead of the download request, so they are
      // in place when it is served.
      ucn::gShotDuration = RatioShotDuration();
      core::SetWaitCursor(true);
      shots.setHardStopWanted((ucn::gHardStop | ucn::gManualHardStop) != 0);
      // The wait ends when served, when the link goes down or at its deadline.
      const ucn::DownloadOutcome outcome = ucn::RequestDownload(shots);
      core::SetWaitCursor(false);
      // A Loaded outcome is not enough: the link must also report no download error and be armed
      // afterwards.
      if (outcome != ucn::DownloadOutcome::Loaded || shots.link().UcnDownloadError != 0 ||
          shots.link().UcnArmAfterDownload == 0) {
        shots.raiseLeaveAutoRequest();
        // If the outcome was Loaded but the link showed an error or was not armed, the message
        // below uses Failed, as Loaded is no reason for a failure.
        ok = false;
        // The same report as a phase program that could not be loaded.
        platform::MsgBox(ucn::DownloadFailureText(outcome == ucn::DownloadOutcome::Loaded
                                                      ? ucn::DownloadOutcome::Failed
                                                      : outcome),
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
      }
    }
    return ok;
  }
  // Reached only when the volume computation failed: the branch above returns by itself after its
  // own messages.
  if (testUcn && !ok)
    platform::MsgBox("Impossible to run with current parameters.", platform::MsgButtons::Ok,
                     platform::MsgIcon::None, "");
  return ok;
}

// Runs the sequence in multiple-shot mode: check and download, wait 0.6 s, ask to leave automatic
// mode, then enter shot mode. The main panel gets the focus whether or not this succeeded.
void Mix1::ready() {
  if (shots_) shots_->setSingleShotMode(false);
  if (DoShot(true, true) && shots_) {
    ucn::WaitTenths(6);
    // Tested again because the controller may have gone during the wait.
    if (shots_) {
      shots_->raiseLeaveAutoRequest();
      ucn::EnterShotMode(*shots_);
    }
    // Steps aside only when shot mode was really entered and there is a window open to look at.
    if (shotModeOn() && core::gOpenWindowCount > 0) showMinimized();
  }
  emit Events().mainPanelFocusRequested();
}

// Locks what would change the volumes, the flow or the trigger, as well as Load, Options and
// Ready. Contents, concentrations, Save As, Comments and Print stay usable, and Close is dealt
// with in closeEvent.
void Mix1::enableEditing(bool enabled) {
  // Worked out before locked_ is overwritten; unlocking a window that was not locked must not take
  // it out of the top layer.
  const bool shotModeEnds = enabled && locked_;
  locked_ = !enabled;
  for (QWidget* w :
       std::initializer_list<QWidget*>{volplus, volmoins, flowplus, flowmoins, Command1, cauto,
                                       bloadad, boption, checkatstop, checkbeforestop, Textstop})
    w->setEnabled(enabled);
  const int n = std::min(SyringeCountN(), 4);
  // Stops at the configured count, so the greyed boxes beyond it are not enabled.
  for (int k = 1; k <= n; ++k) Textratio[k]->setEnabled(enabled);
  if (shotModeEnds && isVisible()) core::LeaveTopLayer(this, graph::MainMdiArea());
}

void Mix1::setFileTitle(const std::string& title) {
  setWindowTitle(platform::ShownText("Mixing sequence - " + title));
}

// True only when the file was written. Cancelling, declining to replace a file and a failed write
// all give false, which keeps a closing window open.
bool Mix1::saveAs() {
  const std::string chosen =
      ChooseProgramFileToSave(this, ProgramFileFilter(true), ucn::gProgramSaveFolder);
  if (chosen.empty()) return false;
  const std::string path = WithProgramExtension(chosen, true);
  ucn::gProgramSaveFolder = FolderOfFile(path);
  // A file the name is taken by is replaced only as the user agreed to.
  platform::MayReplace agreed;
  // agreed carries the user's answer on to WriteProgramFile.
  if (!data::MayReplaceChosenFile(path, ucn::MixerName(), agreed)) return false;
  int error = 0;
  if (!WriteProgramFile(path, "", 0, &error, agreed)) {
    // Nothing more to say when the reason was shown or the user kept another program's file.
    if (error != 0) {
      platform::MsgBox("Can not write " + data::ShortenPath(path, 55) + "\r" +
                           platform::WriteErrorReason(error, path),
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, ucn::MixerName());
    }
    return false;
  }
  // Title and path change only after the write, so a failed save leaves the program under its
  // former name.
  setFileTitle(FileNameFromPath(path));
  prg().filePath = path;
  return true;
}

void Mix1::loadClicked() {
  const std::string path =
      ChooseProgramFileToLoad(this, ProgramFileFilter(true), ucn::gProgramLoadFolder);
  if (path.empty()) return;
  ucn::gProgramLoadFolder = FolderOfFile(path);
  ReadProgramFile(path, FileNameFromPath(path), shots_);
  // ReadProgramFile returns nothing and reports its own errors; the program's path shows whether
  // this file was taken, and only then does it join the recent ones.
  if (prg().filePath == path) AddRecentProgramFile(path);
}

// Enter in a ratio box computes at once and goes no further.
bool Mix1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool ratioBox = std::find(Textratio.begin(), Textratio.end(), watched) != Textratio.end();
    if (ratioBox && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      DoShot(false, false);
      return true;
    }
    // Keys without a text, such as the arrows, and control characters such as Tab pass through. A
    // letter is swallowed in both kinds of box, while a decimal mark is accepted in a ratio but
    // not in the whole number of Textstop.
    if ((ratioBox || watched == Textstop) && !text.isEmpty() && text.at(0).unicode() >= 32 &&
        key->key() != Qt::Key_Backspace) {
      const QChar c = text.at(0);
      if (!(c.isDigit() || (ratioBox && core::IsDecimalMark(c.unicode())))) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// True means the program may be given up: it was unchanged, the user answered No, or the save
// succeeded.
bool Mix1::askToSaveProgram() {
  if (prg().modified == 0) return true;
  const auto answer = AskToSaveProgramFile();
  if (answer == platform::MsgResult::Cancel) return false;
  if (answer == platform::MsgResult::No) return true;
  Update_content();
  // Closes only after a successful save.
  return saveAs();
}

// In shot mode the window is only minimised. Otherwise the question about unsaved work comes
// first, while nothing has been undone yet, so a Cancel leaves the window fully working.
void Mix1::closeEvent(QCloseEvent* event) {
  if (shotModeOn()) {
    event->ignore();
    showMinimized();
    return;
  }
  if (!unsavedWork_.mayGo()) {
    event->ignore();
    return;
  }
  // Both marks are cleared before the signal, so listeners already see the window as closed
  // although the object still exists.
  gMix1Open = 0;
  gOpenMix1 = nullptr;
  // The controller goes before the windows when the program ends.
  if (shots_) emit shots_->mixingWindowsChanged();
  event->accept();
}

// --- Links -----------------------------------------------------------------------------------

namespace {

// Kept above the others, the window must not lie over the main window's menus, toolbars and
// buttons nor over the windows shown beside it: without a window manager nobody could move it off
// them.
Mix1* showRatioWindow(ucn::ShotController* shots) {
  // Records which kind of window shows the program, before that window is built.
  gProgramForm = ProgramForm::Mix1;
  auto* w = new Mix1(shots);
  // The place is sought before the window is raised, so it does not come up on top of the
  // controls.
  core::KeepClearOfControls(w, graph::MainMdiArea());
  core::SetWindowTopmost(true, w);
  return w;
}

}  // namespace

// Expects the file's program to be in the shared state already. An open window is refilled in
// place; a new one fills itself in its constructor.
void ShowRatioWindowForFile(const std::string& title, ucn::ShotController* shots) {
  if (Mix1* open = Mix1::instance()) {
    open->Form_Load();
    open->setFileTitle(title);
  } else {
    showRatioWindow(shots)->setFileTitle(title);
  }
  prg().modified = 0;
}

void EnableRatioWindow(bool enabled) {
  if (Mix1* open = Mix1::instance()) open->enableEditing(enabled);
}

// Tells the user the reason itself, so callers just stop on false.
bool CheckAdvancedModeAllowed() {
  if (ucn::AdvancedModeAllowed(ucn::gMixerModel) != 0) {
    if (TitratorModeOn()) {
      platform::MsgBox("Advanced mode not allowed in titrator mode");
      return false;
    }
    return true;
  }
  platform::MsgBox("Advanced mode not allowed with " +
                   ucn::gMixerModels[std::clamp<int>(ucn::gMixerModel, 0, 14)].name);
  return false;
}

void OpenRatioWindow(ucn::ShotController* shots) {
  if (!CheckAdvancedModeAllowed()) return;
  if (Mix1* open = Mix1::instance()) {
    // Out of the top layer since shot mode ended, it comes forward and stays above again.
    core::BringForwardOrMinimise(
        open, {.setBack = !open->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
               .comeForward = [open] { core::SetWindowTopmost(true, open); },
               .goAway = {}});
    return;
  }
  // Gives way without a message while a phase editor or the titrator is open.
  const bool titratorOpen = TitratorLoaded();
  if (gPrgstdOpen != 0 || gPrgk400Open != 0 || titratorOpen) return;
  showRatioWindow(shots);
}

// On false totalVolume is left untouched. The value is the one on the label, with the label's
// rounding.
bool OpenRatioWindowVolume(double& totalVolume) {
  Mix1* open = Mix1::instance();
  if (!open || gMix1Open == 0) return false;
  totalVolume = LeadingNumber(s(open->Lvoltot->text()));
  return true;
}

void CloseRatioWindow() {
  if (Mix1* open = Mix1::instance()) {
    // Cleared first, so the close goes through without the question about saving. In shot mode
    // closeEvent still only minimises the window.
    prg().modified = 0;
    open->close();
  }
}

}  // namespace programs
