/*
 * Builds and runs the modal stopped-flow options form. The constructor lays out the controls,
 * fills them from the stored state, and hides or disables them by mixer model, titrator mode and
 * whether the ratio window is open. Edits stay in the widgets and the per-syringe flags until OK,
 * when form() takes a snapshot, CheckOptions may refuse it, and CommitOptions stores it before the
 * settings are saved. Code that writes the flow boxes must do so with loading_ set, or the write
 * counts as a user's edit. The syringe arrays use slots 1 to 5.
 */
#include "programs/ui/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/widget_names.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "programs/program_model.h"
#include "programs/programs_state.h"
#include "programs/stopped_flow_options.h"
#include "programs/titrator_peer.h"
#include "programs/ui/program_editor.h"
#include "ucn/catalogues.h"
#include "ucn/delay_lines.h"
#include "ucn/ucn_settings.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

// Takes CP1252 bytes. A plain QString conversion would read them as UTF-8 and spoil bytes such as
// 0xB0 and 0xB5 used below.
QString q(const std::string& s) {
  return platform::FromCp1252(s);
}

std::string s(const QString& t) {
  return platform::ToCp1252(t);
}

using core::Named;

int model() {
  // Clamped because the result indexes gMixerModels with no further check.
  return std::clamp<int>(ucn::gMixerModel, 0, ucn::kMixerModelCount - 1);
}

bool titratorMode() {
  return TitratorModeOn();
}

}  // namespace

