/*
 * Builds the diode array's set-up, control and configuration dialogs and installs the service
 * object that opens the last two. Each dialog fills its controls from the global state gDad when
 * it is built; set-up and configuration write back only once their OK checks have passed, then
 * save and close. In the set-up dialog typed counts go into working members, and UpdateSetupTimes
 * redraws boxes and times from them, with updating_ keeping those redraws from being handled as
 * typing. The control dialog can initialise the device again and, on OK, reports the connection
 * through PanelEvents, the process-wide object that other windows connect to.
 */
#include "diodearray/ui/diode_array_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/widget_names.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/diode_array_setup.h"
#include "diodearray/diodearray_state.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/name_box.h"

namespace diodearray {
namespace {

// std::string texts in these dialogs are Windows-1252 bytes while Qt's widgets hold UTF-16: q
// converts towards a widget, text() below converts back.
QString q(const std::string& text) {
  return platform::FromCp1252(text);
}

std::string text(const QLineEdit* box) {
  return platform::ToCp1252(box->text());
}

using core::Named;

// The box has no parent yet; adding it to a layout of the dialog gives it one, which then owns it.
// Qt applies the maximum length to text set by code as well as to typing.
QLineEdit* lineEdit(const QString& name, int maxLength) {
  auto* box = Named(new QLineEdit, name);
  box->setMaxLength(maxLength);
  return box;
}

void message(const std::string& text) {
  platform::MsgBox(text, platform::MsgButtons::Ok);
}

// The count boxes show the value's plain text.
QString countText(double value) {
  return q(core::ShownNumber(value));
}

}  // namespace

// ===== SetupDAD
// ====================================================================================

SetupDAD::SetupDAD(OrvexDriver& driver, QWidget* parent, graph::GraphWindow* caller)
    : QDialog(parent), driver_(driver), caller_(caller) {
  setObjectName("SetupDAD");
  setWindowTitle(" Diode Array Setup");
  auto* top = new QVBoxLayout(this);

  Framescan = Named(new QGroupBox("Scan parameters"), "Framescan");
  auto* scan = new QGridLayout(Framescan);
  combomode = Named(new QComboBox, "combomode");
  Textwavefrom = lineEdit("Textwavefrom", 10);
  Textwaveto = lineEdit("Textwaveto", 10);
  Lrangewave = Named(new QLabel, "Lrangewave");
  Textinttime = lineEdit("Textinttime", 6);
  Lrangeint = Named(new QLabel, "Lrangeint");
  Comboshutter = Named(new QComboBox, "Comboshutter");
  ctrigger = Named(new QCheckBox("Trigger"), "ctrigger");
  scan->addWidget(combomode, 0, 0, 1, 2);
  scan->addWidget(new QLabel("Wavelength from "), 1, 0);
  scan->addWidget(Textwavefrom, 1, 1);
  scan->addWidget(new QLabel("to"), 1, 2);
  scan->addWidget(Textwaveto, 1, 3);
  scan->addWidget(new QLabel("nm"), 1, 4);
  scan->addWidget(Lrangewave, 2, 1, 1, 4);
  scan->addWidget(new QLabel("Integration time"), 3, 0);
  scan->addWidget(Textinttime, 3, 1);
  scan->addWidget(new QLabel("ms"), 3, 2);
  scan->addWidget(Lrangeint, 4, 1, 1, 4);
  scan->addWidget(new QLabel("Shutter Mode"), 5, 0);
  scan->addWidget(Comboshutter, 5, 1);
  scan->addWidget(ctrigger, 5, 3);
  top->addWidget(Framescan);

  Frame1 = Named(new QGroupBox("Time base"), "Frame1");
  auto* rows = new QGridLayout(Frame1);
  const char* headers[] = {"",
                           "Number of measurement",
                           "Averages / Measurement",
                           "Measurement time (ms)",
                           "Start (ms)",
                           "Stop (ms)"};
  for (int c = 0; c < 6; ++c) rows->addWidget(new QLabel(headers[c]), 0, c);
  // The arrays hold four entries and leave index 0 null, so an index is the number of the time
  // base. It is also the row in the grid, whose row 0 holds the headers, and the suffix of names
  // such as Textmeas_1.
  for (int i = 1; i <= 3; ++i) {
    const QString n = QString::number(i);
    Optionbt[i] = Named(new QRadioButton(n), "Optionbt_" + n);
    Textmeas[i] = lineEdit("Textmeas_" + n, 5);
    Textav[i] = lineEdit("Textav_" + n, 4);
    // Counts of measurements and of accumulations take digits only: a decimal mark or a blank is
    // refused with a beep, not rounded or passed over.
    for (QLineEdit* count : {Textmeas[i], Textav[i]}) platform::InstallKeyFilter(count, "");
    labeltime[i] = Named(new QLabel, "labeltime_" + n);
    Labelstart[i] = Named(new QLabel, "Labelstart_" + n);
    Labelstop[i] = Named(new QLabel, "Labelstop_" + n);
    QWidget* row[] = {Optionbt[i],  Textmeas[i],   Textav[i],
                      labeltime[i], Labelstart[i], Labelstop[i]};
    for (int c = 0; c < 6; ++c) rows->addWidget(row[c], i, c);
  }
  Text_delay = lineEdit("Text_delay", 3);
  rows->addWidget(new QLabel("Delay between measurements"), 4, 0, 1, 2);
  rows->addWidget(Text_delay, 4, 2);
  rows->addWidget(new QLabel("(s)"), 4, 3);
  rows->addWidget(new QLabel("(single basetime only )"), 5, 0, 1, 2);
  top->addWidget(Frame1);
  Labeltot = Named(new QLabel, "Labeltot");
  top->addWidget(Labeltot);

  auto* buttons = new QHBoxLayout;
  bOK = Named(new QPushButton("&OK"), "bOK");
  bCancel = Named(new QPushButton("&Cancel"), "bCancel");
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  top->addLayout(buttons);

  // Runs before the signals below are connected, so filling the boxes does not set off their
  // handlers.
  load();

  for (int i = 1; i <= 3; ++i) {
    connect(Optionbt[i], &QRadioButton::clicked, this, [this] { timeBaseClicked(); });
    connect(Textmeas[i], &QLineEdit::textChanged, this, [this, i] {
      if (updating_) return;
      // The times shown follow what single precision holds; OK says what it cannot.
      core::TypedSingles narrow;
      const std::string typed = text(Textmeas[i]);
      const float n = narrow(ReadTypedNumber(typed), "", typed);
      // A number that single precision refuses leaves the last accepted count in place, and the
      // times go on showing that one.
      if (!narrow.refused()) DialogMeasure[i] = n;
      UpdateSetupTimes();
    });
    connect(Textav[i], &QLineEdit::textChanged, this, [this, i] {
      if (updating_) return;
      const double v = ReadTypedNumber(text(Textav[i]));
      // Where RoundToInt16 gives no value, the count takes an end of the 16-bit range by sign:
      // 32767 for a positive number, else -32768. The member thus has a defined value whatever was
      // entered.
      DialogAverage[i] = RoundToInt16(v).value_or(v > 0 ? 32767 : -32768);
      UpdateSetupTimes();
    });
  }
  connect(Text_delay, &QLineEdit::textChanged, this, [this] {
    if (updating_) return;
    core::TypedSingles narrow;
    const std::string typed = text(Text_delay);
    const float delay = narrow(ReadTypedNumber(typed), "", typed);
    if (!narrow.refused()) DialogDelay = delay;
    UpdateSetupTimes();
  });
  // The integration time is judged when the focus leaves its box, not at each key: a half-typed
  // number would bring up the bounds message. The times shown follow a new value only from then
  // on.
  Textinttime->installEventFilter(this);
  connect(bOK, &QPushButton::clicked, this, &SetupDAD::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  core::SetWindowTopmost(true, this);
}

// Fills the working members and the controls from gDad and ends in UpdateSetupTimes, so that the
// computed labels agree with them. With an empty wavelength table the range label and both
// wavelength boxes stay blank, as there is no first or last pixel to ask for.
void SetupDAD::load() {
  const DiodeArrayState& s = gDad;
  DialogMeasure = s.Measure;
  DialogAverage = s.Average;
  nbBasetime_ = s.NbBasetime;
  integrationMs_ = s.SpecPara.IntegrationMs;
  updating_ = true;
  // The size becomes signed before 1 is taken off, so an empty table gives -1 and not a huge
  // unsigned number.
  const auto lastPixel = static_cast<std::int32_t>(s.PixelWavelengths.size()) - 1;
  if (!s.PixelWavelengths.empty()) {
    Lrangewave->setText(q("[ " + core::ShownNumber(PixelWavelength(0)) + " - " +
                          core::ShownNumber(PixelWavelength(lastPixel)) + " nm ]"));
  }
  // The device's minimum is kept in microseconds and shown in milliseconds: 4000 gives 4.0.
  Lrangeint->setText(
      q("[ " + core::ShownNumber(s.HardwareInfo.MinIntegrationUs / 1000.0, "0.0") + " - 32 ms ]"));
  Textinttime->setText(q(core::ShownNumber(integrationMs_)));
  if (!s.PixelWavelengths.empty()) {
    const SetupWindowTexts window = WindowTextsOf(s);
    Textwavefrom->setText(q(window.from));
    Textwaveto->setText(q(window.to));
  }
  // A stored number of time bases outside 1 to 3 selects the first button, and the next line sets
  // the member to 1 too, so that button and member agree before the times are computed.
  Optionbt[nbBasetime_ == 3 ? 3 : nbBasetime_ == 2 ? 2 : 1]->setChecked(true);
  if (nbBasetime_ < 1 || nbBasetime_ > 3) nbBasetime_ = 1;
  combomode->addItems({"ADC Counts", "Transmittance", "Absorbance"});
  combomode->setCurrentIndex(s.Mode);
  Comboshutter->addItems({"Always open", "Open for scan"});
  Comboshutter->setCurrentIndex(s.ShutterMode);
  ctrigger->setChecked(s.TriggerPara.TriggerMode == 1);
  // Delaytime counts tenths of a second: 25 is shown as 2.5.
  Text_delay->setText(q(core::ShownNumber(s.Delaytime / 10.0, "0.0")));
  // The delay as the box shows it, which the dialog just wrote.
  DialogDelay = static_cast<float>(ReadTypedNumber(text(Text_delay)));
  updating_ = false;
  UpdateSetupTimes();
}

// Redraws count boxes, time labels and total from the working copy. updating_ is set because
// setText and clear emit textChanged at once; the handlers would otherwise read the texts back
// into the copy and call this method from within itself. It must be cleared again on each way out,
// or later typing would be ignored.
void SetupDAD::UpdateSetupTimes() {
  updating_ = true;
  QWidget* editing = focusWidget();
  // The box being typed in is left alone: setting its text would move the cursor to the end and
  // replace a half-typed entry by the plain form of its value.
  auto show = [&](QLineEdit* box, const QString& t) {
    if (box != editing && box->text() != t) box->setText(t);
  };
  show(Textmeas[1], countText(DialogMeasure[1]));
  show(Textav[1], countText(DialogAverage[1]));
  // The integration time comes from the box and not from integrationMs_, so a redraw set off by
  // another control uses the text that stands there.
  const SetupTimes times = ComputeSetupTimes(ReadTypedNumber(text(Textinttime)), DialogMeasure,
                                             DialogAverage, DialogDelay, nbBasetime_);
  for (int k = 1; k <= 3; ++k) {
    const bool used = k <= nbBasetime_;
    // Going from three time bases to two zeroes the third count and empties its boxes, so choosing
    // three again starts that row from zero. Row 1 never gets here, as nbBasetime_ is kept at 1 or
    // more.
    if (!used) {
      // Emptying a box that held a value runs its change handling: the value becomes 0.
      if (!Textmeas[k]->text().isEmpty()) DialogMeasure[k] = 0;
      if (!Textav[k]->text().isEmpty()) DialogAverage[k] = 0;
      Textmeas[k]->clear();
      Textav[k]->clear();
    } else if (k > 1) {
      show(Textmeas[k], countText(DialogMeasure[k]));
      show(Textav[k], countText(DialogAverage[k]));
    }
    Textmeas[k]->setEnabled(used);
    Textav[k]->setEnabled(used);
    Labelstart[k]->setText(q(times.start[k]));
    Labelstop[k]->setText(q(times.stop[k]));
    labeltime[k]->setText(q(times.time[k]));
  }
  Text_delay->setEnabled(nbBasetime_ == 1);
  Labeltot->setText(q(times.total));
  updating_ = false;
}

// The three buttons share the group box as parent, so Qt keeps just one checked and the third
// needs no test of its own.
void SetupDAD::timeBaseClicked() {
  nbBasetime_ = Optionbt[1]->isChecked() ? 1 : Optionbt[2]->isChecked() ? 2 : 3;
  UpdateSetupTimes();
}

// The filter only looks on: the event still goes to the base class, so the box loses the focus in
// the usual way even when the check brings up a message.
bool SetupDAD::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Textinttime && event->type() == QEvent::FocusOut) integrationLostFocus();
  return QDialog::eventFilter(watched, event);
}

