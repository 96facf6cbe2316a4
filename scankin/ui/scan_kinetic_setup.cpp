/*
 * Builds the scan-kinetic set-up form, keeps its time-base boxes consistent while the user edits
 * them, and on OK checks the entries before storing them. The form edits its own copy of the scope
 * settings, so Cancel leaves the stored ones as they were. A change to one time base runs down the
 * later ones, because the start of each is the end of the one before. Record and OK both read
 * their boxes through a narrowing object that gathers refusals, and go on to the instruments or
 * the stored scan once nothing is refused. The call that shows the form returns when the form is
 * accepted or rejected.
 */
#include "scankin/ui/scan_kinetic_setup.h"
#include "platform/ui/screen_fit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <optional>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "core/vb_text.h"
#include "daq/daq_state.h"
#include "daq/scope_settings.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/window_menus.h"
#include "graph/unsaved_data.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"
#include "platform/text_codec.h"
#include "platform/ui/hidden_while.h"
#include "platform/ui/key_filter.h"
#include "scankin/scan_setup.h"
#include "scankin/scankin_state.h"
#include "scankin/ui/scan_kinetic_window.h"
#include "spectro/dek_sets.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace scankin {

namespace {

using graph::Named;

// While this is empty, ShowSetupgk builds the real dialog.
SetupgkShower gSetupgkShower;
const bool kSetupgkShowerRegistered =
    platform::RegisterHooks<gSetupgkShower>("scankin setupgk shower", platform::kResetModes);

// A box's number, as the set-up reads it: its whole text.
double Number(const QLineEdit* box) {
  return core::TextToNumber(box->text().toStdString());
}

// A box's number into single precision, through the narrowing every typed single takes: `name`
// names the box in a refusal.
float Single(core::TypedSingles& narrow, const QLineEdit* box, std::string_view name) {
  // The typed text goes along with the value. One TypedSingles serves several boxes, so callers
  // read all their boxes first and ask Refused once.
  const std::string typed = box->text().toStdString();
  return narrow(core::TextToNumber(typed), name, typed);
}

// Says the refusal, if any: true when the boxes were refused.
bool Refused(const core::TypedSingles& narrow) {
  // On true the message has already been shown, and the caller has only to return without using
  // the numbers it read.
  if (!narrow.refused()) return false;
  platform::MsgBox(narrow.refusal(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   kSetupCaption);
  return true;
}

// Record and OK share these names, so a refusal names a box the same way from either button.
constexpr std::string_view kBeginBox = "Begin (nm)";
constexpr std::string_view kEndBox = "End (nm)";
constexpr std::string_view kFixedWaveBox = "Emission Wavelength";

// For example, "End Time" and 2 give "End Time of time base 2".
std::string TimeBaseBox(const char* name, int i) {
  return std::string(name) + " of time base " + std::to_string(i);
}

QString Shown(float v) {
  return platform::FromCp1252(core::ShownNumber(v));
}

// Makes the object name of one element of a control array: "TextT1" and 2 give "TextT1_2".
QString Indexed(const char* name, int i) {
  return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i);
}

}  // namespace

void ShowSetupgk(QWidget* parent, graph::GraphWindow& caller, daq::ModeInstruments& instruments) {
  // A shower that has been set replaces the dialog entirely: no Setupgk is built and no loop runs
  // here.
  if (gSetupgkShower) {
    gSetupgkShower(parent, caller, instruments);
    return;
  }
  Setupgk dialog(instruments, parent, &caller);
  // A loop of our own rather than exec(): Record hides the dialog while the reference is
  // recorded, and hiding a dialog ends its exec().
  dialog.setWindowModality(Qt::ApplicationModal);
  // The loop quits on finished, which accept and reject emit and a mere hide does not. The
  // connection is made before show, so no way of closing the dialog can be missed.
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  loop.exec(QEventLoop::DialogExec);
}

void SetSetupgkShower(SetupgkShower shower) {
  gSetupgkShower = std::move(shower);
}