Limits::Limits(QWidget* parent) : QDialog(parent) {
  setObjectName("Limits");
  setWindowTitle(" Stopped flow options");
  const int m = model();
  // Held to 1 to 5, the slots that get boxes, whatever count is stored.
  const int n = std::clamp<int>(ucn::gSyringeCount, 1, 5);
  // True only for a kind S model other than 6 with titrator mode off. The cuvette list depends on
  // it, and so does the hard stop frame, which also needs the ratio window closed.
  const bool stoppedFlow = ucn::gMixerModels[m].kind == "S" && m != 6 && !titratorMode();
  auto* top = new QVBoxLayout(this);

  FrameSpeed = Named(new QGroupBox("Limits", this), "FrameSpeed");
  auto* speed = new QGridLayout(FrameSpeed);
  speed->addWidget(new QLabel("Flow Rate limits (in ml/s)", FrameSpeed), 0, 0, 1, 3);
  speed->addWidget(new QLabel("Low", FrameSpeed), 1, 1);
  speed->addWidget(new QLabel("High", FrameSpeed), 1, 2);
  for (int k = 1; k <= 5; ++k) {
    speed->addWidget(new QLabel(QString("Syringe %1").arg(k), FrameSpeed), k + 1, 0);
    LSpeed[k] = Named(new QLineEdit(FrameSpeed), QString("LSpeed%1").arg(k));
    HSpeed[k] = Named(new QLineEdit(FrameSpeed), QString("HSpeed%1").arg(k));
    speed->addWidget(LSpeed[k], k + 1, 1);
    speed->addWidget(HSpeed[k], k + 1, 2);
    // While loading_ is set, text written by code leaves the flags alone. After that, each edit
    // marks the limit as changed and ends its default status, and form() passes on both flags.
    connect(LSpeed[k], &QLineEdit::textChanged, this, [this, k] {
      if (loading_) return;
      lowChanged_[k] = true;
      lowDefault_[k] = false;
    });
    connect(HSpeed[k], &QLineEdit::textChanged, this, [this, k] {
      if (loading_) return;
      highChanged_[k] = true;
      highDefault_[k] = false;
    });
  }
  // A child of the limits panel, so the pulse boxes stay hidden with it until L is pressed.
  Framepulse = Named(new QGroupBox("Pulse mode", FrameSpeed), "Framepulse");
  auto* pulse = new QGridLayout(Framepulse);
  TPflow = Named(new QLineEdit(Framepulse), "TPflow");
  TPdur = Named(new QLineEdit(Framepulse), "TPdur");
  TPvol = Named(new QLineEdit(Framepulse), "TPvol");
  const bool east = core::gEastAsianLocale != 0;
  pulse->addWidget(
      new QLabel(east ? "Flow limit (in ul/s)" : QString::fromUtf8("Flow limit (in µl/s)")), 0, 0);
  pulse->addWidget(TPflow, 0, 1);
  pulse->addWidget(
      new QLabel(east ? "Pulse duration (in us)" : QString::fromUtf8("Pulse duration (in µs)")), 1,
      0);
  pulse->addWidget(TPdur, 1, 1);
  pulse->addWidget(new QLabel("Pulse volume (in nl)"), 2, 0);
  pulse->addWidget(TPvol, 2, 1);
  for (QLineEdit* box : {TPflow, TPdur, TPvol}) {
    box->setMaxLength(7);
    box->installEventFilter(this);
  }
  speed->addWidget(Framepulse, 0, 3, 7, 1);
  top->addWidget(FrameSpeed);

  auto* bottom = new QGridLayout;
  Framecuv = Named(new QGroupBox("Cuvette", this), "Framecuv");
  auto* cuv = new QVBoxLayout(Framecuv);
  CuveList = Named(new QListWidget(Framecuv), "CuveList");
  cuv->addWidget(CuveList);
  cQLXmixer = Named(new QCheckBox("QLX Mixer", Framecuv), "cQLXmixer");
  cuv->addWidget(cQLXmixer);
  bottom->addWidget(Framecuv, 0, 0, 3, 1);
  frameHStop = Named(new QGroupBox("Hard Stop", this), "frameHStop");
  auto* hs = new QVBoxLayout(frameHStop);
  OptHStopAuto = Named(new QRadioButton("&Auto", frameHStop), "OptHStopAuto");
  OptHStopManual = Named(new QRadioButton("&Manual", frameHStop), "OptHStopManual");
  OptHStopNone = Named(new QRadioButton("&None", frameHStop), "OptHStopNone");
  hs->addWidget(OptHStopAuto);
  hs->addWidget(OptHStopManual);
  hs->addWidget(OptHStopNone);
  bottom->addWidget(frameHStop, 0, 1);
  PanelValveLead = Named(new QGroupBox("Valve Lead", this), "PanelValveLead");
  auto* lead = new QHBoxLayout(PanelValveLead);
  LabelHStopLead = Named(new QLineEdit("2.5", PanelValveLead), "LabelHStopLead");
  LabelHStopLead->setMaxLength(4);
  LabelHStopLead->installEventFilter(this);
  lead->addWidget(LabelHStopLead);
  lead->addWidget(Named(new QLabel("(ms)", PanelValveLead), "Labellead"));
  bottom->addWidget(PanelValveLead, 1, 1);
  Frameacc = Named(new QGroupBox("Acceleration Phases", this), "Frameacc");
  auto* acc = new QVBoxLayout(Frameacc);
  OptAutomatic = Named(new QRadioButton("&Automatic", Frameacc), "OptAutomatic");
  OptManual = Named(new QRadioButton("&Manual", Frameacc), "OptManual");
  acc->addWidget(OptAutomatic);
  acc->addWidget(OptManual);
  bottom->addWidget(Frameacc, 2, 1);
  optPulse = Named(new QCheckBox("Pulse mode", this), "optPulse");
  ChkHeatProtect = Named(new QCheckBox("Overheating Protection", this), "ChkHeatProtect");
  cHSclosedafterrun =
      Named(new QCheckBox("Hard Stop closed between shots", this), "cHSclosedafterrun");
  cUseSynchroOut = Named(new QCheckBox("Use Synchrout Out 1 trigger ", this), "cUseSynchroOut");
  bottom->addWidget(optPulse, 3, 0);
  bottom->addWidget(ChkHeatProtect, 4, 0);
  bottom->addWidget(cHSclosedafterrun, 5, 0);
  bottom->addWidget(cUseSynchroOut, 6, 0);
  // The micro sign here is a single CP1252 byte that q() converts, while the pulse labels above
  // use UTF-8 text, so the two spellings are not interchangeable.
  const char* unit = east ? "ul" : "\xB5l";
  pdelay1 = Named(new QGroupBox(q(std::string("Delay Line 1 (") + unit + ")"), this), "pdelay1");
  auto* d1 = new QVBoxLayout(pdelay1);
  ComboDL1 = Named(new QComboBox(pdelay1), "ComboDL1");
  TextDL = Named(new QLineEdit(pdelay1), "TextDL");
  TextDL->setMaxLength(7);
  TextDL->hide();
  d1->addWidget(ComboDL1);
  d1->addWidget(TextDL);
  pdelay2 = Named(new QGroupBox(q(std::string("Delay Line 2 (") + unit + ")"), this), "pdelay2");
  auto* d2 = new QVBoxLayout(pdelay2);
  ComboDL2 = Named(new QComboBox(pdelay2), "ComboDL2");
  d2->addWidget(ComboDL2);
  pedl = Named(new QGroupBox(q(std::string("Ejection delay Line (") + unit + ")"), this), "pedl");
  auto* de = new QVBoxLayout(pedl);
  Comboedl = Named(new QComboBox(pedl), "Comboedl");
  de->addWidget(Comboedl);
  bottom->addWidget(pdelay1, 3, 1);
  bottom->addWidget(pdelay2, 4, 1);
  bottom->addWidget(pedl, 5, 1);
  auto* buttons = new QHBoxLayout;
  Default = Named(new QPushButton("&Default", this), "Default");
  OK = Named(new QPushButton("&OK", this), "OK");
  Cancel = Named(new QPushButton("&Cancel", this), "Cancel");
  for (QPushButton* b : {Default, OK, Cancel}) {
    // A push button in a dialog is auto-default unless told otherwise, and Enter in a text box
    // would then click one of these.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  top->addLayout(bottom);
  top->addLayout(buttons);

  // toggled also fires when code checks a button, so these handlers run during the load below and
  // after Default. None clears and disables the closed-between-shots box; Auto and Manual enable
  // it again but do not bring its tick back.
  connect(OptHStopAuto, &QRadioButton::toggled, this, [this](bool on) {
    if (on) cHSclosedafterrun->setEnabled(true);
  });
  connect(OptHStopManual, &QRadioButton::toggled, this, [this](bool on) {
    if (on) cHSclosedafterrun->setEnabled(true);
  });
  connect(OptHStopNone, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    cHSclosedafterrun->setChecked(false);
    cHSclosedafterrun->setEnabled(false);
  });
  connect(OK, &QPushButton::clicked, this, [this] { okClicked(); });
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Default, &QPushButton::clicked, this, [this] { defaultClicked(); });

  // Load: every control from the stored values; nothing is stored before OK.
  for (int c = 0; c < ucn::kCuvetteCount; ++c) CuveList->addItem(q(ucn::gCuvettes[c].name));
  // Without a cuvette choice the frame is disabled, and form() reads that state to report -1
  // instead of a row.
  if (stoppedFlow) {
    CuveList->setCurrentRow(std::clamp<int>(ucn::gSelectedCuvette, 0, ucn::kCuvetteCount - 1));
  } else {
    Framecuv->setEnabled(false);
  }
  cQLXmixer->setChecked(ucn::gUseQLXMixer != 0);
  LabelHStopLead->setText(q(core::ShownNumber(ucn::gHardStopLead)));
  ChkHeatProtect->setChecked(ucn::gOverheatingProtection != 0);
  optPulse->setChecked(ucn::gAutoPulse != 0);
  cHSclosedafterrun->setChecked(ucn::gKeepHSclosed != 0);
  setupDelayLines();
  cUseSynchroOut->hide();
  // With the ratio window open these choices are locked: no delay line is selected, and
  // acceleration and hard stop show automatic. This has to come after setupDelayLines(), which
  // selects rows and would overwrite the -1 indexes.
  if (gMix1Open != 0) {
    ComboDL1->setCurrentIndex(-1);
    ComboDL2->setCurrentIndex(-1);
    Comboedl->setCurrentIndex(-1);
    for (QWidget* w : std::initializer_list<QWidget*>{pdelay1, pdelay2, pedl, Frameacc})
      w->setEnabled(false);
    OptAutomatic->setChecked(true);
    OptHStopAuto->setChecked(true);
    EnableHSframe(false);
    cHSclosedafterrun->setChecked(ucn::gKeepHSclosed != 0);
    // In every other case the trigger box stays hidden and unchecked, so form() reports false for
    // it.
    if (ucn::gUcnType == 0) {
      cUseSynchroOut->show();
      cUseSynchroOut->setChecked(ucn::gUseSynchroOut != 0);
    }
  } else {
    (ucn::gAutoAcceleration != 0 ? OptAutomatic : OptManual)->setChecked(true);
    // gHardStop wins when both flags are set, and None is shown when neither is.
    if (ucn::gHardStop != 0) {
      OptHStopAuto->setChecked(true);
    } else if (ucn::gManualHardStop != 0) {
      OptHStopManual->setChecked(true);
    } else {
      OptHStopNone->setChecked(true);
    }
    if (stoppedFlow) {
      EnableHSframe(true);
      // Checking None above unticks this box through its toggled handler, so the stored value is
      // shown again here; the box itself stays disabled in that case.
      cHSclosedafterrun->setChecked(ucn::gKeepHSclosed != 0);
    } else {
      EnableHSframe(false);
      cHSclosedafterrun->hide();
    }
  }
  for (int k = 1; k <= 5; ++k) {
    LSpeed[k]->setVisible(k <= n);
    HSpeed[k]->setVisible(k <= n);
    if (k > n) continue;
    // Limits are stored as periods, and the flow is v * 1000 / period, so a longer period means a
    // slower flow. With v = 0.05 and a period of 100 the box shows 50 / 100 = 0.5. A period of
    // zero or less is never divided by: the syringe's floor or ceiling is shown instead. The
    // results are then pulled inside that floor and ceiling.
    const float v = ucn::SyringeStepVolume(static_cast<std::int16_t>(k));
    float low = ucn::gSpeedMin[k] > 0 ? v * 1000 / ucn::gSpeedMin[k] : FlowFloor(k);
    float high = ucn::gSpeedMax[k] > 0 ? v * 1000 / ucn::gSpeedMax[k] : FlowCeiling(k);
    low = std::max(low, FlowFloor(k));
    high = std::min(high, FlowCeiling(k));
    LSpeed[k]->setText(q(core::ShownNumber(low, "##0.####")));
    HSpeed[k]->setText(q(core::ShownNumber(high, "##0.####")));
  }
  // Models 13 and 14 are the ones with pulse settings. They take no valve lead, no QLX mixer and
  // only automatic acceleration, so those controls are reset as well as disabled, because form()
  // reads them even when disabled.
  if (m == 13 || m == 14) {
    TPflow->setText(QString::number(ucn::gMaxFlowPulse));
    TPdur->setText(QString::number(ucn::gPulseDuration));
    TPvol->setText(QString::number(ucn::gPulseVolMax));
    LabelHStopLead->clear();
    PanelValveLead->setEnabled(false);
    cQLXmixer->setChecked(false);
    cQLXmixer->setEnabled(false);
    OptAutomatic->setChecked(true);
    Frameacc->setEnabled(false);
  } else {
    optPulse->hide();
    Framepulse->setEnabled(false);
  }
  if (m == 5) PanelValveLead->setEnabled(false);
  // Hidden last, and shown again only by the L key. Default checks this visibility before it
  // touches the flow limits.
  FrameSpeed->hide();
  // Covers the flow and delay volume boxes too, so that L is noticed there. For boxes that already
  // have this filter, Qt moves it to the front instead of adding it twice.
  for (QObject* child : findChildren<QLineEdit*>()) child->installEventFilter(this);
  // After the form's own filter, so that the guard sees the keys first.
  for (QLineEdit* box : {TPflow, TPdur, TPvol}) platform::InstallWholeNumberGuard(box);
  // From here on a change in a flow box counts as the user's edit.
  loading_ = false;
}