// Accepts the device's minimum up to 32 ms, both ends included: with a minimum of 4 ms, 4 and 32
// pass and 3.9 is refused. A refused time stays in the box while integrationMs_ and the labels
// keep their values; an OK has the text judged again by CheckSetup.
void SetupDAD::integrationLostFocus() {
  const double minMs = gDad.HardwareInfo.MinIntegrationUs / 1000.0;
  const double t = ReadTypedNumber(text(Textinttime));
  if (minMs > t || t > 32) {
    message(IntegrationBoundsMessage(minMs));
    return;
  }
  integrationMs_ = static_cast<float>(t);
  UpdateSetupTimes();
}

// Hands the texts of the boxes, not the working copy, to CheckSetup, so OK judges what the user
// sees. gDad is untouched until the check comes back without a message; then all its values are
// stored before the shutter, the calling window and the saving of the settings make use of them.
void SetupDAD::bOK_Click() {
  SetupForm form;
  form.from = text(Textwavefrom);
  form.to = text(Textwaveto);
  form.integration = text(Textinttime);
  form.delay = text(Text_delay);
  for (int k = 1; k <= 3; ++k) {
    form.measure[k] = text(Textmeas[k]);
    form.average[k] = text(Textav[k]);
  }
  form.timeBases = nbBasetime_;
  form.mode = static_cast<std::int16_t>(combomode->currentIndex());
  form.shutterMode = static_cast<std::int16_t>(Comboshutter->currentIndex());
  form.trigger = ctrigger->isChecked();
  const SetupCheck check = CheckSetup(form, gDad);
  if (!check.message.empty()) {
    message(check.message);
    return;
  }
  const SetupValues& v = check.values;
  DiodeArrayState& s = gDad;
  s.SpecPara.FirstPixel = v.firstPixel;
  s.SpecPara.PixelCount = v.pixelCount;
  s.SpecPara.IntegrationMs = v.integrationMs;
  s.NbBasetime = v.timeBases;
  s.Measure = v.measure;
  s.Average = v.average;
  s.Mode = v.mode;
  s.ShutterMode = v.shutterMode;
  s.TriggerPara.TriggerMode = v.triggerMode;
  s.Delaytime = v.delayTenths;
  // The planned duration is computed from the checked values, with the delay turned from tenths
  // back into seconds: 25 becomes 2.5.
  s.PlannedSeconds = ComputeSetupTimes(v.integrationMs, v.measure, v.average,
                                       static_cast<float>(v.delayTenths) / 10.0f, v.timeBases)
                         .plannedSeconds;
  // ShutterMode is the index in Comboshutter: "Always open" (0) sends 1, "Open for scan" (1) sends
  // 0.
  SetDiodeArrayShutter(driver_, s.ShutterMode == 1 ? 0 : 1, 0);
  // InitAcq has to come after gDad is complete. A null caller, or one that is no
  // AcquisitionWindow, makes the cast give null and is passed over.
  if (auto* window = dynamic_cast<graph::AcquisitionWindow*>(caller_)) window->InitAcq();
  SaveDiodeArraySettings();
  accept();
}