// Creates the widgets, then the connections, and calls Form_Load last, since that fills the
// widgets and calls handlers that read nearly all of them.
Setupgk::Setupgk(daq::ModeInstruments& instruments, QWidget* parent, graph::GraphWindow* caller)
    : QDialog(parent), instruments_(instruments), caller_(caller) {
  setObjectName(QStringLiteral("Setupgk"));
  setWindowTitle(QString::fromLatin1(kSetupCaption));
  auto* layout = new QVBoxLayout(this);

  Framerefspec = Named(new QGroupBox(QStringLiteral("Reference Spectrum"), this), "Framerefspec");
  auto* ref = new QHBoxLayout(Framerefspec);
  Commandrecord = Named(new QPushButton(QStringLiteral("Record"), Framerefspec), "Commandrecord");
  Labelrefsp = Named(new QLabel(QStringLiteral("150-900 nm"), Framerefspec), "Labelrefsp");
  ref->addWidget(Commandrecord);
  ref->addWidget(Labelrefsp);
  layout->addWidget(Framerefspec);

  Framescan = Named(new QGroupBox(QStringLiteral("Scanning mode"), this), "Framescan");
  auto* scan = new QGridLayout(Framescan);
  scan->addWidget(Named(new QLabel(QStringLiteral("Scan wavelength on "), Framescan), "Label1"), 0,
                  0);
  Optionmono[0] = Named(new QRadioButton(QStringLiteral("Excitation"), Framescan), "Optionmono_0");
  Optionmono[1] = Named(new QRadioButton(QStringLiteral("Emission"), Framescan), "Optionmono_1");
  scan->addWidget(Optionmono[0], 0, 1);
  scan->addWidget(Optionmono[1], 0, 2);
  Framescanmono = Named(new QGroupBox(QStringLiteral("Excitation"), Framescan), "Framescanmono");
  auto* mono = new QGridLayout(Framescanmono);
  // Makes one captioned line of the scanned monochromator's grid and returns its edit box. The
  // validator comes later, in the loop that gives all four boxes the digits one.
  auto box = [&](const char* name, const char* caption, int maxLength, int row) {
    auto* b = Named(new QLineEdit(Framescanmono), name);
    b->setMaxLength(maxLength);
    mono->addWidget(new QLabel(QString::fromLatin1(caption), Framescanmono), row, 0);
    mono->addWidget(b, row, 1);
    return b;
  };
  // The length limits also cut text set by the program, so a stored value that shows as more than
  // three characters here would lose its tail when Form_Load writes it.
  Textbegin = box("Textbegin", "Begin (nm)", 3, 0);
  Textend = box("Textend", "End (nm)", 4, 1);
  Textstep = box("Textstep", "Step (nm)", 3, 2);
  Textrepeat = box("Textrepeat", "Average", 3, 3);
  scan->addWidget(Framescanmono, 1, 0, 1, 2);
  Framefixedmono = Named(new QGroupBox(QStringLiteral("Emission"), Framescan), "Framefixedmono");
  auto* fixed = new QVBoxLayout(Framefixedmono);
  fixed->addWidget(new QLabel(QStringLiteral("Wavelength"), Framefixedmono));
  Textfixedwave = Named(new QLineEdit(Framefixedmono), "Textfixedwave");
  Textfixedwave->setMaxLength(6);
  fixed->addWidget(Textfixedwave);
  scan->addWidget(Framefixedmono, 1, 2);
  layout->addWidget(Framescan);

  Framemode = Named(new QGroupBox(QStringLiteral("Acquisition mode"), this), "Framemode");
  auto* mode = new QHBoxLayout(Framemode);
  ComboMode = Named(new QComboBox(Framemode), "ComboMode");
  cRef = Named(new QCheckBox(QStringLiteral(" Reference diode"), Framemode), "cRef");
  mode->addWidget(ComboMode);
  mode->addWidget(cRef);
  layout->addWidget(Framemode);
  adsettings = Named(new QGroupBox(QStringLiteral("Advanced settings"), this), "adsettings");
  auto* advanced = new QHBoxLayout(adsettings);
  Checkpmx10 = Named(new QCheckBox(QStringLiteral("PM gain x 10"), adsettings), "Checkpmx10");
  advanced->addWidget(Checkpmx10);
  layout->addWidget(adsettings);

  FrameTimeBase = Named(new QGroupBox(QStringLiteral("\tTime Base"), this), "FrameTimeBase");
  auto* tb = new QGridLayout(FrameTimeBase);
  tb->addWidget(new QLabel(QStringLiteral("Sampling Period"), FrameTimeBase), 1, 0);
  tb->addWidget(new QLabel(QStringLiteral("Start time (s)"), FrameTimeBase), 1, 1);
  tb->addWidget(new QLabel(QStringLiteral("End Time (s)"), FrameTimeBase), 1, 2);
  tb->addWidget(new QLabel(QStringLiteral("Number of Points"), FrameTimeBase), 1, 3);
  // The pattern also accepts an empty text, so a box can be cleared and left, and the handlers
  // must cope with that.
  auto* digits =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  // "," and "." are both the decimal mark of a typed number.
  auto* decimals =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), this);
  // Time bases count from 1, and element 0 of each array stays null. Grid row 0 holds the option
  // buttons and row 1 the headings, so time base i stands on row i + 1. The start of time base 1
  // is the fixed "0" written here; later code rewrites the starts of 2 and 3 only.
  for (int i = 1; i <= 3; ++i) {
    SamplingPeriodOpt[i] = new QRadioButton(QString::number(i), FrameTimeBase);
    SamplingPeriodOpt[i]->setObjectName(Indexed("SamplingPeriodOpt", i));
    tb->addWidget(SamplingPeriodOpt[i], 0, i - 1);
    ComboPeriod[i] = new QComboBox(FrameTimeBase);
    ComboPeriod[i]->setObjectName(Indexed("ComboPeriod", i));
    LabelT0[i] = new QLabel(i == 1 ? QStringLiteral("0") : QString(), FrameTimeBase);
    LabelT0[i]->setObjectName(Indexed("LabelT0", i));
    TextT1[i] = new QLineEdit(FrameTimeBase);
    TextT1[i]->setObjectName(Indexed("TextT1", i));
    TextT1[i]->setValidator(decimals);
    TextPts[i] = new QLineEdit(FrameTimeBase);
    TextPts[i]->setObjectName(Indexed("TextPts", i));
    TextPts[i]->setValidator(digits);
    platform::InstallWholeNumberGuard(TextPts[i]);
    tb->addWidget(ComboPeriod[i], i + 1, 0);
    tb->addWidget(LabelT0[i], i + 1, 1);
    tb->addWidget(TextT1[i], i + 1, 2);
    tb->addWidget(TextPts[i], i + 1, 3);
  }
  layout->addWidget(FrameTimeBase);
  for (QLineEdit* b : {Textbegin, Textend, Textstep, Textrepeat}) {
    b->setValidator(digits);
    platform::InstallWholeNumberGuard(b);
  }
  Textfixedwave->setValidator(decimals);

  auto* buttons = new QHBoxLayout;
  bOK = Named(new QPushButton(QStringLiteral("&OK"), this), "bOK");
  bCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "bCancel");
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  layout->addLayout(buttons);

  connect(bOK, &QPushButton::clicked, this, &Setupgk::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Commandrecord, &QPushButton::clicked, this, &Setupgk::Commandrecord_Click);
  // toggled fires for the button going off as well as for the one coming on. The test on "on"
  // keeps the button being left from setting the titles for its own index.
  for (int m = 0; m <= 1; ++m) {
    connect(Optionmono[static_cast<std::size_t>(m)], &QRadioButton::toggled, this,
            [this, m](bool on) {
              if (on) Optionmono_Click(m);
            });
  }
  for (int i = 1; i <= 3; ++i) {
    connect(SamplingPeriodOpt[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) SamplingPeriodOpt_Click(i);
    });
    // This signal also fires when the program changes the index. ComboPeriod_Click relies on that
    // when it raises a period, and Form_Load has to switch it off while it fills the lists.
    connect(ComboPeriod[i], &QComboBox::currentIndexChanged, this,
            [this, i] { ComboPeriod_Click(i); });
    // editingFinished comes on Return or when the box loses the focus, not on setText, so the
    // handlers can rewrite each other's boxes without calling one another in a circle.
    connect(TextT1[i], &QLineEdit::editingFinished, this, [this, i] { EndTimeEdited(i); });
    connect(TextPts[i], &QLineEdit::editingFinished, this, [this, i] { PointsEdited(i); });
  }
  // On a small screen the whole window scrolls.
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);
  Form_Load();
}