// Fills the three lists and selects the stored lines. Which entries are offered depends on the
// model, and so does the offset between row and line number, while form() hands over the bare row.
// A change to a range here therefore changes what a row means to the code that receives the form.
void Limits::setupDelayLines() {
  const int m = model();
  ComboDL1->clear();
  ComboDL2->clear();
  Comboedl->clear();
  std::int16_t dl1 = ucn::gDelayLine1, dl2 = ucn::gDelayLine2;
  auto fill = [](QComboBox* box, const ucn::DelayLineList& list, int first, int last, int line) {
    for (int e = first; e <= last; ++e) {
      std::int16_t k = static_cast<std::int16_t>(e), l = static_cast<std::int16_t>(line);
      box->addItem(q(ucn::DelayLineText(list, k, l)));
    }
  };
  if (m == 5) {
    fill(ComboDL1, ucn::gDelayLines.list2, 1, 5, 1);
    fill(ComboDL2, ucn::gDelayLines.list2, 1, 5, 2);
    ComboDL1->setCurrentIndex(dl1 - 1);
    ComboDL2->setCurrentIndex(dl2 - 1);
  } else if (m == 1 || m == 2 || m == 9 || m == 10) {
    // There is no entry 0 here either, but a stored 0 is raised to 1 first and so shows the first
    // row.
    fill(ComboDL1, ucn::gDelayLines.list1, 1, 7, 1);
    fill(ComboDL2, ucn::gDelayLines.list1, 1, 7, 2);
    ComboDL1->setCurrentIndex(std::max<int>(dl1, 1) - 1);
    ComboDL2->setCurrentIndex(std::max<int>(dl2, 1) - 1);
  } else {
    fill(ComboDL1, ucn::gDelayLines.list1, 0, 7, 1);
    fill(ComboDL2, ucn::gDelayLines.list1, 0, 7, 2);
    ComboDL1->setCurrentIndex(std::max<int>(dl1, 0));
    ComboDL2->setCurrentIndex(std::max<int>(dl2, 0));
  }
  for (int k = 1; k <= 5; ++k)
    Comboedl->addItem(q("n\xB0" + std::to_string(k) + " " +
                        core::ShownNumber(ucn::gDelayLines.ejection[k], "0.0")));
  const int count = ucn::gMixerModels[m].syringeCount;
  // Clearing the selection matters as much as disabling the frame, because form() reads the index
  // whatever the frame's state and -1 then means no line.
  auto none = [](QComboBox* box, QGroupBox* frame) {
    box->setCurrentIndex(-1);
    frame->setEnabled(false);
  };
  if (m == 13 || m == 14) {
    ComboDL1->hide();
    TextDL->show();
    TextDL->setText(q(core::ShownNumber(ucn::gPulseDelayVolume)));
    none(ComboDL2, pdelay2);
  } else if (count == 2) {
    none(ComboDL1, pdelay1);
    none(ComboDL2, pdelay2);
  } else if (count == 3) {
    none(ComboDL2, pdelay2);
  }
  // An ejection line needs both a model that has one and freeze-quench switched on. The stored
  // number is held to 1 to 5, so 0 shows the first row.
  if (ucn::HasEjectionDelayLine(static_cast<std::int16_t>(m)) != 0 && ucn::gFreezeQuench != 0) {
    Comboedl->setCurrentIndex(std::clamp<int>(ucn::gEjectionDelayLine, 1, 5) - 1);
  } else {
    none(Comboedl, pedl);
  }
}

