/*
 * Builds the panel that sets both monochromators and the reference diode gain, and opens the
 * calibration of either one. Index 0 is excitation and index 1 emission in the widget arrays. The
 * step buttons edit the text alone; apply() sends wavelengths and slits through ApplyZel250Panel,
 * then shows what came back and, unless the instrument was busy, stores the gain and refreshes the
 * adaptor. A calibration clicked during that move is put off through hold_, which done() empties
 * when the panel closes.
 */
#include "spectro/ui/zel250_control_panel.h"
#include "platform/ui/screen_fit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "core/wait_cursor.h"
#include "platform/beep.h"
#include "platform/ui/key_filter.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/ui/calibration.h"
#include "spectro/zel250_panel.h"

namespace spectro {
namespace {

// Gain list texts and, for each position, the adaptor's gain code.
constexpr const char* kGains[] = {"1", "2", "5", "10", "20", "50", "100", "200"};
constexpr int kGainCodes[] = {0, 7, 6, 5, 4, 3, 2, 1};
// The position in this list is the slit state itself, from 0 for closed to 3 for 20 nm, in the
// radio buttons, the settings and the applied values alike.
constexpr const char* kSlits[] = {"Closed", "5 nm", "10 nm", "20 nm"};

// A typed wavelength in whole nanometres; one beyond any wavelength is held at the bound of the
// 32-bit range, which the range check refuses.
double TypedNm(const std::string& text) {
  return std::clamp(core::TextToNumber(text), -2147483648.0, 2147483647.0);
}
// Rounds to the nearest whole number, halves away from zero, so 500.5 becomes 501. The bounds in
// TypedNm() are applied before rounding, which keeps both the rounding and the cast within 32
// bits.
std::int32_t WholeNm(const std::string& text) {
  return static_cast<std::int32_t>(std::lround(TypedNm(text)));
}

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Without this, Enter would click one of the buttons, because Qt makes push buttons in a dialog
  // auto-default.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

CtrlZEL250::CtrlZEL250(AdaptorLink& adaptor, SpectrometerServices& drivers,
                       const core::Installation& installed, QWidget* parent)
    : QDialog(parent), adaptor_(adaptor), drivers_(drivers), installed_(installed) {
  setObjectName("CtrlZEL250");
  setWindowTitle(" ZEL-250 Control");
  setWindowFlags(windowFlags() & ~Qt::WindowMinMaxButtonsHint & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* monos = new QHBoxLayout;
  layout->addLayout(monos);
  const char* headings[] = {"EXCITATION", "EMISSION"};
  for (int i = 0; i < 2; ++i) {
    const QString n = QString::number(i);
    auto* frame = new QFrame(this);
    frame->setObjectName("FrameMono_" + n);
    frame->setFrameShape(QFrame::Box);
    auto* col = new QVBoxLayout(frame);
    auto* heading = new QLabel(headings[i], frame);
    heading->setObjectName("Label1_" + n);
    heading->setAlignment(Qt::AlignCenter);
    heading->setAutoFillBackground(true);
    heading->setStyleSheet("background-color: #ffffc0;");
    col->addWidget(heading);

    auto* wave = new QGroupBox("Wavelength (nm)", frame);
    auto* row = new QHBoxLayout(wave);
    auto* downp = makeButton("<<", "wavedownp_" + n, wave);
    auto* downm = makeButton("<", "wavedownm_" + n, wave);
    TextWave[i] = new QLineEdit(wave);
    TextWave[i]->setObjectName("TextWave_" + n);
    TextWave[i]->setMaxLength(6);
    // Whole on a small screen too, where the panel is squeezed to fit.
    platform::WideEnoughFor(*TextWave[i], 6);
    TextWave[i]->installEventFilter(this);
    platform::InstallWholeNumberGuard(TextWave[i]);
    auto* upm = makeButton(">", "waveupm_" + n, wave);
    auto* upp = makeButton(">>", "waveupp_" + n, wave);
    for (QWidget* w : {static_cast<QWidget*>(downp), static_cast<QWidget*>(downm),
                       static_cast<QWidget*>(TextWave[i]), static_cast<QWidget*>(upm),
                       static_cast<QWidget*>(upp)})
      row->addWidget(w);
    // The index is captured by value, so each button keeps the monochromator it was built for
    // after the loop has moved on.
    connect(downp, &QPushButton::clicked, this, [this, i] { step(i, -10); });
    connect(downm, &QPushButton::clicked, this, [this, i] { step(i, -1); });
    connect(upm, &QPushButton::clicked, this, [this, i] { step(i, 1); });
    connect(upp, &QPushButton::clicked, this, [this, i] { step(i, 10); });
    col->addWidget(wave);

    auto* band = new QGroupBox("Bandwidth", frame);
    band->setObjectName("ExcitationSlitsFrameForScan_" + n);
    auto* bandRow = new QHBoxLayout(band);
    for (int k = 0; k < 4; ++k) {
      // Radio buttons with the same parent exclude one another, so giving each monochromator its
      // own group box keeps the two slit choices independent.
      slits[i][k] = new QRadioButton(kSlits[k], band);
      slits[i][k]->setObjectName(QString(i == 0 ? "ExMS_" : "EMS_") + QString::number(k));
      bandRow->addWidget(slits[i][k]);
    }
    col->addWidget(band);

    auto* calibration = makeButton("Calibration", "CalibrationButton_" + n, frame);
    // Clicked while Apply waits for the instrument to reach a wavelength, the calibration opens
    // once it has answered: a wavelength it refused is put back only then.
    connect(calibration, &QPushButton::clicked, this, [this, i] {
      ShowCalibrationWhenStill(this, hold_, static_cast<std::int16_t>(i), drivers_, installed_);
    });
    col->addWidget(calibration);
    monos->addWidget(frame);
  }

  auto* diode = new QGroupBox("Reference diode", this);
  auto* diodeRow = new QHBoxLayout(diode);
  diodeRow->addWidget(new QLabel("Gain ", diode));
  RefDiodeGain = new QComboBox(diode);
  RefDiodeGain->setObjectName("RefDiodeGain");
  for (int k = 0; k < 8; ++k) RefDiodeGain->addItem(kGains[k], kGainCodes[k]);
  diodeRow->addWidget(RefDiodeGain);
  layout->addWidget(diode);

  Framebutton = new QFrame(this);
  Framebutton->setObjectName("Framebutton");
  auto* buttons = new QHBoxLayout(Framebutton);
  auto* applyButton = makeButton("Apply", "apply", Framebutton);
  auto* exitButton = makeButton("Exit", "exit", Framebutton);
  buttons->addStretch();
  buttons->addWidget(applyButton);
  buttons->addWidget(exitButton);
  buttons->addStretch();
  layout->addWidget(Framebutton);
  connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
  connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

  // Load.
  for (int i = 0; i < 2; ++i)
    TextWave[i]->setText(QString::fromStdString(
        core::ShownNumber(drivers_.position().wavelength(static_cast<std::int16_t>(i)))));
  // SlitState holds emission at 0 and excitation at 1, the reverse of the widget arrays, so the
  // two are swapped here. With SlitState {2, 0} the panel shows "Closed" under excitation and "10
  // nm" under emission.
  const std::int16_t shown[2] = {gScanSettings.SlitState[1], gScanSettings.SlitState[0]};
  for (int i = 0; i < 2; ++i) {
    for (auto* option : slits[i]) option->setChecked(false);
    // The range check protects the array of four buttons; a state outside 0 to 3 checks none of
    // them.
    if (shown[i] >= 0 && shown[i] <= 3) slits[i][shown[i]]->setChecked(true);
  }
  const int gain = Records().adaptor.PhotodiodeGain;
  // The record keeps the list position of the gain, so 3 shows "10". A position outside the list
  // falls back to the first entry.
  RefDiodeGain->setCurrentIndex(gain >= 0 && gain < 8 ? gain : 0);
  // On a small screen the whole window scrolls.
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);
  // The size is fixed after the content has been fitted to the screen, so that the hint already
  // takes the fitting into account.
  setFixedSize(sizeHint());
  core::SetWindowTopmost(true, this);
}

// Screens the keys typed into the wavelength boxes. Returning true drops the key with a beep,
// while returning false lets it go on to the box and, if the box ignores it, up to the panel,
// which is how Ctrl+T reaches keyPressEvent().
bool CtrlZEL250::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == TextWave[0] || watched == TextWave[1])) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & Qt::ControlModifier) return false;  // the panel's own keys
    if (key->key() == Qt::Key_Escape) return false;              // the panel's Exit
    const QString text = key->text();
    // QChar::isDigit() also accepts digits of other scripts, so the bound of 128 keeps the entry
    // to 0 to 9.
    const bool digit = text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128;
    const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left ||
                         key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab ||
                         key->key() == Qt::Key_Delete;
    if (!digit && !editing && !text.isEmpty()) {
      platform::Beep();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CtrlZEL250::keyPressEvent(QKeyEvent* event) {
  // The modifiers are compared for equality, so Ctrl+Shift+T does not open the test panel.
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_T) {
    OpenPanel(drivers_, &SpectrometerPanels::testDevice);
    return;
  }
  QDialog::keyPressEvent(event);
}