void Setupgk::Form_Load() {
  // The handlers write into this copy while the user edits, and the global takes it back in
  // bOK_Click.
  DialogSetup = daq::gScopeSettings;
  const auto texts = SamplePeriodTexts(core::gEastAsianLocale != 0);
  for (int i = 1; i <= 3; ++i) {
    // The first item added to an empty list selects itself and signals a change. Unguarded, that
    // would run ReadTimeBaseControls on point boxes not yet filled, and the counts just copied
    // into DialogSetup would be overwritten before they were shown.
    periodClicksOn_ = false;
    for (const std::string& t : texts) ComboPeriod[i]->addItem(platform::FromCp1252(t));
    ComboPeriod[i]->setCurrentIndex(
        SamplePeriodIndex(DialogSetup.Period[static_cast<std::size_t>(i)]));
    periodClicksOn_ = true;
    TextT1[i]->setText(QString::fromStdString(
        core::ShownNumber(daq::TotalAcquisitionTime(static_cast<std::int16_t>(i), DialogSetup))));
    // The pass before has already written the end of the previous time base, so the loop must run
    // upwards.
    if (i > 1) LabelT0[i]->setText(TextT1[i - 1]->text());
    TextPts[i]->setText(QString::number(DialogSetup.Points[static_cast<std::size_t>(i)]));
  }
  // The number becomes an array index, so it is held to the buttons that exist: a stored 0 selects
  // 1 and a stored 5 selects 3.
  const int bases = std::clamp<int>(DialogSetup.TimeBasesNb, 1, 3);
  SamplingPeriodOpt[bases]->setChecked(true);
  SamplingPeriodOpt_Click(bases);
  // The second argument is the mode number that is stored. bOK_Click reads this data, not the
  // position in the list, so entries can be reordered without changing the stored modes.
  ComboMode->addItem(QStringLiteral("Fluorescence/Volts"), 0);
  ComboMode->addItem(QStringLiteral("Transmittance"), 1);
  ComboMode->addItem(QStringLiteral("Absorbance"), 2);
  const int modeIndex = ComboMode->findData(DialogSetup.Mode1);
  // findData gives -1 for a mode that is not in the list, and the first entry then stands in.
  ComboMode->setCurrentIndex(modeIndex >= 0 ? modeIndex : 0);
  const GlobalModeSettings& g = gGlobalModeSettings;
  // Without an emission monochromator in use, excitation is the one choice left and there is no
  // fixed wavelength to type, so those controls are disabled. Otherwise a stored ScanMono of 1
  // means emission and other values mean excitation.
  if (instruments_.spectrometers().emissionMonochromatorInUse()) {
    Optionmono[g.ScanMono == 1 ? 1 : 0]->setChecked(true);
    Textfixedwave->setText(Shown(g.FixedWave));
  } else {
    Optionmono[0]->setChecked(true);
    Optionmono[0]->setEnabled(false);
    Optionmono[1]->setEnabled(false);
    Textfixedwave->clear();
    Framefixedmono->setEnabled(false);
  }
  Optionmono_Click(Optionmono[1]->isChecked() ? 1 : 0);
  Textend->setText(Shown(g.HighScanWave));
  Textbegin->setText(Shown(g.LowScanWave));
  Textrepeat->setText(QString::number(g.NbScanAverage));
  Textstep->setText(Shown(g.StepScanWave));
  ShowReferenceRange();
  // The disabled box stays unchecked, so bOK_Click reads no reference diode on this installation.
  if (instruments_.installation().zel200) {
    cRef->setChecked(false);
    cRef->setEnabled(false);
  } else {
    cRef->setChecked(DialogSetup.Reference1 != 0);
  }
  Checkpmx10->setChecked(instruments_.spectrometers().pmGainX10() != 0);
  core::SetWindowTopmost(true, this);
}