// The buttons are switched along with the frame because a Qt child disabled in its own right stays
// disabled when only its parent is enabled. The closed-between-shots box is outside the frame and
// is not touched.
void Limits::EnableHSframe(bool enabled) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{frameHStop, OptHStopAuto, OptHStopManual, OptHStopNone})
    w->setEnabled(enabled);
}

// Reads the widgets and changes nothing, so it can run before the checks. Typed numbers are passed
// as text with a dot as decimal mark, whatever mark was typed; judging them is left to
// CheckOptions.
OptionsForm Limits::form() const {
  OptionsForm f;
  f.cuvette = Framecuv->isEnabled() ? CuveList->currentRow() : -1;
  f.qlx = cQLXmixer->isChecked();
  f.keepClosed = cHSclosedafterrun->isChecked();
  f.useSynchroOut = cUseSynchroOut->isChecked();
  f.dl1 = ComboDL1->currentIndex();
  f.dl2 = ComboDL2->currentIndex();
  f.edl = Comboedl->currentIndex();
  f.delayVolume = core::WithDotMark(s(TextDL->text()));
  f.autoAcceleration = OptAutomatic->isChecked();
  f.autoPulse = optPulse->isChecked();
  f.hardStopAuto = OptHStopAuto->isChecked();
  f.hardStopManual = OptHStopManual->isChecked();
  f.lead = core::WithDotMark(s(LabelHStopLead->text()));
  f.heatProtection = ChkHeatProtect->isChecked();
  f.pulseFlow = core::WithDotMark(s(TPflow->text()));
  f.pulseDuration = core::WithDotMark(s(TPdur->text()));
  f.pulseVolume = core::WithDotMark(s(TPvol->text()));
  // Boxes of syringes beyond the current count were never filled, so they give empty text with
  // their flags false.
  for (int k = 1; k <= 5; ++k) {
    f.low[k] = core::WithDotMark(s(LSpeed[k]->text()));
    f.high[k] = core::WithDotMark(s(HSpeed[k]->text()));
    f.lowChanged[k] = lowChanged_[k];
    f.highChanged[k] = highChanged_[k];
    f.lowDefault[k] = lowDefault_[k];
    f.highDefault[k] = highDefault_[k];
  }
  return f;
}

