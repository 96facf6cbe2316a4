/*
 * Builds the modal scan set-up dialog, fills it from spectro::gScanSettings and writes the boxes
 * back on OK or Record. The constructor creates the widgets and ends in Form_Load; after that the
 * _Click handlers keep the visible boxes in step with the acquisition mode and the scanned side.
 * Per-side settings are arrays indexed 0 for excitation and 1 for emission, and changing side
 * updates gScanSettings at once, before OK. OK_Click and Record_Click both set SelectedMode, run
 * the refusals, ask what may be cleared and only then call StoreScanSetup. A base line is recorded
 * by the calling window once the dialog object is gone.
 */
#include "spectra/ui/zel250_scan_setup.h"
#include "platform/ui/screen_fit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/mode_instruments.h"
#include "daq/voltmeter.h"
#include "graph/ui/window_menus.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "spectra/scan_setup_rules.h"
#include "spectra/spectra_state.h"
#include "spectra/ui/spectra_window.h"
#include "spectro/dek_sets.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace spectra {

namespace {

using graph::Named;

constexpr const char* kDurationChangedText =
    "WARNING : The acquisition duration has changed, you should update Blanks (and base line).";

// Turns a stored float into box text. Text below goes the other way, since the scan rules work on
// Windows-1252 std::string and the widgets on QString.
QString Dot(float v) {
  return platform::FromCp1252(core::ShownNumber(v));
}
std::string Text(const QLineEdit* box) {
  return platform::ToCp1252(box->text());
}
// Gives the array index of the scanned monochromator. A stored value other than 1 counts as
// excitation, so the result is a valid index into the two-element settings, and 1 minus it is the
// fixed side.
std::size_t ScannedIndex() {
  return spectro::gScanSettings.ScannigMonochromator == 1 ? 1 : 0;
}

}  // namespace