void Setupgk::Optionmono_Click(int index) {
  // The left frame is the scanned monochromator and the right one the fixed one. Changing the
  // choice swaps the titles but keeps the typed numbers, which then apply to the other
  // monochromator.
  Framescanmono->setTitle(index == 1 ? QStringLiteral("Emission") : QStringLiteral("Excitation"));
  Framefixedmono->setTitle(index == 1 ? QStringLiteral("Excitation") : QStringLiteral("Emission"));
}

void Setupgk::SamplingPeriodOpt_Click(int index) {
  DialogSetup.TimeBasesNb = static_cast<std::int16_t>(index);
  // Time base 1 is always shown, so the loop starts at 2. With index 2, row 2 is shown and row 3
  // hidden. Hidden rows are still recalculated, so they hold current times when they are shown
  // again.
  for (int j = 2; j <= 3; ++j) {
    const bool shown = j <= index;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ComboPeriod[j], LabelT0[j], TextT1[j], TextPts[j]}) {
      w->setVisible(shown);
    }
    ComboPeriod_Click(j);
  }
}

// Copies the buttons, periods and counts of all three time bases into DialogSetup, then puts the
// given count in place of the box's for time base i, and returns that base's end time. The
// separate count lets EndTimeEdited get an end time for a number not yet in its box.
float Setupgk::ReadTimeBaseControls(int i, float points) {
  for (int j = 1; j <= 3; ++j) {
    const auto k = static_cast<std::size_t>(j);
    if (SamplingPeriodOpt[j]->isChecked()) DialogSetup.TimeBasesNb = static_cast<std::int16_t>(j);
    const int index = ComboPeriod[j]->currentIndex();
    // A list with no selection gives -1; the period already held is then kept.
    if (index >= 0) DialogSetup.Period[k] = kSamplePeriods[static_cast<std::size_t>(index)];
    // The clamp must come before the cast, as a value outside the 16-bit range has no defined
    // conversion. A typed 40000 becomes 32767 here.
    DialogSetup.Points[k] = static_cast<std::int16_t>(
        std::clamp(core::RoundHalfEven(Number(TextPts[j])), 0.0, 32767.0));
  }
  DialogSetup.Points[static_cast<std::size_t>(i)] =
      static_cast<std::int16_t>(std::clamp(core::RoundHalfEven(points), 0.0, 32767.0));
  return static_cast<float>(daq::TotalAcquisitionTime(static_cast<std::int16_t>(i), DialogSetup));
}

