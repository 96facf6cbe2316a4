/*
 * Builds a modal window that shows where the monochromators stand, moves them by typed value or by
 * step button, and sets the reference diode gain. The constructor creates the widgets, fills them
 * from the drivers and only then starts the timer that refreshes the diode voltage. Enter in a
 * wavelength box and the Apply button take the same path: the text is read and narrowed to single
 * precision, the move is handed to the drivers, and the box shows the wavelength reached. The
 * drivers' record decides what a box may show: when a monochromator's position is no longer known,
 * its box is emptied.
 */
#include "spectro/ui/zel450_control_panel.h"
#include "platform/ui/screen_fit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "core/wait_cursor.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/ui/key_filter.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_panel.h"

namespace spectro {
namespace {

// The order matters: the list index is what Apply hands on as the gain, and the stored gain is
// that index plus 1. The constructor's range check of 8 must match the number of entries.
constexpr const char* kGains[] = {"1", "2", "5", "10", "20", "50", "100", "200"};

// QDialog makes its push buttons auto-default, so Enter could press one of them; turning that off
// leaves Enter to the wavelength boxes.
QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QString dotted(float value, const char* pattern) {
  return QString::fromStdString(core::ShownNumber(value, pattern));
}

}  // namespace

CtrlZEL450::CtrlZEL450(SpectrometerServices& drivers, const core::Installation& installed,
                       QWidget* parent)
    : QDialog(parent), drivers_(drivers) {
  setObjectName("CtrlZEL450");
  setWindowTitle(QString::fromStdString(" " + core::SpectrometerModelName() + " control"));
  setWindowFlags(windowFlags() & ~Qt::WindowMinMaxButtonsHint & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* monos = new QHBoxLayout;
  layout->addLayout(monos);
  const char* headings[] = {"EXCITATION", "EMISSION"};
  // Kept beyond the loop because the emission frame and heading are greyed further down when that
  // monochromator is not in use.
  std::array<QFrame*, 2> frames{};
  std::array<QLabel*, 2> labels{};
  for (int i = 0; i < 2; ++i) {
    const QString n = QString::number(i);
    frames[i] = new QFrame(this);
    frames[i]->setObjectName("FrameMono_" + n);
    auto* col = new QVBoxLayout(frames[i]);
    labels[i] = new QLabel(headings[i], frames[i]);
    labels[i]->setObjectName("Label1_" + n);
    labels[i]->setAlignment(Qt::AlignCenter);
    labels[i]->setStyleSheet("background-color: #ffffc0; border: 1px solid black;");
    col->addWidget(labels[i]);
    auto* wave = new QGroupBox("Wavelength (nm)", frames[i]);
    wave->setObjectName("Frame1_" + n);
    auto* row = new QHBoxLayout(wave);
    TextWave[i] = new QLineEdit(wave);
    TextWave[i]->setObjectName("TextWave_" + n);
    TextWave[i]->setMaxLength(6);
    TextWave[i]->installEventFilter(this);
    const struct {
      const char* name;
      const char* text;
      float step;
    } steps[] = {{"wavedownp_", "<<", -10},
                 {"wavedownm_", "<", -0.25f},
                 {"waveupm_", ">", 0.25f},
                 {"waveupp_", ">>", 10}};
    for (int k = 0; k < 4; ++k) {
      // The box goes in before the third button, which puts the two down steps on its left and the
      // two up steps on its right.
      if (k == 2) row->addWidget(TextWave[i]);
      auto* b = makeButton(steps[k].text, steps[k].name + n, wave);
      row->addWidget(b);
      // Copied out because the steps array ends with this pass of the loop, while the click
      // handler runs much later.
      const float step = steps[k].step;
      connect(b, &QPushButton::clicked, this, [this, b, i, step] {
        // The step starts from the text in the box, not from the recorded position: with 500 typed
        // but not yet applied, ">>" asks for a step of +10 from 500.
        const std::optional<float> v = typedWavelength(i);
        if (!v) return;
        const float target = StepZel450Target(*v, step);
        TextWave[i]->setText(QString::fromStdString(core::ShownNumber(target)));
        // Disabled until the move returns, so the same button cannot be clicked again during it.
        b->setEnabled(false);
        DriverRecord& found = drivers_.findings();
        // The detector words follow the acquisition window in front.
        if (!MoveZel450ByStep(drivers_, static_cast<std::int16_t>(i), target,
                              core::gActiveWindowMode))
          clearIfLost(found, i);
        b->setEnabled(true);
      });
    }
    col->addWidget(wave);
    monos->addWidget(frames[i]);
  }

  auto* diode = new QGroupBox("Reference diode", this);
  diode->setObjectName("Frame2");
  auto* diodeRow = new QHBoxLayout(diode);
  diodeRow->addWidget(new QLabel("Gain ", diode));
  RefDiodeGain = new QComboBox(diode);
  RefDiodeGain->setObjectName("RefDiodeGain");
  for (const char* g : kGains) RefDiodeGain->addItem(g);
  diodeRow->addWidget(RefDiodeGain);
  Textdiode = new QLineEdit(diode);
  Textdiode->setObjectName("Textdiode");
  Textdiode->setReadOnly(true);
  Textdiode->setStyleSheet("background-color: #c0c0c0;");
  diodeRow->addWidget(Textdiode);
  diodeRow->addWidget(new QLabel("V", diode));
  layout->addWidget(diode);

  auto* config = new QGroupBox("Configuration", this);
  config->setObjectName("Frame3");
  auto* configCol = new QVBoxLayout(config);
  auto* ms1 = new QLabel("Measurement set N°1 :  not detected", config);
  ms1->setObjectName("Labelms1");
  auto* ms2 = new QLabel("Measurement set N°2 :  not detected", config);
  ms2->setObjectName("Labelms2");
  configCol->addWidget(ms1);
  configCol->addWidget(ms2);
  layout->addWidget(config);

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
  // Leaves without applying: a wavelength typed but not entered, or a gain chosen but not applied,
  // is dropped.
  connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, [this] { showDiode(); });

  // Load.
  if (installed.zel200) diode->hide();
  TextWave[0]->setText(dotted(drivers_.position().wavelength(0), ""));
  if (drivers_.emissionMonochromatorInUse()) {
    frames[1]->setEnabled(true);
    TextWave[1]->setText(dotted(drivers_.position().wavelength(1), ""));
  } else {
    // Nothing can be typed for an unused emission monochromator, and apply() makes the same test
    // before it moves one.
    TextWave[1]->clear();
    TextWave[1]->setEnabled(false);
    frames[1]->setEnabled(false);
    labels[1]->setStyleSheet("background-color: #808080; border: 1px solid black;");
  }
  // Must follow the filling of the boxes above, which writes the recorded wavelength even when the
  // position is unknown.
  clearIfLost(drivers_.findings(), 0);
  clearIfLost(drivers_.findings(), 1);
  const DekSetPresence dek = drivers_.detectorSets();
  // The tests run in order and the last match stays: if both flags of set 1 were true, the label
  // would read DEK-250.
  if (dek.Dek450OnSet1) ms1->setText("Measurement set N°1 : DEK-450");
  if (dek.Dek250OnSet1) ms1->setText("Measurement set N°1 : DEK-250");
  if (dek.Dek250OnSet2) ms2->setText("Measurement set N°2 : DEK-250");
  // The stored gain counts from 1: a stored 3 gives index 2, shown as "5". A stored value outside
  // 1 to 8 selects the first entry.
  const int position = Records().adaptor.PhotodiodeGain - 1;
  RefDiodeGain->setCurrentIndex(position >= 0 && position < 8 ? position : 0);
  // On a small screen the whole window scrolls.
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);
  // Comes after the widgets are filled and the diode group is possibly hidden, so that the fixed
  // size fits what is really shown.
  setFixedSize(sizeHint());
  core::SetWindowTopmost(true, this);
  Timer1->start();
}

