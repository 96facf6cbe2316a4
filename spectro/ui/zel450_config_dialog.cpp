#include "spectro/ui/zel450_config_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/installed_devices.h"
#include "core/status_message.h"
#include "core/ui/dialog_helpers.h"
#include "core/wait_cursor.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/ui/calibration.h"
#include "spectro/zel450_config.h"
#include "spectro/zel450_drive.h"

namespace spectro {
namespace {

// The digits a typed reduction factor may have.
constexpr int kTypedFactorDigits = 3;

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

ConfigZEL450::ConfigZEL450(SpectrometerServices& drivers, const core::Installation& installed,
                           QWidget* parent)
    : QDialog(parent), drivers_(drivers), installed_(installed) {
  setObjectName("ConfigZEL450");
  setWindowTitle(
      QString::fromStdString(" " + core::SpectrometerModelName() + "  Advanced configuration"));
  setWindowFlags((windowFlags() | Qt::Tool) & ~Qt::WindowMinMaxButtonsHint &
                 ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);

  auto* frame1 = new QGroupBox("Detected configuration", this);
  frame1->setObjectName("Frame1");
  auto* grid = new QGridLayout(frame1);
  auto* ms1 = new QLabel(" - - - - ", frame1);
  ms1->setObjectName("Labelms1");
  auto* ms2 = new QLabel(" - - - - ", frame1);
  ms2->setObjectName("Labelms2");
  grid->addWidget(new QLabel("Measurement set N°1 :", frame1), 0, 0);
  grid->addWidget(ms1, 0, 1);
  grid->addWidget(new QLabel("Measurement set N°2 :", frame1), 1, 0);
  grid->addWidget(ms2, 1, 1);
  layout->addWidget(frame1);

  auto* frame2 = new QGroupBox("Settings", this);
  frame2->setObjectName("Frame2");
  auto* settingsRow = new QHBoxLayout(frame2);
  Checkmono = new QCheckBox("Use emission monochromator", frame2);
  Checkmono->setObjectName("Checkmono");
  settingsRow->addWidget(Checkmono);
  layout->addWidget(frame2);

  const char* headings[] = {"EXCITATION", "EMISSION"};
  QWidget* emission = nullptr;
  for (int i = 0; i < 2; ++i) {
    const QString n = QString::number(i);
    auto* frame = new QFrame(this);
    frame->setObjectName("Framew_" + n);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(new QLabel(headings[i], frame));
    auto* calibration = makeButton("Calibration", "CalibrationButton_" + n, frame);
    auto* reference = makeButton("Initialization", "reference_" + n, frame);
    row->addWidget(calibration);
    row->addWidget(reference);
    // Clicked while a monochromator moves (a scan's step), the calibration and the search wait
    // until it stands: the calibration would show where it stood before, and the search would
    // drive the motor inside the move. Both clicked during one move, the second waits until the
    // first is over: a search inside the calibration would leave it showing the old position.
    connect(calibration, &QPushButton::clicked, this, [this, i] {
      ShowCalibrationWhenStill(this, hold_, static_cast<std::int16_t>(i), drivers_, installed_);
    });
    connect(reference, &QPushButton::clicked, this, [this, i] {
      WhenMonochromatorsStill(drivers_.findings().motion(), hold_, [this, i] {
        core::WaitCursorGuard hourglass;
        core::ShowStatusMessage("Initialization in progress");
        SearchReferenceForReadiness(drivers_.board(), drivers_.findings(),
                                    static_cast<std::int16_t>(i));
        core::HideStatusMessage();
      });
    });
    layout->addWidget(frame);
    // The emission monochromator's calibration and reference search are for a monochromator in
    // use: its frame follows the box, as the instrument panel greys its emission wavelength.
    if (i == 1) emission = frame;
  }

  Framespeed = new QGroupBox("Motor speed setting", this);
  Framespeed->setObjectName("Framespeed");
  auto* speedRow = new QHBoxLayout(Framespeed);
  speedRow->addWidget(new QLabel("Reduction factor", Framespeed));
  Textfactor = new QLineEdit(Framespeed);
  Textfactor->setObjectName("Textfactor");
  Textfactor->setAlignment(Qt::AlignCenter);
  Textfactor->setMaxLength(kTypedFactorDigits);
  Textfactor->installEventFilter(this);
  platform::InstallWholeNumberGuard(Textfactor);
  speedRow->addWidget(Textfactor);
  auto* autoButton = makeButton("Auto", "Command1", Framespeed);
  speedRow->addWidget(autoButton);
  connect(autoButton, &QPushButton::clicked, this, [this] { measure(); });
  layout->addWidget(Framespeed);

  auto* ok = makeButton("&OK", "OK", this);
  layout->addWidget(ok);
  // OK may search the emission monochromator's reference: not inside another move either.
  connect(ok, &QPushButton::clicked, this, [this] {
    WhenMonochromatorsStill(drivers_.findings().motion(), hold_, [this] {
      // Refused (the mover has said why), the dialog stays open to be confirmed again.
      if (ApplyZel450Config(drivers_.board(), drivers_.findings(), Checkmono->isChecked(),
                            Framespeed->isVisibleTo(this), Textfactor->text().toStdString()))
        accept();
    });
  });

  // Load.
  Checkmono->setChecked(drivers_.emissionMonochromatorInUse());
  emission->setEnabled(Checkmono->isChecked());
  connect(Checkmono, &QCheckBox::toggled, emission, &QWidget::setEnabled);
  const DekSetPresence dek = drivers_.detectorSets();
  if (dek.Dek450OnSet1) ms1->setText("DEK-450");
  if (dek.Dek250OnSet1) ms1->setText("DEK-250");
  if (dek.Dek250OnSet2) ms2->setText("DEK-250");
  Framespeed->hide();
  showFactor(drivers_.findings().speedFactor());
  core::SetWindowTopmost(true, this);
}

void ConfigZEL450::runRequestedMeasurement() {
  if (gZel450AutoInit) measure();
}

void ConfigZEL450::showFactor(std::int16_t factor) {
  // A shorter limit would cut the text set, and OK would keep its first digits.
  const QString text = QString::number(factor);
  Textfactor->setMaxLength(std::max<int>(kTypedFactorDigits, static_cast<int>(text.size())));
  Textfactor->setText(text);
}

void ConfigZEL450::measure() {
  // The progress dialog lets events run, between the moves too: nothing put off goes inside it.
  const core::QuestionHold::Asking measuring(hold_);
  // The moves step the monochromator on the board and let events run between them: the
  // measurement holds the board as a run does, to its last move.
  platform::AcquisitionHold hold;
  if (right_ && !hold.take(*right_)) {
    platform::MsgBox(kMotorMeasurementBusyText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, platform::ToCp1252(windowTitle()));
    return;
  }
  core::WaitCursorGuard hourglass;
  core::ShowStatusMessage("Initialization in progress");
  // The moves of the measurement, each a second at most, with a way out between them.
  QProgressDialog progress(QStringLiteral("Initialization in progress"), QStringLiteral("&Cancel"),
                           0, 1, this);
  progress.setObjectName(QStringLiteral("MotorSpeedProgress"));
  progress.setWindowTitle(windowTitle());
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setAutoReset(false);
  progress.setValue(0);
  // The factor shown is the one measured.
  DriverRecord& found = drivers_.findings();
  CalibrateMotorSpeed(drivers_.board(), found, [&progress](int done, int expected) {
    progress.setMaximum(expected);
    progress.setValue(done);
    return !progress.wasCanceled();
  });
  progress.close();
  showFactor(found.speedFactor());
  core::HideStatusMessage();
  gZel450AutoInit = 0;
}

void ConfigZEL450::done(int result) {
  hold_.dropWaiting();
  QDialog::done(result);
}

void ConfigZEL450::keyPressEvent(QKeyEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) &&
      (event->key() == Qt::Key_T || event->key() == Qt::Key_F5)) {
    Framespeed->show();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool ConfigZEL450::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Textfactor && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '9';
    const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left ||
                         key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab ||
                         key->key() == Qt::Key_Delete || key->key() == Qt::Key_Escape;
    if (!digit && !editing && !text.isEmpty() && !(key->modifiers() & Qt::ControlModifier))
      return true;  // dropped without a sound
  }
  return QDialog::eventFilter(watched, event);
}

void ShowConfigZEL450(QWidget* parent, SpectrometerServices& drivers,
                      const core::Installation& installed, platform::AcquisitionRight& right) {
  ConfigZEL450 dialog(drivers, installed, parent);
  dialog.setAcquisitionRight(right);
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.runRequestedMeasurement(); });
  dialog.exec();
}

}  // namespace spectro