// Works from the typed text, unrounded, and writes the result back to the box. The instrument does
// not move until apply().
void CtrlZEL250::step(int index, int delta) {
  const double v = TypedNm(TextWave[index]->text().toStdString());
  TextWave[index]->setText(QString::number(StepZel250Wavelength(v, delta)));
}

// QDialog's accept() and reject() both end here, so this one place covers Exit and Escape too.
// What is waiting is dropped before the dialog closes, so a put-off calibration cannot open for a
// panel that has gone.
void CtrlZEL250::done(int result) {
  hold_.dropWaiting();
  QDialog::done(result);
}

void CtrlZEL250::apply() {
  // Declared first so that it lasts for the whole function, messages and re-enabling included; a
  // calibration clicked meanwhile stays put off until the end.
  const core::QuestionHold::Asking applying(hold_);
  // This disables just Apply and Exit. The Calibration buttons lie outside the frame and stay
  // clickable during the move, which is why the hold above is needed.
  Framebutton->setEnabled(false);
  {
    core::WaitCursorGuard hourglass;
    // Tests the first three buttons and takes the fourth by elimination, so "10 nm" gives 2 and
    // "20 nm" gives 3.
    auto selected = [this](int i) -> std::int16_t {
      for (std::int16_t k = 0; k < 3; ++k)
        if (slits[i][k]->isChecked()) return k;
      return 3;
    };
    Zel250PanelValues values;
    values.excitation = WholeNm(TextWave[0]->text().toStdString());
    values.excitationSlit = selected(0);
    values.emission = WholeNm(TextWave[1]->text().toStdString());
    values.emissionSlit = selected(1);
    // The boxes are refilled from the returned values, not from those typed, so a wavelength the
    // instrument refused does not stay on show.
    const Zel250PanelValues after = ApplyZel250Panel(drivers_.findings(), values);
    TextWave[0]->setText(QString::number(after.excitation));
    TextWave[1]->setText(QString::number(after.emission));
    // The slits as the instrument holds them: a slit it did not acknowledge shows the old one.
    const std::int16_t shown[2] = {after.excitationSlit, after.emissionSlit};
    for (int i = 0; i < 2; ++i) {
      if (shown[i] >= 0 && shown[i] <= 3) slits[i][shown[i]]->setChecked(true);
    }
    // Refused as busy, the user was told the setting is unchanged: the adaptor too stays.
    if (!after.busy) {
      // applySettings() is not given the gain, so the record has to be updated before the call.
      Records().adaptor.PhotodiodeGain = static_cast<std::int16_t>(RefDiodeGain->currentIndex());
      adaptor_.applySettings(1, 0);
    }
  }
  Framebutton->setEnabled(true);
}

void ShowCtrlZEL250(QWidget* parent, AdaptorLink& adaptor, SpectrometerServices& drivers,
                    const core::Installation& installed) {
  // The panel exists just as long as exec() runs, and the references it keeps to the adaptor and
  // the drivers must stay valid for that time.
  CtrlZEL250 panel(adaptor, drivers, installed, parent);
  panel.exec();
}

}  // namespace spectro