// Qt makes radio buttons exclusive among those sharing a parent, so each choice below has its own
// group box as parent. Form_Load has to come last because it writes to nearly all the widgets
// created here.
SetL250::SetL250(daq::ModeInstruments& instruments, GraphSP* caller, QWidget* parent)
    : QDialog(parent), instruments_(instruments), caller_(caller) {
  setObjectName(QStringLiteral("SetL250"));
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  auto* top = new QVBoxLayout(this);

  frameacq = Named(new QGroupBox(QStringLiteral("Acquisition mode"), this), "frameacq");
  ComboMode = Named(new QComboBox(frameacq), "ComboMode");
  (new QVBoxLayout(frameacq))->addWidget(ComboMode);
  top->addWidget(frameacq);

  FrameScan = Named(new QGroupBox(QStringLiteral("Scan"), this), "FrameScan");
  auto* scan = new QGridLayout(FrameScan);
  FrameScanMode = Named(new QGroupBox(QStringLiteral("Mode"), FrameScan), "FrameScanMode");
  ExcitationOpt =
      Named(new QRadioButton(QStringLiteral("Excitation"), FrameScanMode), "ExcitationOpt");
  EmissionOpt = Named(new QRadioButton(QStringLiteral("Emission"), FrameScanMode), "EmissionOpt");
  auto* mode = new QHBoxLayout(FrameScanMode);
  mode->addWidget(ExcitationOpt);
  mode->addWidget(EmissionOpt);
  scan->addWidget(FrameScanMode, 0, 0, 1, 2);

  FrameScanParam = Named(new QGroupBox(QStringLiteral("Parameters"), FrameScan), "FrameScanParam");
  auto* param = new QGridLayout(FrameScanParam);
  TextLowerEnd = Named(new QLineEdit(FrameScanParam), "TextLowerEnd");
  TextUpperEnd = Named(new QLineEdit(FrameScanParam), "TextUpperEnd");
  ComboSpeed = Named(new QComboBox(FrameScanParam), "ComboSpeed_0");
  // The row number, not the text, is what gets stored as the speed: row 2 is "2000". Reordering or
  // inserting entries would change the meaning of settings already stored, and the clamp to 0..7
  // in ShowScanSetup relies on there being eight.
  for (const char* s : {"8000", "4000", "2000", "1000", "500", "250", "125", "60"}) {
    ComboSpeed->addItem(QString::fromLatin1(s));
  }
  TextScanRepeat = Named(new QLineEdit(FrameScanParam), "TextScanRepeat");
  ComboAcqDuration = Named(new QComboBox(FrameScanParam), "ComboAcqDuration");
  // The counter runs on past the loop: the five labelled boxes take rows 0 to 4, then the
  // bandwidth group goes to row 5 and the shutter group to row 6, each across both columns.
  int row = 0;
  for (auto [label, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
           {"Begin (nm)", TextLowerEnd},
           {"End (nm)", TextUpperEnd},
           {"Speed (nm/mn)", ComboSpeed},
           {"Scan Repeat", TextScanRepeat},
           {"Acquisition duration (s)", ComboAcqDuration}}) {
    param->addWidget(new QLabel(QString::fromLatin1(label), FrameScanParam), row, 0);
    param->addWidget(w, row++, 1);
  }
  exslitframe = Named(new QGroupBox(QStringLiteral("Bandwidth"), FrameScanParam), "exslitframe");
  auto* exs = new QHBoxLayout(exslitframe);
  frameshutter = Named(new QGroupBox(QStringLiteral("Shutter Automatic mode"), FrameScanParam),
                       "frameshutter");
  Comboshutter = Named(new QComboBox(frameshutter), "Comboshutter");
  (new QVBoxLayout(frameshutter))->addWidget(Comboshutter);
  param->addWidget(exslitframe, row++, 0, 1, 2);
  param->addWidget(frameshutter, row++, 0, 1, 2);
  scan->addWidget(FrameScanParam, 1, 0);

  FrameFixedWave =
      Named(new QGroupBox(QStringLiteral("Detection Wavelength"), FrameScan), "FrameFixedWave");
  auto* fixed = new QGridLayout(FrameFixedWave);
  Opt[0] = Named(new QRadioButton(QStringLiteral("Single"), FrameFixedWave), "Opt_0");
  Opt[1] = Named(new QRadioButton(QStringLiteral("Multiple"), FrameFixedWave), "Opt_1");
  TextFixedWave = Named(new QLineEdit(FrameFixedWave), "TextFixedWave");
  TextFixedWaveEnd = Named(new QLineEdit(FrameFixedWave), "TextFixedWaveEnd");
  TextFixedWaveStep = Named(new QLineEdit(FrameFixedWave), "TextFixedWaveStep");
  BeginLabel = Named(new QLabel(QStringLiteral("Begin (nm)"), FrameFixedWave), "BeginLabel");
  EndLabel = Named(new QLabel(QStringLiteral("End (nm)"), FrameFixedWave), "EndLabel");
  StepLabel = Named(new QLabel(QStringLiteral("Step (nm)"), FrameFixedWave), "StepLabel");
  fixed->addWidget(Opt[0], 0, 0);
  fixed->addWidget(Opt[1], 0, 1);
  fixed->addWidget(BeginLabel, 1, 0);
  fixed->addWidget(TextFixedWave, 1, 1);
  fixed->addWidget(EndLabel, 2, 0);
  fixed->addWidget(TextFixedWaveEnd, 2, 1);
  fixed->addWidget(StepLabel, 3, 0);
  fixed->addWidget(TextFixedWaveStep, 3, 1);
  // A separate parent for the emission slit buttons keeps them out of the exclusive set formed by
  // Single and Multiple; with FrameFixedWave as parent, choosing a slit would uncheck those.
  emslitframe = Named(new QGroupBox(QStringLiteral("Bandwidth"), FrameFixedWave), "emslitframe");
  auto* ems = new QHBoxLayout(emslitframe);
  fixed->addWidget(emslitframe, 4, 0, 1, 2);
  scan->addWidget(FrameFixedWave, 1, 1);
  // Entry 0 only pads the table so that button i matches the stored slit number 1..3. ExMS[0] and
  // EmMS[0] stay null and must not be dereferenced.
  const char* slits[] = {"", "5 nm", "10 nm", "20 nm"};
  for (int i = 1; i <= 3; ++i) {
    ExMS[static_cast<std::size_t>(i)] =
        new QRadioButton(QString::fromLatin1(slits[i]), exslitframe);
    ExMS[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("ExMS_%1").arg(i));
    exs->addWidget(ExMS[static_cast<std::size_t>(i)]);
    EmMS[static_cast<std::size_t>(i)] =
        new QRadioButton(QString::fromLatin1(slits[i]), emslitframe);
    EmMS[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("EmMS_%1").arg(i));
    ems->addWidget(EmMS[static_cast<std::size_t>(i)]);
  }
  FrameCorrection =
      Named(new QGroupBox(QStringLiteral("Correction"), FrameScan), "FrameCorrection_0");
  OptRefCorrection = Named(new QRadioButton(QStringLiteral("&Reference diode"), FrameCorrection),
                           "OptRefCorrection");
  OptNoCorrection =
      Named(new QRadioButton(QStringLiteral("&None"), FrameCorrection), "OptNoCorrection_0");
  auto* corr = new QHBoxLayout(FrameCorrection);
  corr->addWidget(OptRefCorrection);
  corr->addWidget(OptNoCorrection);
  scan->addWidget(FrameCorrection, 2, 0, 1, 2);
  top->addWidget(FrameScan);

  Frameoptions = Named(new QGroupBox(QStringLiteral("Options"), this), "Frameoptions");
  auto* options = new QGridLayout(Frameoptions);
  cTrigger = Named(new QCheckBox(QStringLiteral("&Trigger"), Frameoptions), "cTrigger");
  Reference = Named(new QCheckBox(QStringLiteral("Reference diode"), Frameoptions), "Reference");
  Checkpmx10 = Named(new QCheckBox(QStringLiteral("PM gain x 10"), Frameoptions), "Checkpmx10");
  Checkstep = Named(new QCheckBox(QStringLiteral("0.5 nm step"), Frameoptions), "Checkstep");
  Checkreverse =
      Named(new QCheckBox(QStringLiteral("Reverse spectrum"), Frameoptions), "Checkreverse");
  CheckRecordHV = Named(new QCheckBox(QStringLiteral("Record HV"), Frameoptions), "CheckRecordHV");
  FrameCD = Named(new QGroupBox(QStringLiteral("CD parameters"), Frameoptions), "FrameCD");
  Listgaincd = Named(new QComboBox(FrameCD), "Listgaincd");
  (new QVBoxLayout(FrameCD))->addWidget(Listgaincd);
  // Never shown, yet still in use: Form_Load puts the stored calibration here, typedRefused reads
  // it back and StoreScanSetup stores the result, so this box carries the value through the
  // dialog.
  tAnisoCal = Named(new QLineEdit(Frameoptions), "tAnisoCal");
  tAnisoCal->hide();
  int o = 0;
  // Fills two columns from left to right: Checkreverse, with o = 4, lands in row 2, column 0, and
  // FrameCD, with o = 6, in row 3, column 0.
  for (QWidget* w : std::initializer_list<QWidget*>{cTrigger, Reference, Checkpmx10, Checkstep,
                                                    Checkreverse, CheckRecordHV, FrameCD}) {
    options->addWidget(w, o / 2, o % 2);
    ++o;
  }
  top->addWidget(Frameoptions);

  FrameBaseLine = Named(new QGroupBox(QStringLiteral("Reference spectrum"), this), "FrameBaseLine");
  Record = Named(new QPushButton(QStringLiteral("&Record"), FrameBaseLine), "Record");
  CheckBaseDone = Named(new QCheckBox(QStringLiteral("Done"), FrameBaseLine), "CheckBaseDone");
  auto* base = new QHBoxLayout(FrameBaseLine);
  base->addWidget(Record);
  base->addWidget(CheckBaseDone);
  top->addWidget(FrameBaseLine);

  auto* bottom = new QHBoxLayout;
  OK = Named(new QPushButton(QStringLiteral("&OK"), this), "OK");
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "Cancel");
  bottom->addWidget(OK);
  bottom->addWidget(Cancel);
  top->addLayout(bottom);

  connect(OK, &QPushButton::clicked, this, &SetL250::OK_Click);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Record, &QPushButton::clicked, this, &SetL250::Record_Click);
  // The activated and clicked signals come from user action, not from setCurrentIndex or
  // setChecked. Code that changes a choice itself therefore has to call the matching handler too,
  // as selectScanMode and ShowScanSetup do.
  connect(ComboMode, qOverload<int>(&QComboBox::activated), this, [this] { ComboMode_Click(); });
  connect(ExcitationOpt, &QRadioButton::clicked, this, [this] { ScanMode_Click(false); });
  connect(EmissionOpt, &QRadioButton::clicked, this, [this] { ScanMode_Click(true); });
  connect(Opt[0], &QRadioButton::clicked, this, [this] { Opt_Click(0); });
  connect(Opt[1], &QRadioButton::clicked, this, [this] { Opt_Click(1); });

  for (QLineEdit* box : {TextLowerEnd, TextUpperEnd, TextScanRepeat, TextFixedWave,
                         TextFixedWaveEnd, TextFixedWaveStep, tAnisoCal}) {
    box->installEventFilter(this);
    platform::InstallWholeNumberGuard(box);
  }
  // On a small screen the whole window scrolls.
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);
  Form_Load();
}