void Setupgk::ComboPeriod_Click(int i) {
  // The flag is off only while Form_Load fills a list.
  if (!periodClicksOn_) return;
  if (i > 1) LabelT0[i]->setText(TextT1[i - 1]->text());
  TextT1[i]->setText(
      QString::fromStdString(FormatEndTime(ReadTimeBaseControls(i, Number(TextPts[i])))));
  // With time base 1 at index 5 and time base 2 at 3, time base 2 is raised to 5. Its signal runs
  // this method again at once, finds the indexes equal and goes on to time base 3, which is raised
  // in the same way if it is lower.
  if (i > 1 && ComboPeriod[i]->currentIndex() < ComboPeriod[i - 1]->currentIndex()) {
    // A later time base never samples faster than the one before it.
    ComboPeriod[i]->setCurrentIndex(ComboPeriod[i - 1]->currentIndex());
    return;  // its own change runs this again
  }
  if (i < 3) ComboPeriod_Click(i + 1);
}

void Setupgk::EndTimeEdited(int i) {
  // Leaving the box without typing also ends up here. If the text still shows the end time that
  // DialogSetup gives, the number of points is left alone.
  if (daq::ShowsTotalAcquisitionTime(TextT1[i]->text().toStdString(), static_cast<std::int16_t>(i),
                                     DialogSetup))
    return;
  core::TypedSingles narrow;
  const float e = Single(narrow, TextT1[i], TimeBaseBox("End Time", i));
  // A refused end time leaves the point count and the later time bases as they were.
  if (Refused(narrow)) return;
  // The start is the end before, which the dialog wrote.
  const auto s = static_cast<float>(core::TextToNumber(LabelT0[i]->text().toStdString()));
  const int index = ComboPeriod[i]->currentIndex();
  const float period = index >= 0 ? kSamplePeriods[static_cast<std::size_t>(index)] : 0;
  bool clamped = false;
  const std::int32_t n = PointsForEndTime(e, s, period, i == 1, clamped);
  // When the count had to be held to a limit, the typed end no longer matches it, so the end is
  // written again from the count actually used.
  if (clamped) {
    TextT1[i]->setText(QString::fromStdString(FormatEndTime(ReadTimeBaseControls(i, n))));
  }
  // The count must be in its box before the next time base is recalculated, because
  // ReadTimeBaseControls reads the counts from the boxes.
  TextPts[i]->setText(QString::number(n));
  if (i < 3) ComboPeriod_Click(i + 1);
}