void ShowSetupDAD(OrvexDriver& driver, QWidget* parent, graph::GraphWindow* caller) {
  SetupDAD dialog(driver, parent, caller);
  dialog.exec();
}

// ===== ctrlDAD
// =====================================================================================

ctrlDAD::ctrlDAD(OrvexDriver& driver, QWidget* parent, platform::AcquisitionRight* right)
    : QDialog(parent), driver_(driver), right_(right) {
  setObjectName("ctrlDAD");
  setWindowTitle(" Diode Array Control");
  auto* top = new QVBoxLayout(this);
  Frame1 = Named(new QGroupBox("Device info"), "Frame1");
  auto* info = new QVBoxLayout(Frame1);
  for (int i = 1; i <= 6; ++i) {
    Label[i] = Named(new QLabel, "Label_" + QString::number(i));
    info->addWidget(Label[i]);
  }
  top->addWidget(Frame1);
  Frame2 = Named(new QGroupBox("Device status"), "Frame2");
  auto* status = new QHBoxLayout(Frame2);
  Labelstatus = Named(new QLabel, "Labelstatus");
  Command1 = Named(new QPushButton("Reset device"), "Command1");
  status->addWidget(Labelstatus);
  status->addWidget(Command1);
  top->addWidget(Frame2);
  exit = Named(new QPushButton("OK"), "exit");
  top->addWidget(exit);
  connect(Command1, &QPushButton::clicked, this, &ctrlDAD::Command1_Click);
  // The dialog is accepted before the signal goes out, so listeners run with it already hidden.
  // Leaving it by Esc or the close box sends nothing.
  connect(exit, &QPushButton::clicked, this, [this] {
    accept();
    emit PanelEvents().connectionConfirmed(gOrvexConnected == -1);
  });
  load();
}