void Limits::okClicked() {
  const OptionsForm f = form();
  const bool ratioOpen = gMix1Open != 0;
  // Every check first: a refused OK changes nothing, in memory or in the file.
  if (const auto refusal = CheckOptions(f, ratioOpen)) {
    using Field = OptionsRefusal::Field;
    // The first two kinds of refusal only show a message and leave the dialog as it is. The
    // remaining ones concern the lead or a flow limit, and also put a replacement text into the
    // box at issue.
    if (refusal->field == Field::Pulse) {
      platform::MsgBox(refusal->text);
      return;
    }
    if (refusal->field == Field::Typed) {
      platform::MsgBox(refusal->text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                       ucn::MixerName());
      return;
    }
    platform::MsgBox(refusal->text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     ucn::MixerName());
    QLineEdit* box = refusal->field == Field::Lead  ? LabelHStopLead
                     : refusal->field == Field::Low ? LSpeed[refusal->k]
                                                    : HSpeed[refusal->k];
    // The replacement is the program's text, not the user's. loading_ stops the handler from
    // marking it as changed, and the flag left from the refused entry is cleared below, so the
    // limit counts as unedited until the user types again.
    loading_ = true;
    box->setText(q(refusal->shown));
    loading_ = false;
    if (refusal->field == Field::Low) lowChanged_[refusal->k] = false;
    if (refusal->field == Field::High) highChanged_[refusal->k] = false;
    box->setFocus();
    if (refusal->field == Field::Lead) {
      // Only the first character of the lead is selected, while a flow limit is selected whole so
      // that typing replaces it.
      box->setSelection(0, 1);
    } else {
      box->selectAll();
    }
    return;
  }
  // The save calls take no arguments and write the stored state, so the commit has to come first.
  // Its result tells whether the pulse settings need saving too.
  const bool pulse = CommitOptions(f, ratioOpen);
  if (pulse) ucn::SaveUcnPulseSettings();
  // An open editor shows the dead time, so it is given the newly committed delay volume. This is
  // done only for models 13 and 14, with the ratio window closed and a typed volume above zero.
  if (!ratioOpen && (model() == 13 || model() == 14) && gPrgk400Open != 0 &&
      LeadingNumber(f.delayVolume) > 0) {
    if (ProgramEditor* e = ProgramEditor::instance())
      e->update_pDeadTimeCuve(ucn::gPulseDelayVolume);
  }
  ShowMixerCaptions();
  ucn::SaveUcnSettings();
  accept();
}

