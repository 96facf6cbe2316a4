#pragma once
// The ZEL-450 and ZEL-200/M advanced configuration: detected DEK sets, the emission
// monochromator setting, reference searches, calibration and the motor speed factor.

#include <QDialog>

#include "core/installed_devices.h"
#include "core/question_hold.h"
#include "platform/acquisition_right.h"

class QCheckBox;
class QLineEdit;

namespace spectro {

class SpectrometerServices;

class ConfigZEL450 : public QDialog {
 public:
  // Over the spectrometer drivers and what is installed (the calibration it opens needs both).
  ConfigZEL450(SpectrometerServices& drivers, const core::Installation& installed,
               QWidget* parent = nullptr);
  // The right to acquire of the board the drivers work on: the motor-speed measurement holds it
  // while it moves the monochromator, and is refused while another holds it. Unset: the
  // measurement takes no right (nothing else acquires).
  void setAcquisitionRight(platform::AcquisitionRight& right) { right_ = &right; }
  // Runs the motor-speed measurement when it was asked for before showing.
  void runRequestedMeasurement();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void measure();
  // The factor in its box: typed, three digits at most; measured or read, shown whole.
  void showFactor(std::int16_t factor);

  QCheckBox* Checkmono = nullptr;
  QWidget* Framespeed = nullptr;
  QLineEdit* Textfactor = nullptr;
  SpectrometerServices& drivers_;
  core::Installation installed_;
  platform::AcquisitionRight* right_ = nullptr;
  // What waits for the monochromators to stop (a calibration, a reference search, OK): one at a
  // time, none inside the calibration, the measurement or a question of another, and none once
  // the dialog has closed.
  core::QuestionHold hold_{*this};
};

// The motor-speed measurement asked for while an acquisition holds the board.
inline constexpr const char* kMotorMeasurementBusyText =
    "An acquisition is running: the motor speed can be measured once it has ended.";

// Shows the dialog modally, its measurement holding the right given.
void ShowConfigZEL450(QWidget* parent, SpectrometerServices& drivers,
                      const core::Installation& installed, platform::AcquisitionRight& right);

}  // namespace spectro
