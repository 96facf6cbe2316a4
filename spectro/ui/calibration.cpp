#include "spectro/ui/calibration.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/ui/key_filter.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/zel450_drive.h"

namespace spectro {
namespace {

// The box of the wavelength the monochromator stands at, as its label names it.
constexpr std::string_view kTypedWavelength = "Current wavelength";

QString dotted(double value, const char* pattern) {
  return QString::fromStdString(core::ShownNumber(value, pattern));
}

}  // namespace

Calibration::Calibration(SpectrometerServices& drivers, const core::Installation& installed,
                         QWidget* parent)
    : QDialog(parent),
      drivers_(drivers),
      found_(drivers.findings()),
      model_(found_.position(), installed) {
  setObjectName("Calibration");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(" Calibration");
  if (gScanSettings.Mode == 0)
    setWindowTitle(model_.monochromator() == 0 ? "Calibration of excitation"
                                               : "Calibration of emision");
  auto* layout = new QVBoxLayout(this);
  auto* frame2 = new QFrame(this);
  frame2->setObjectName("Frame2");
  auto* row = new QHBoxLayout(frame2);
  row->addWidget(new QLabel("Current wavelength ", frame2));
  auto* down = new QPushButton("<", frame2);
  down->setObjectName("wavedownm_1");
  TextCal = new QLineEdit(frame2);
  TextCal->setObjectName("TextCal");
  TextCal->setAlignment(Qt::AlignCenter);
  TextCal->installEventFilter(this);
  // With a ZEL-250 the wavelength is whole nanometres.
  if (model_.wholeNanometres()) platform::InstallWholeNumberGuard(TextCal);
  auto* up = new QPushButton(">", frame2);
  up->setObjectName("waveupm_1");
  auto* reset = new QPushButton("&Reset", frame2);
  reset->setObjectName("Reset");
  for (QWidget* w :
       {static_cast<QWidget*>(down), static_cast<QWidget*>(TextCal), static_cast<QWidget*>(up)})
    row->addWidget(w);
  row->addWidget(new QLabel("(nm)", frame2));
  row->addWidget(reset);
  layout->addWidget(frame2);

  auto* frame1 = new QFrame(this);
  frame1->setObjectName("Frame1");
  auto* grid = new QGridLayout(frame1);
  grid->addWidget(new QLabel("Corrected wavelength :", frame1), 0, 0);
  lcorwave = new QLabel(frame1);
  lcorwave->setObjectName("lcorwave");
  grid->addWidget(lcorwave, 0, 1);
  grid->addWidget(new QLabel("Delta :", frame1), 1, 0);
  ldelta = new QLabel(frame1);
  ldelta->setObjectName("ldelta");
  grid->addWidget(ldelta, 1, 1);
  layout->addWidget(frame1);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("OK");
  ok->setAutoDefault(false);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("Cancel");
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  for (auto* b : {down, up, reset}) b->setAutoDefault(false);

  connect(TextCal, &QLineEdit::textEdited, this, [this](const QString& text) {
    // A wavelength single precision cannot hold is said at OK; meanwhile the last one held stays.
    core::TypedSingles narrow;
    const std::string typed = text.toStdString();
    const float nm = narrow(core::TextToNumber(typed), kTypedWavelength, typed);
    if (!narrow.refused()) model_.setShown(nm);
    showValues();
  });
  connect(down, &QPushButton::clicked, this, [this] {
    model_.stepDown();
    TextCal->setText(dotted(model_.shown(), ""));
    showValues();
  });
  connect(up, &QPushButton::clicked, this, [this] {
    model_.stepUp();
    TextCal->setText(dotted(model_.shown(), ""));
    showValues();
  });
  // Clicked while a monochromator moves (a run started while the dialog is open), Reset waits
  // until it stands: the position it sets is where the move left it.
  connect(reset, &QPushButton::clicked, this,
          [this] { WhenMonochromatorsStill(found_.motion(), hold_, [this] { resetOffset(); }); });
  connect(ok, &QPushButton::clicked, this, &Calibration::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  TextCal->setText(dotted(model_.shown(), ""));
  showValues();
  setFixedSize(sizeHint());
  core::SetWindowTopmost(true, this);
}

void Calibration::showValues() {
  ldelta->setText(dotted(model_.delta(), "0.00") + " nm");
  lcorwave->setText(dotted(model_.corrected(), "") + " nm");
}

bool Calibration::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TextCal && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '9';
    const bool point =
        text.size() == 1 && core::IsDecimalMark(text[0].unicode()) && !model_.wholeNanometres();
    const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left ||
                         key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab ||
                         key->key() == Qt::Key_Delete || key->key() == Qt::Key_Escape ||
                         platform::IsTextEditingShortcut(*key);
    if (!digit && !point && !editing && !text.isEmpty()) {
      platform::Beep();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void Calibration::resetOffset() {
  if (!found_.motion().mayBegin()) return;
  model_.reset();
  UpdateWaveLengths(drivers_);
  TextCal->setText(dotted(found_.position().wavelengths()[model_.monochromator()], ""));
  showValues();
}

void Calibration::accept() {
  // Clicked while a monochromator moves, OK waits until it stands, and stores where it stands
  // then.
  WhenMonochromatorsStill(found_.motion(), hold_, [this] { confirm(); });
}

void Calibration::done(int result) {
  hold_.close();
  QDialog::done(result);
}

void Calibration::confirm() {
  // Not between two steps of a run that scans: refused before anything is asked.
  if (!mayStore()) return;
  core::TypedSingles narrow;
  const std::string typed = TextCal->text().toStdString();
  narrow(core::TextToNumber(typed), kTypedWavelength, typed);
  if (narrow.refused()) {
    platform::MsgBox(narrow.refusal());
    return;
  }
  // The buttons keep the delta within the limits; a typed one is held to them here.
  if (!model_.offsetInRange()) {
    platform::MsgBox(QString("Calibration value out of range [%1...%2 nm]")
                         .arg(model_.lower())
                         .arg(model_.upper())
                         .toStdString());
    return;
  }
  if (model_.offset() != 0) {
    if (platform::MsgBox("Calibration value is not null. Are you sure ?",
                         platform::MsgButtons::YesNo, platform::MsgIcon::None,
                         " Warning") != platform::MsgResult::Yes)
      return;
  }
  // The question let events run: a move or a run's claim may have begun meanwhile.
  if (!mayStore()) return;
  model_.store();
  UpdateWaveLengths(drivers_);
  QDialog::accept();
}

bool Calibration::mayStore() {
  if (!found_.motion().mayBegin()) return false;
  // A run's move the board stopped part-way while the dialog was open: no offset now.
  if (model_.positionKnown()) return true;
  platform::MsgBox(PositionUnknownText(static_cast<std::int16_t>(model_.monochromator())),
                   platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
  return false;
}

void ShowCalibration(QWidget* parent, SpectrometerServices& drivers,
                     const core::Installation& installed) {
  CalibrationModel probe(drivers.position(), installed);
  if (!probe.allowed()) {
    platform::MsgBox("No calibration allowed with monochromator at O nm");
    return;
  }
  if (!probe.positionKnown()) {
    platform::MsgBox(PositionUnknownText(static_cast<std::int16_t>(probe.monochromator())),
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    return;
  }
  Calibration dialog(drivers, installed, parent);
  dialog.exec();
}

void ShowCalibrationWhenStill(QWidget* parent, core::QuestionHold& hold, std::int16_t monochromator,
                              SpectrometerServices& drivers, const core::Installation& installed) {
  WhenMonochromatorsStill(drivers.findings().motion(), hold,
                          [parent, monochromator, &drivers, installed] {
                            // It sets where the monochromator stands: not between two steps of a
                            // run that scans.
                            if (!drivers.findings().motion().mayBegin()) return;
                            gCalibrationMonochromator = monochromator;
                            ShowCalibration(parent, drivers, installed);
                          });
}

}  // namespace spectro