void Setupgk::PointsEdited(int i) {
  // A count beyond the range is held to it (a whole number, never a single).
  const double n = Number(TextPts[i]);
  // The two texts repeat the limits as literals, so a change to either constant needs the same
  // change here. The end time below is worked out from the box read again, not from n, and so
  // follows the corrected count.
  if (n < kMinTimeBasePoints) TextPts[i]->setText(QStringLiteral("10"));
  if (n > kMaxTimeBasePoints) TextPts[i]->setText(QStringLiteral("8000"));
  TextT1[i]->setText(
      QString::fromStdString(FormatEndTime(ReadTimeBaseControls(i, Number(TextPts[i])))));
  if (i < 3) ComboPeriod_Click(i + 1);
}

void Setupgk::ShowReferenceRange() {
  const bool recorded = ReferenceAvailable();
  Framerefspec->setStyleSheet(recorded ? QStringLiteral("QGroupBox { color: red }") : QString());
  double lo = 0, hi = 0;
  // The range comes from the calling window, and only if that is a Graphgk. With no caller or
  // another kind of window the cast gives null and both limits stay 0.
  if (recorded) {
    if (auto* w = dynamic_cast<Graphgk*>(caller_)) w->Get_ReadDataRef(lo, hi);
  }
  Labelrefsp->setText(platform::FromCp1252(ReferenceRangeLabel(recorded, lo, hi)));
}

void Setupgk::Commandrecord_Click() {
  core::TypedSingles narrow;
  const float b = Single(narrow, Textbegin, kBeginBox);
  const float e = Single(narrow, Textend, kEndBox);
  // The reference steps the excitation monochromator; while the excitation is the one scanned, the
  // emission monochromator stands at the wavelength typed for it, as it will for the shots.
  std::optional<float> emissionWave;
  // When emission is scanned, the fixed box holds an excitation wavelength and must not be sent as
  // an emission one. The optional then stays empty, as it does with no emission monochromator in
  // use.
  if (instruments_.spectrometers().emissionMonochromatorInUse() && !Optionmono[1]->isChecked()) {
    emissionWave = Single(narrow, Textfixedwave, kFixedWaveBox);
  }
  // Both checks come before the dialog is hidden, so a refused entry starts no recording and
  // leaves the user at the boxes.
  if (Refused(narrow)) return;
  if (!ValidateScanRange(e, b)) return;
  platform::HiddenWhile(this, [&] {
    if (auto* w = dynamic_cast<Graphgk*>(caller_)) {
      w->Record_scan(std::trunc(b), std::trunc(e), emissionWave);
    }
  });
  // The title colour and the range are read afresh, since the recording may have changed both.
  ShowReferenceRange();
}