// Also run after a reset, so that the device lines and the status follow the new start. Lines
// count from 0 and labels from 1: Label[1] shows lines[0].
void ctrlDAD::load() {
  const auto lines = DeviceInfoLines(gDad);
  for (int i = 1; i <= 6; ++i) Label[i]->setText(q(lines[static_cast<std::size_t>(i - 1)]));
  ShowDiodeArrayConnection();
  core::SetWindowTopmost(true, this);
}

// Connected is the value -1 exactly; any other value shows as not connected.
void ctrlDAD::ShowDiodeArrayConnection() {
  Labelstatus->setText(gOrvexConnected == -1 ? "Diode array connected"
                                             : "Diode array not connected");
}

// Initialises the device again while holding the right to acquire, and does nothing when that
// right is not granted. outsideRuns is declared outside the inner block so that the hold lasts to
// the end of the method, over InitDiodeArray and load. A dialog built without a right resets
// without asking.
void ctrlDAD::Command1_Click() {
  platform::AcquisitionHold outsideRuns;
  if (right_) {
    outsideRuns = platform::TakeOutsideRuns(*right_, "resetting the diode array",
                                            platform::ToCp1252(windowTitle()));
    if (!outsideRuns) return;
  }
  InitDiodeArray(driver_);
  load();
}