bool SetL250::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without a printable character pass through, so Backspace, the arrows and Ctrl shortcuts
    // keep working. A typed "." or "-" is printable but no digit, so it is swallowed by returning
    // true.
    if (text.size() == 1 && text[0].isPrint() && !text[0].isDigit()) {
      QApplication::beep();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Fills the dialog from the stored settings. While modeLoading_ is set, ComboMode_Click returns at
// once, so a half-filled form is not laid out; the explicit call at the end does that work once
// every control has its value.
void SetL250::Form_Load() {
  const spectro::ScanSetup& setup = spectro::gScanSettings;
  // Remembered before anything below can switch sides, because ScanMode_Click overwrites the
  // stored value while the dialog is open. OK_Click needs the value from opening to tell whether
  // the scanned side changed.
  scanMonoAtOpen_ = setup.ScannigMonochromator;
  modeLoading_ = true;
  setWindowTitle(platform::FromCp1252(
      " Scanning Setup ( " + core::SpectrometerModelName(instruments_.installation()) + " )"));
  ShowScanSetup();
  // With the guard down, selectScanMode only checks the button and sets the title of the
  // fixed-wavelength group. With it up, the boxes would be stored back into the settings they were
  // just read from.
  optionGuard_ = false;
  selectScanMode(setup.ScannigMonochromator != 0);
  optionGuard_ = true;
  // Each item carries its mode code as data, and chosenMode reads that code rather than the row or
  // the text. Codes 3 to 5 are added below only for a scanning spectrometer whose detector set 1
  // reports a DEK450.
  ComboMode->addItem(QStringLiteral("Fluorescence/Volts"), 0);
  ComboMode->addItem(QStringLiteral("Transmittance"), 1);
  ComboMode->addItem(QStringLiteral("Absorbance"), 2);
  const core::Installation installed = instruments_.installation();
  if (!installed.scanningSpectrometer()) {
    Checkpmx10->hide();
    frameshutter->hide();
    Checkstep->hide();
  } else {
    if (instruments_.spectrometers().detectorSets().Dek450OnSet1 != 0) {
      ComboMode->addItem(QStringLiteral("CD"), 3);
      ComboMode->addItem(QStringLiteral("Anisotropy"), 4);
      ComboMode->addItem(QStringLiteral("Linear Dichroism"), 5);
      Checkpmx10->setChecked(instruments_.spectrometers().pmGainX10() != 0);
    } else {
      Checkpmx10->hide();
    }
    // Scanning spectrometers show no slit choice, but the hidden slit buttons are still set below
    // and read back by StoreScanSetup.
    emslitframe->hide();
    exslitframe->hide();
    Comboshutter->addItem(QStringLiteral("Always open"));
    Comboshutter->addItem(QStringLiteral("Open for scan"));
    Comboshutter->setCurrentIndex(spectro::gZel450ShutterMode == 1 ? 1 : 0);
    if (!instruments_.spectrometers().emissionMonochromatorInUse()) {
      // As a click: the set-up scans the excitation side as the dialog shows, whatever a
      // profile or another spectrometer left stored.
      selectScanMode(false);
      EmissionOpt->setEnabled(false);
    }
    Checkreverse->setChecked(setup.Reverse != 0);
    Checkstep->setChecked(spectro::gWavelengthStep == 0.5f);
  }
  // A stored mode that this instrument does not offer falls back to the first item. With mode 3
  // stored and only codes 0 to 2 in the list, findData gives -1 and the dialog opens on
  // "Fluorescence/Volts".
  const int item = ComboMode->findData(static_cast<int>(setup.Mode));
  ComboMode->setCurrentIndex(item >= 0 ? item : 0);
  // A base line counts as done only for the mode it was recorded in; ComboMode_Click repeats this
  // test whenever the mode changes.
  CheckBaseDone->setChecked(gBaseLineMode == setup.Mode && gBaseLineDone != 0);
  Reference->setChecked(setup.Reference != 0);
  cTrigger->setChecked(setup.Trigger != 0);
  tAnisoCal->setText(Dot(setup.AnisotropyCalibration));
  for (const char* g : {"1000", "300", "100", "30"}) Listgaincd->addItem(QString::fromLatin1(g));
  // The stored gain index starts at 1 and the list rows at 0: index 3 selects row 2, "100". An
  // unset 0 becomes 1 and shows "1000", while a 7 is clamped to 4 and shows "30".
  std::int16_t gain = daq::gCdCalibration.GainIndex;
  if (gain == 0) gain = 1;
  gain = std::clamp<std::int16_t>(gain, 1, 4);
  Listgaincd->setCurrentIndex(gain - 1);
  if (installed.zel200) {
    Reference->setEnabled(false);
    FrameCorrection->setEnabled(false);
  }
  // Outside mode 0 neither correction button is checked here, because the reference choice then
  // belongs to the Reference check box.
  if (setup.Mode == 0)
    (setup.Reference != 0 ? OptRefCorrection : OptNoCorrection)->setChecked(true);
  // Brings a stored slit into 1..3, so a 0 selects "5 nm" instead of reaching the null entry 0 of
  // the button arrays.
  const auto slit = [](std::int16_t v) {
    return static_cast<std::size_t>(std::clamp<int>(v, 1, 3));
  };
  ExMS[slit(setup.ExcitationSlit)]->setChecked(true);
  EmMS[slit(setup.EmissionSlit)]->setChecked(true);
  // Has to be lowered before the call below, which would otherwise return without laying out the
  // form.
  modeLoading_ = false;
  ComboMode_Click();
  optionGuard_ = true;
}

std::int16_t SetL250::chosenMode() const {
  return static_cast<std::int16_t>(ComboMode->currentData().toInt());
}

// Refills the range boxes for whichever side is scanned now. It runs on opening and again after
// each change of side, so it must give the same result when repeated.
void SetL250::ShowScanSetup() {
  const spectro::ScanSetup& setup = spectro::gScanSettings;
  // The scan range, speed, duration and repeats come from the scanned side s, the fixed
  // wavelengths from the other side f. With emission scanned, s is 1 and f is 0.
  const std::size_t s = ScannedIndex();
  const std::size_t f = 1 - s;
  TextUpperEnd->setText(Dot(setup.UpperEnd[s]));
  TextLowerEnd->setText(Dot(setup.LowerEnd[s]));
  if (!optionGuard_) selectScanMode(setup.ScannigMonochromator == 1);
  optionGuard_ = true;
  // Emptied first because this method runs more than once per dialog; without it the durations
  // would be listed again at each change of side.
  ComboAcqDuration->clear();
  for (float d : spectro::gAcquisitionDurations) ComboAcqDuration->addItem(Dot(d));
  ComboAcqDuration->setCurrentIndex(std::clamp<int>(setup.AcquisitionDuration[s], 0, 8));
  if (instruments_.installation().zel250)
    ComboSpeed->setCurrentIndex(std::clamp<int>(setup.Speed[s], 0, 7));
  TextScanRepeat->setText(QString::number(setup.ScanRepeat[s]));
  TextFixedWave->setText(Dot(setup.FixedWavelength[f]));
  TextFixedWaveStep->setText(Dot(setup.FixedWavelengthStep[f]));
  // The settings hold a start, a step and a count, so the end is worked out: 5 wavelengths from
  // 400 in steps of 10 give 4 * 10 + 400 = 440. A count of 1 gives the start itself.
  TextFixedWaveEnd->setText(
      Dot(static_cast<float>(setup.FixedWavelengthNb[f] - 1) * setup.FixedWavelengthStep[f] +
          setup.FixedWavelength[f]));
  const bool multiple = setup.FixedWavelengthNb[f] > 1;
  Opt[multiple ? 1 : 0]->setChecked(true);
  Opt_Click(multiple ? 1 : 0);
}

// In Single mode TextFixedWave stays visible without its "Begin" label, since it then holds the
// one fixed wavelength.
void SetL250::Opt_Click(int index) {
  for (QWidget* w : std::initializer_list<QWidget*>{BeginLabel, EndLabel, StepLabel,
                                                    TextFixedWaveEnd, TextFixedWaveStep}) {
    w->setVisible(index == 1);
  }
}

void SetL250::selectScanMode(bool emission) {
  (emission ? EmissionOpt : ExcitationOpt)->setChecked(true);
  ScanMode_Click(emission);
}

// Moves the dialog to the other scanned side. With the guard up it stores the boxes, switches the
// two monochromators in the settings and reloads the boxes. ShowScanSetup calls back into
// selectScanMode only with the guard down, and this method calls ShowScanSetup only with it up, so
// the two cannot loop.
void SetL250::ScanMode_Click(bool emission) {
  if (optionGuard_) {
    // Called without warnings and with its result ignored, so a range that fails the checks does
    // not block the change of side: it is not stored, and ShowScanSetup replaces it with the
    // stored numbers.
    StoreScanRange(false);
    spectro::gScanSettings.ScannigMonochromator = emission ? 1 : 0;
    spectro::gScanSettings.FixedMonochromator = emission ? 0 : 1;
    ShowScanSetup();
  }
  // The title names the side that stays fixed: scanning emission leaves the illumination
  // wavelength fixed, scanning excitation the detection wavelength.
  FrameFixedWave->setTitle(emission ? QStringLiteral("Illumination Wavelength")
                                    : QStringLiteral("Detection Wavelength"));
}

void SetL250::ComboMode_Click() {
  if (modeLoading_) return;
  const std::int16_t code = chosenMode();
  // Only mode 0 may scan emission. The switch goes through selectScanMode so that the settings and
  // boxes follow, and it is done before LayoutForMode hides the Excitation and Emission buttons.
  if (code != 0 && EmissionOpt->isChecked()) selectScanMode(false);
  // HV recording applies to CD (3) and Linear Dichroism (5). In other modes the box is cleared as
  // well as disabled, because OK_Click and StoreScanSetup read its check mark whether it is
  // enabled or not.
  const bool hv = code == 3 || code == 5;
  CheckRecordHV->setEnabled(hv);
  CheckRecordHV->setChecked(hv && spectro::gScanSettings.RecordHV != 0);
  LayoutForMode(code);
  CheckBaseDone->setChecked(code == gBaseLineMode && gBaseLineDone != 0);
}

// Shows what the mode uses: mode 0 has the scan side, fixed wavelength and correction groups,
// modes 1 and 2 the reference diode and base line, mode 3 the CD gain. Speed and duration depend
// on the instrument instead: stepped scans take a duration, the others a speed.
void SetL250::LayoutForMode(std::int16_t mode) {
  const bool fluorescence = mode == 0;
  FrameScanParam->setTitle(fluorescence ? QStringLiteral("Parameters")
                                        : QStringLiteral("Scan Parameters"));
  for (QWidget* w :
       std::initializer_list<QWidget*>{FrameScanMode, FrameFixedWave, FrameCorrection}) {
    w->setVisible(fluorescence);
  }
  FrameCD->setVisible(mode == 3);
  const bool dividing = mode == 1 || mode == 2;
  Reference->setVisible(dividing);
  Reference->setEnabled(dividing && !instruments_.installation().zel200);
  FrameBaseLine->setVisible(dividing);
  ComboSpeed->setEnabled(!stepped());
  ComboAcqDuration->setEnabled(stepped());
  adjustSize();
}

// Copies the boxes into text, lets CheckScanRange judge and correct them, then writes the
// corrected text back before showing messages, so the user sees the new numbers behind the
// message. It changes the boxes even when called only as a check, but writes nothing to the
// settings.
bool SetL250::checkScanRange(bool warn, ScanRangeValues& values, ScanRangeBoxes& b) {
  b.LowerEnd = Text(TextLowerEnd);
  b.UpperEnd = Text(TextUpperEnd);
  b.FixedWave = Text(TextFixedWave);
  b.FixedWaveEnd = Text(TextFixedWaveEnd);
  b.FixedWaveStep = Text(TextFixedWaveStep);
  b.ScanRepeat = Text(TextScanRepeat);
  b.Multiple = Opt[1]->isChecked();
  const ScanRangeOutcome r =
      CheckScanRange(b, chosenMode(), instruments_.installation().zel250, warn);
  // The boxes as the rules corrected them.
  TextUpperEnd->setText(platform::FromCp1252(b.UpperEnd));
  TextFixedWave->setText(platform::FromCp1252(b.FixedWave));
  TextFixedWaveEnd->setText(platform::FromCp1252(b.FixedWaveEnd));
  TextFixedWaveStep->setText(platform::FromCp1252(b.FixedWaveStep));
  Opt[b.Multiple ? 1 : 0]->setChecked(true);
  if (r.Beep) QApplication::beep();
  for (const std::string& m : r.Messages) {
    // True when the message starts with "Wavelength must"; such messages get an empty title, the
    // others the window title.
    const bool range = m.rfind("Wavelength must", 0) == 0;
    platform::MsgBox(m, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     range ? std::string() : platform::ToCp1252(windowTitle()));
  }
  values = r.Values;
  return r.Ok;
}

bool SetL250::StoreScanRange(bool warn) {
  ScanRangeValues v;
  ScanRangeBoxes b;
  spectro::gScanSettings.ScannigMonochromator = EmissionOpt->isChecked() ? 1 : 0;
  // A refusal returns before the range, speed and duration are written.
  if (!checkScanRange(warn, v, b)) return false;
  spectra::StoreScanRange(spectro::gScanSettings, v, b,
                          static_cast<std::int16_t>(ComboSpeed->currentIndex()),
                          static_cast<std::int16_t>(ComboAcqDuration->currentIndex()));
  return true;
}

// Converts all three numbers before deciding, so narrow can hold a refusal from any of them. At
// most one message appears, and a number that does not fit single precision takes precedence over
// what ScanBoxesRefusal reports.
bool SetL250::typedRefused(TypedScanBoxes& typed) {
  core::TypedSingles narrow;
  const std::string calibration = Text(tAnisoCal);
  typed.anisotropy = narrow(ValOf(calibration), "Anisotropy calibration", calibration);
  const std::string lower = Text(TextLowerEnd), upper = Text(TextUpperEnd);
  typed.lower = narrow(ValOf(lower), "Begin (nm)", lower);
  typed.upper = narrow(ValOf(upper), "End (nm)", upper);
  ScanRangeBoxes b;
  b.LowerEnd = Text(TextLowerEnd);
  b.UpperEnd = Text(TextUpperEnd);
  // Outside mode 0 the fixed wavelength is 0, whatever its box holds.
  b.FixedWave = chosenMode() != 0 ? "0" : Text(TextFixedWave);
  b.FixedWaveStep = Text(TextFixedWaveStep);
  std::optional<std::string> refusal = ScanBoxesRefusal(b);
  if (narrow.refused()) refusal = narrow.refusal();
  if (!refusal) return false;
  platform::MsgBox(*refusal, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   platform::ToCp1252(windowTitle()));
  return true;
}

// Runs three checks from the narrowest to the widest, each showing its own message, and stops at
// the first that refuses. The last may rewrite the boxes, so calling this has a visible effect
// even when it returns false.
bool SetL250::refusesScanSetup(TypedScanBoxes& typed) {
  // The numbers kept in single precision first: one it cannot hold changes nothing.
  if (typedRefused(typed)) return true;
  ScanRangeBoxes b;
  b.LowerEnd = Text(TextLowerEnd);
  b.UpperEnd = Text(TextUpperEnd);
  b.ScanRepeat = Text(TextScanRepeat);
  if (const auto message = CheckScanBoxes(b)) {
    platform::MsgBox(*message, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     platform::ToCp1252(windowTitle()));
    return true;
  }
  // Needed only to call checkScanRange; the values are dropped because StoreScanRange works them
  // out again when it stores.
  ScanRangeValues v;
  return !checkScanRange(true, v, b);
}

// Writes the whole dialog into the settings and drives the detectors and shutter to match.
// SelectedMode must be set beforehand, as OK_Click and Record_Click do. The checks run again here,
// and a false return comes before the mode, slits and options are written.
bool SetL250::StoreScanSetup() {
  spectro::ScanSetup& setup = spectro::gScanSettings;
  TypedScanBoxes typed;
  if (refusesScanSetup(typed) || !StoreScanRange(true)) return false;
  for (std::int16_t i = 1; i <= 3; ++i) {
    if (ExMS[static_cast<std::size_t>(i)]->isChecked()) setup.ExcitationSlit = i;
  }
  setup.Mode = SelectedMode;
  // The reference choice has a different control per mode: the check box outside mode 0, the
  // correction buttons in mode 0. Outside mode 0 the emission slit group is hidden, so its stored
  // value is fixed at 3, the "20 nm" button.
  if (setup.Mode != 0) {
    setup.Reference = Reference->isChecked() ? core::kTrue : core::kFalse;
    setup.EmissionSlit = 3;
  } else {
    setup.Reference = OptRefCorrection->isChecked() ? core::kTrue : core::kFalse;
    for (std::int16_t i = 1; i <= 3; ++i) {
      if (EmMS[static_cast<std::size_t>(i)]->isChecked()) setup.EmissionSlit = i;
    }
  }
  setup.Trigger = cTrigger->isChecked() ? core::kTrue : core::kFalse;
  setup.AnisotropyCalibration = typed.anisotropy;
  if (setup.Mode == 3) {
    // Reverses the conversion in Form_Load: row 2, "100", is stored as index 3.
    daq::gCdCalibration.GainIndex = static_cast<std::int16_t>(Listgaincd->currentIndex() + 1);
  }
  // The Reference box is hidden in modes 3 to 5 but may still be checked from the stored setting
  // or an earlier mode, so the value taken from it above is overridden.
  if (setup.Mode >= 3 && setup.Mode <= 5) setup.Reference = 0;
  // A ZEL-200 keeps its reverse, step and shutter choices as well; the PM gain, HV record and
  // detector settings belong to the ZEL-450's DEK sets.
  const core::Installation installed = instruments_.installation();
  if (installed.scanningSpectrometer()) {
    setup.Reverse = Checkreverse->isChecked() ? core::kTrue : core::kFalse;
    spectro::gWavelengthStep = Checkstep->isChecked() ? 0.5f : 1.0f;
    spectro::gZel450ShutterMode = static_cast<std::int16_t>(Comboshutter->currentIndex());
  }
  if (installed.zel450) {
    spectro::SpectrometerServices& drivers = instruments_.spectrometers();
    drivers.pmGainX10() = Checkpmx10->isChecked() ? core::kTrue : core::kFalse;
    setup.RecordHV = CheckRecordHV->isChecked() ? core::kTrue : core::kFalse;
    std::int16_t no = 0;
    spectro::DriverRecord& found = drivers.findings();
    spectro::ApplyDetectorSettings(drivers.board(), found, graph::kSpectraWindow, -1, 0, 0, no,
                                   0, 0, 0);
  }
  if (installed.scanningSpectrometer()) {
    spectro::SpectrometerServices& drivers = instruments_.spectrometers();
    spectro::DriverRecord& found = drivers.findings();
    // Mode 1, "Open for scan", closes the shutter now so that it is shut between scans; mode 0,
    // "Always open", opens it at once. This uses the mode stored a few lines above, so it has to
    // follow that assignment.
    if (spectro::gZel450ShutterMode != 0) {
      spectro::CloseZel450Shutter(drivers.board(), found);
    } else {
      spectro::OpenZel450Shutter(drivers.board(), found, 0);
    }
  }
  return true;
}

// Asks before data is lost. Without a calling window there are no plots or blank to name, and an
// empty question counts as a yes without showing a box. The base line flag is taken as given, so
// the caller must already know that one exists.
bool SetL250::mayClear(bool plots, bool blank, bool baseLine) {
  // The question names only what there is to lose: plots and a blank the window holds.
  const bool hasPlots = caller_ && caller_->state().Plots.PlotCount > 0;
  const bool hasBlank = caller_ && caller_->Data.BlankCount > 0;
  const std::string question = ClearQuestionText(plots && hasPlots, blank && hasBlank, baseLine);
  return question.empty() ||
         platform::MsgBox(question, platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation,
                          platform::ToCp1252(windowTitle())) == platform::MsgResult::Yes;
}

// Compares the boxes with the stored settings to find what the change invalidates, so all the
// comparisons must come before StoreScanSetup overwrites those settings.
void SetL250::OK_Click() {
  spectro::ScanSetup& setup = spectro::gScanSettings;
  const std::size_t s = ScannedIndex();
  SelectedMode = chosenMode();
  // The boxes' refusals come before the question: a Yes leads to the set-up stored. The range is
  // as the checks corrected it (a range widened to 10 nm, a step increased).
  TypedScanBoxes typed;
  if (refusesScanSetup(typed)) return;
  // Exact comparison works because 0.5 and 1.0 have exact float values and StoreScanSetup writes
  // no others. A stored 0.5 with the box unchecked counts as a change, as does a stored 1.0 with
  // it checked.
  const bool stepChange = (spectro::gWavelengthStep == 0.5f && !Checkstep->isChecked()) ||
                          (spectro::gWavelengthStep == 1.0f && Checkstep->isChecked());
  const bool refNow = OptRefCorrection->isChecked();
  // Plots go when the mode, the mode 0 correction or the scanned side differs, or when HV
  // recording is newly switched on. The side is compared with its value at opening, since the live
  // setting has already followed the buttons.
  bool plots = setup.Mode != SelectedMode ||
               (setup.Mode == 0 && (setup.Reference != 0) != refNow) ||
               scanMonoAtOpen_ != setup.ScannigMonochromator ||
               (CheckRecordHV->isChecked() && setup.RecordHV == 0);
  const float lower = typed.lower;
  const float upper = typed.upper;
  // Whatever clears the plots clears the blank too; a changed range or wavelength step clears the
  // blank alone.
  bool blank = lower != setup.LowerEnd[s] || upper != setup.UpperEnd[s] || plots || stepChange;
  bool baseLine = false;
  // Judged separately, against the bounds and mode the base line was recorded with rather than the
  // stored settings, and only when one exists and a window can supply its bounds.
  if (gBaseLineDone != 0 && caller_) {
    double blxmin = 0, blxmax = 0;
    caller_->getboundsbaseline(blxmin, blxmax);
    baseLine = ValOf(Text(TextLowerEnd)) != blxmin || ValOf(Text(TextUpperEnd)) != blxmax ||
               SelectedMode != gBaseLineMode || stepChange;
  }
  gSpectraClearPlots = plots ? core::kTrue : core::kFalse;
  gSpectraClearBlank = blank ? core::kTrue : core::kFalse;
  gSpectraClearBaseLine = baseLine ? core::kTrue : core::kFalse;
  // A No sets the three flags to 0 and leaves the dialog open, before StoreScanSetup is reached.
  if (!mayClear(plots, blank, baseLine)) {
    gSpectraClearPlots = gSpectraClearBlank = gSpectraClearBaseLine = 0;
    return;
  }
  // Left out when the blank is being cleared anyway, as the advice to update it would be
  // pointless. It must come before StoreScanSetup, which receives the new duration.
  if (setup.AcquisitionDuration[s] != ComboAcqDuration->currentIndex() && !blank) {
    platform::MsgBox(kDurationChangedText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     platform::ToCp1252(windowTitle()));
  }
  if (StoreScanSetup()) {
    // accept() only hides the dialog and ends its exec loop; the object lives on in
    // ShowScanSetupDialog, so the members used below remain valid.
    accept();
    if (caller_) caller_->InitAcq();
    const core::Installation installed = instruments_.installation();
    if (installed.zel250) {
      daq::ApplyAdaptorSettings(instruments_.detectorAdaptor(), graph::kSpectraWindow, 1, 1);
    } else if (installed.scanningSpectrometer()) {
      std::int16_t no = 0;
      spectro::SpectrometerServices& drivers = instruments_.spectrometers();
      spectro::DriverRecord& found = drivers.findings();
      spectro::ApplyDetectorSettings(drivers.board(), found, graph::kSpectraWindow, -1, 0, 0, no,
                                     0, 0, 0);
    }
  }
  if (daq::gVoltmeterActive != 0)
    daq::active_VM(instruments_.installation(), graph::kSpectraWindow);
}

// Stores the set-up like OK, but leaves the follow-up to the window: it only sets RecordAsked and
// closes. The base line is left out of the question, while its clear flag is set along with the
// other two.
void SetL250::Record_Click() {
  SelectedMode = chosenMode();
  // The recording discards the plots and the blank the window holds: asked first, once the boxes
  // passed their checks.
  TypedScanBoxes typed;
  if (refusesScanSetup(typed) || !mayClear(true, true, false)) return;
  gSpectraClearPlots = gSpectraClearBlank = gSpectraClearBaseLine = core::kTrue;
  if (!StoreScanSetup()) return;
  // Set only after the set-up has been stored, so a refusal or a No never starts a recording.
  RecordAsked = true;
  accept();
}

void ShowScanSetupDialog(GraphSP& caller) {
  // The flag is copied out and the inner block ends the dialog's life before recording starts.
  // Otherwise this dialog would still exist when the recording opens the next one.
  bool record = false;
  {
    SetL250 dialog(caller.instruments(), &caller, &caller);
    dialog.exec();
    record = dialog.RecordAsked;
  }
  // The recording shows the dialog again when it has finished.
  if (record) caller.recordBaseLine();
}

}  // namespace spectra