// Works in a fixed order: read the boxes, check them on copies, ask about the traces, store, then
// set the instruments. Each return before the store leaves the dialog open and the global settings
// unchanged.
void Setupgk::bOK_Click() {
  SetupEntries e;
  e.Mode1 = static_cast<std::int16_t>(ComboMode->currentData().toInt());
  e.ReferenceDiode = cRef->isChecked();
  core::TypedSingles narrow;
  e.End = Single(narrow, Textend, kEndBox);
  e.Begin = Single(narrow, Textbegin, kBeginBox);
  e.Step = Single(narrow, Textstep, "Step (nm)");
  e.Averages = Single(narrow, Textrepeat, "Average");
  e.ScanEmission = Optionmono[1]->isChecked();
  e.FixedWave = Single(narrow, Textfixedwave, kFixedWaveBox);
  for (int j = 1; j <= 3; ++j) {
    if (SamplingPeriodOpt[j]->isChecked()) e.TimeBasesNb = static_cast<std::int16_t>(j);
    // This is the position in the list, or -1 with nothing selected, not the period itself.
    e.PeriodIndex[static_cast<std::size_t>(j)] = ComboPeriod[j]->currentIndex();
    e.Points[static_cast<std::size_t>(j)] =
        Single(narrow, TextPts[j], TimeBaseBox("Number of Points", j));
  }
  // Asked once after all the boxes are read, so the user gets a single message.
  if (Refused(narrow)) return;
  const core::Installation installed = instruments_.installation();
  spectro::SpectrometerServices& drivers = instruments_.spectrometers();
  SetupDevices devices;
  devices.EmissionMono = drivers.emissionMonochromatorInUse();
  devices.SignalInput = spectro::GetZel450SignalChannel(drivers.detectorSets());
  devices.Installed = installed;
  // Every check first, on copies: a refusal leaves the stored scan as it was.
  GlobalModeSettings scan = gGlobalModeSettings;
  // Starting from DialogSetup carries along the settings that have no entry in SetupEntries.
  spectro::ScopeSettings setup = DialogSetup;
  if (!ApplySetupOk(e, devices, scan, setup)) return;
  // The window's traces go with its old set-up: traces in no file are asked about (a run under
  // way refuses), and the dialog stays open when the user keeps them.
  if (auto* w = dynamic_cast<Graphgk*>(caller_)) {
    std::int16_t cancel = core::kFalse;
    w->Form_QueryUnload(cancel, graph::kNewSetupAction);
    if (cancel) return;
  }
  // From here on nothing can refuse, so the scan and the set-up are stored together.
  gGlobalModeSettings = scan;
  DialogSetup = setup;
  // A step that does not divide the range moves the end: the user is told where and why.
  if (const std::string moved = EndMovedText(e.End, gGlobalModeSettings); !moved.empty()) {
    platform::MsgBox(moved, platform::MsgButtons::Ok, platform::MsgIcon::Information,
                     kSetupCaption);
  }
  daq::gOffset10V = core::kFalse;
  // Stored before InitDMA(1) is called, because that call is handed no set-up.
  daq::gScopeSettings = DialogSetup;
  if (auto* w = dynamic_cast<graph::AcquisitionWindow*>(caller_)) w->InitDMA(1);
  drivers.pmGainX10() = Checkpmx10->isChecked() ? core::kTrue : core::kFalse;
  if (installed.zel450) {
    std::int16_t derive = core::kTrue, set1 = core::kFalse, auto1 = core::kFalse,
                 hv1 = core::kFalse, set2 = core::kFalse, auto2 = core::kFalse, hv2 = core::kFalse;
    drivers.ApplyDetectorSettings(graph::kGlobalModeWindow, derive, set1, auto1, hv1, set2, auto2,
                                  hv2);
    // The gain follows the period of time base 1 alone, even when more are in use. It is read
    // after DialogSetup has taken the checked set-up.
    drivers.ApplyDetectorGain(spectro::GetFilterCode(DialogSetup.Period[1]));
  }
  if (daq::gVoltmeterActive)
    graph::CallMainWindow("graph::gMainWindowHooks.activateVoltmeter",
                          graph::gMainWindowHooks.activateVoltmeter);
  // Emits finished, which ends the loop in ShowSetupgk. It comes last, so the caller gets control
  // back with the settings stored and the instrument calls made.
  accept();
}

}  // namespace scankin