// ===== ConfigDAD
// ===================================================================================

ConfigDAD::ConfigDAD(QWidget* parent) : QDialog(parent) {
  setObjectName("ConfigDAD");
  setWindowTitle(" ORVEX configuration");
  // No close box: OK is the only way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* top = new QVBoxLayout(this);
  Framedevi = Named(new QGroupBox("Device selection"), "Framedevi");
  Combo1 = Named(new QComboBox, "Combo1");
  (new QVBoxLayout(Framedevi))->addWidget(Combo1);
  top->addWidget(Framedevi);
  Frame1 = Named(new QGroupBox("Board selection"), "Frame1");
  Combopxb = Named(new QComboBox, "Combopxb");
  (new QVBoxLayout(Frame1))->addWidget(Combopxb);
  top->addWidget(Frame1);
  Label1 =
      Named(new QLabel("The type of device is written on the front panel of the spectrometer box."),
            "Label1");
  top->addWidget(Label1);
  Framefirm = Named(new QGroupBox("ORVEX Firmware (custom mode only)"), "Framefirm");
  auto* files = new QGridLayout(Framefirm);
  filen1 = Named(new QLineEdit, "filen1");
  filen3 = Named(new QLineEdit, "filen3");
  filen2 = Named(new QLineEdit, "filen2");
  files->addWidget(new QLabel("File 1"), 0, 0);
  files->addWidget(filen1, 0, 1);
  files->addWidget(new QLabel("File 2"), 1, 0);
  files->addWidget(filen3, 1, 1);
  files->addWidget(new QLabel("Pxb"), 2, 0);
  files->addWidget(filen2, 2, 1);
  top->addWidget(Framefirm);
  OK = Named(new QPushButton("&OK"), "OK");
  top->addWidget(OK);

  // Load: a selection made here runs its click handling as a user's choice does.
  for (const auto& t : kDeviceTypes) Combo1->addItem(t.text, t.code);
  // The last type is selected first, so a stored type that is not in the list still leaves a valid
  // choice. Combopxb has no entries yet, which combo1Click allows for.
  Combo1->setCurrentIndex(static_cast<int>(kDeviceTypes.size()) - 1);
  combo1Click();
  const int match = Combo1->findData(gDad.Type);
  if (match >= 0) {
    Combo1->setCurrentIndex(match);
    combo1Click();
  }
  // The stored names go in after combo1Click, which writes names of its own for a type that is not
  // custom and would overwrite them in the opposite order.
  platform::ShowFileName(*filen1, gDad.File1);
  platform::ShowFileName(*filen2, gDad.File2);
  platform::ShowFileName(*filen3, gDad.File3);
  for (const auto& b : kBoards) Combopxb->addItem(b.text, b.code);
  Combopxb->setCurrentIndex(gDad.Board == 2 ? 1 : 0);
  combopxbClick();

  // activated is sent for a user's choice and not for setCurrentIndex, which is why the selections
  // above call the handlers directly.
  connect(Combo1, &QComboBox::activated, this, [this] { combo1Click(); });
  connect(Combopxb, &QComboBox::activated, this, [this] { combopxbClick(); });
  connect(OK, &QPushButton::clicked, this, &ConfigDAD::OK_Click);
}