// Changes only what the form shows; nothing is stored until OK. The flow and pulse boxes are reset
// only while the L panel is visible, so a user who has not opened it does not alter limits unseen.
// The hard stop choice is reset either way.
void Limits::defaultClicked() {
  const int m = model();
  if (FrameSpeed->isVisible()) {
    loading_ = true;
    for (int k = 1; k <= std::clamp<int>(ucn::gSyringeCount, 1, 5); ++k) {
      // The boxes show the default flows rounded, brought back within the limits where the
      // rounding took them out; OK stores the default periods themselves.
      std::string low = core::ShownNumber(FlowFloor(k), "##0.####");
      // The cast compares at the precision of FlowFloor, a float. The float nearest 0.1 lies
      // slightly above the double 0.1, so without the cast a shown 0.1 would seem too low and be
      // raised for nothing.
      if (const double shown = LeadingNumber(low); static_cast<float>(shown) < FlowFloor(k))
        low = core::ShownNumber(shown + 0.001, "###0.###");
      std::string high = core::ShownNumber(FlowCeiling(k), "##0.####");
      // A ceiling of 1.23456 rounds to 1.2346, which is above it; less 0.001 that is 1.2336, shown
      // as 1.234 and within the limit. The 0.001 outweighs both roundings, which together shift
      // the value by at most 0.00055.
      if (const double shown = LeadingNumber(high); static_cast<float>(shown) > FlowCeiling(k))
        high = core::ShownNumber(shown - 0.001, "###0.###");
      LSpeed[k]->setText(q(low));
      HSpeed[k]->setText(q(high));
      lowChanged_[k] = highChanged_[k] = false;
      // Set after the texts are written. A later edit turns default off and changed on for that
      // box alone.
      lowDefault_[k] = highDefault_[k] = true;
    }
    loading_ = false;
    if (m == 13 || m == 14) {
      optPulse->setChecked(true);
      TPflow->setText("250");
      TPdur->setText("1000");
      TPvol->setText("500");
    } else {
      TPflow->clear();
      TPdur->clear();
      TPvol->clear();
    }
  }
  // Checking Auto also enables the closed-between-shots box through its toggled handler.
  if (ucn::gMixerModels[m].kind == "S" && m != 6) OptHStopAuto->setChecked(true);
}