// Runs at each timer tick, every 500 ms, so the box stays empty for the first half second.
void CtrlZEL450::showDiode() {
  Textdiode->setText(dotted(static_cast<float>(drivers_.highVoltage().refDiodeVoltage), "0.##"));
}

// Returning true swallows the key. Enter is taken here to start the move and so never reaches the
// dialog's own key handling.
bool CtrlZEL450::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == TextWave[0] || watched == TextWave[1])) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int index = watched == TextWave[0] ? 0 : 1;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      typed(index);
      return true;
    }
    const QString text = key->text();
    // The length test comes first so that text[0] is not read from an empty string, which keys
    // such as Shift give. A minus sign is not accepted.
    const bool accepted = text.size() == 1 && ((text[0] >= '0' && text[0] <= '9') ||
                                               core::IsDecimalMark(text[0].unicode()) ||
                                               key->key() == Qt::Key_Backspace);
    const bool editing = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                         key->key() == Qt::Key_Tab || key->key() == Qt::Key_Delete ||
                         key->key() == Qt::Key_Escape || platform::IsTextEditingShortcut(*key);
    // Keys that carry no text pass through silently; only a character that is neither accepted nor
    // an editing key beeps.
    if (!accepted && !editing && !text.isEmpty()) {
      platform::Beep();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<float> CtrlZEL450::typedWavelength(int index) {
  core::TypedSingles narrow;
  const std::string text = TextWave[index]->text().toStdString();
  // The narrowing object remembers a refusal, so nm counts only after refused() has been checked.
  // The label and the typed text go in for the message.
  const float nm = narrow(core::TextToNumber(text),
                          index == 0 ? "Excitation wavelength" : "Emission wavelength", text);
  if (!narrow.refused()) return nm;
  platform::MsgBox(narrow.refusal(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   windowTitle().toStdString());
  return std::nullopt;
}

void CtrlZEL450::typed(int index) {
  // A number single precision cannot hold moves nothing.
  const std::optional<float> value = typedWavelength(index);
  if (!value) return;
  core::WaitCursorGuard hourglass;
  DriverRecord& found = drivers_.findings();
  if (const auto reached =
          ApplyTypedZel450Wavelength(drivers_, static_cast<std::int16_t>(index), *value)) {
    // Shows what the drivers report as reached, which may differ from what was typed.
    TextWave[index]->setText(QString::fromStdString(core::ShownNumber(*reached)));
  } else {
    clearIfLost(found, index);
  }
}

void CtrlZEL450::clearIfLost(DriverRecord& found, int index) {
  // After a failed move that leaves the position known, the text stays as it is.
  if (!found.position().known(static_cast<std::int16_t>(index))) TextWave[index]->clear();
}

void CtrlZEL450::apply() {
  // Disables Apply and Exit together until everything below has been sent.
  Framebutton->setEnabled(false);
  {
    core::WaitCursorGuard hourglass;
    // Excitation goes first. A refused or failed wavelength does not stop the rest: the emission
    // move, the gain and the panel update still follow.
    typed(0);
    if (drivers_.emissionMonochromatorInUse()) typed(1);
    ApplyZel450RefDiodeGain(drivers_, RefDiodeGain->currentIndex());
    UpdateSpectrometerPanel();
  }
  Framebutton->setEnabled(true);
}

void ShowCtrlZEL450(QWidget* parent, SpectrometerServices& drivers,
                    const core::Installation& installed) {
  // The panel keeps a reference to the drivers, which must outlive it; exec() blocks until it
  // closes, and the timer is destroyed with it.
  CtrlZEL450 panel(drivers, installed, parent);
  panel.exec();
}

}  // namespace spectro