// Code 5 is the custom type: it opens the file boxes and leaves their texts for the user to edit.
// Any other type closes the boxes and fills them with fixed names: the reset program, the board's
// file and the type's own file.
void ConfigDAD::combo1Click() {
  const auto code = static_cast<std::int16_t>(Combo1->currentData().toInt());
  const bool custom = code == 5;
  Framefirm->setEnabled(custom);
  filen1->setEnabled(custom);
  filen2->setEnabled(custom);
  filen3->setEnabled(custom);
  if (custom) return;
  filen1->setText(kResetProgram);
  // While the dialog is being built the board list may still be empty; its index is then -1 and
  // there is no board to take a file name from.
  if (Combopxb->currentIndex() >= 0) combopxbClick();
  for (const auto& t : kDeviceTypes)
    if (t.code == code) filen3->setText(t.file);
}

void ConfigDAD::combopxbClick() {
  const int code = Combopxb->currentData().toInt();
  for (const auto& b : kBoards)
    if (b.code == code) filen2->setText(b.file);
}

// Trims and checks all three names before the first write to gDad, so a refused name leaves the
// whole configuration as it was and the dialog open.
void ConfigDAD::OK_Click() {
  // Boot files are files of the working folder: their names are the disk's bytes.
  const auto nameIn = [](const QLineEdit* box) {
    std::string bytes = platform::FileNameIn(*box);
    const auto first = bytes.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    // Keeps the first to the last character that is no blank or tab: in " boot.hex " these are
    // positions 1 and 8, so 8 - 1 + 1 = 8 characters stay.
    return bytes.substr(first, bytes.find_last_not_of(" \t") - first + 1);
  };
  const std::string names[3] = {nameIn(filen1), nameIn(filen2), nameIn(filen3)};
  for (const auto& name : names) {
    if (!IsValidBootFileName(name)) {
      message(BootFileNameRefusal(name));
      return;
    }
  }
  gDad.Type = static_cast<std::int16_t>(Combo1->currentData().toInt());
  gDad.File1 = names[0];
  gDad.File2 = names[1];
  gDad.File3 = names[2];
  gDad.Board = static_cast<std::int16_t>(Combopxb->currentData().toInt());
  SaveDiodeArrayConfig();
  accept();
}

// Qt brings both Esc and a close request to reject, so doing nothing here keeps the dialog open;
// accept in OK_Click does not pass through it.
void ConfigDAD::reject() {}

// ===== Services
// ====================================================================================

namespace {

// Gives the driver-based services their two dialogs. ctrlDAD is handed the right to acquire, so
// its reset cannot break into a run. Both dialogs live on the stack and are gone when exec
// returns.
class DialogServices : public DriverDiodeArrayServices {
 public:
  using DriverDiodeArrayServices::DriverDiodeArrayServices;
  void ShowCtrlDAD() override {
    ctrlDAD dialog(driver(), nullptr, &acquisitionRight());
    dialog.exec();
  }
  void ShowConfigDAD() override {
    ConfigDAD dialog;
    dialog.exec();
  }
};

}  // namespace

// The static object is built at the first call only, and later calls pass over its constructor
// argument; setInstruments therefore hands it the current instruments each time.
void InstallDiodeArrayDialogs(DiodeArrayInstruments& instruments) {
  static DialogServices services(instruments);
  services.setInstruments(instruments);
  SetDiodeArray(&services);
}

DiodeArrayPanelEvents& PanelEvents() {
  static DiodeArrayPanelEvents events;
  return events;
}

}  // namespace diodearray

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_diodearray_ui = [] {
  // Registered during static initialisation; the inner lambda runs later, at a reset. disconnect
  // without arguments drops every connection to the object's signals, so a window of an earlier
  // test no longer reacts.
  platform::RegisterResettable("diodearray::PanelEvents", platform::kResetModes,
                               [] { diodearray::PanelEvents().disconnect(); });
  return true;
}();