// Catches L when the focused control passes the key up unhandled; eventFilter() deals with it in
// the text boxes. Other keys must reach QDialog, which handles Esc.
void Limits::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_L) {
    FrameSpeed->show();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Returning true swallows the key, false lets the box have it. The lead box accepts digits and a
// decimal mark and drops the rest silently; the pulse boxes accept digits only and beep. Other
// boxes are not restricted here.
bool Limits::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // The form previews keys: L opens the limits panel from any box.
  if (key->key() == Qt::Key_L) FrameSpeed->show();
  const QString text = key->text();
  // Keys without text, Backspace and control characters such as Tab or Enter pass through, or
  // editing and moving between boxes would stop working.
  if (text.isEmpty() || key->key() == Qt::Key_Backspace || text.at(0).unicode() < 32)
    return QDialog::eventFilter(watched, event);
  const QChar c = text.at(0);
  if (watched == LabelHStopLead) return !(c.isDigit() || core::IsDecimalMark(c.unicode()));
  if (watched == TPflow || watched == TPdur || watched == TPvol) {
    if (c.isDigit()) return false;
    platform::Beep();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool ShowOptionsDialog(QWidget* parent) {
  // Lives only for this call, so each opening reloads the controls from the stored values and a
  // cancelled edit is lost.
  Limits dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace programs
