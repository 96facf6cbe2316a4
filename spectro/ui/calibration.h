#pragma once
// The wavelength calibration dialog of the monochromator gCalibrationMonochromator.

#include <QDialog>

#include "core/installed_devices.h"
#include "spectro/calibration_model.h"

class QLabel;
class QLineEdit;

namespace spectro {

class SpectrometerServices;

class Calibration : public QDialog {
 public:
  // Over the spectrometer drivers and what is installed.
  Calibration(SpectrometerServices& drivers, const core::Installation& installed,
              QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showValues();
  void accept() override;

  SpectrometerServices& drivers_;
  CalibrationModel model_;
  QLineEdit* TextCal = nullptr;
  QLabel* lcorwave = nullptr;
  QLabel* ldelta = nullptr;
};

// Opens the dialog modally; a ZEL-250 at 0 nm gets a message instead.
void ShowCalibration(QWidget* parent, SpectrometerServices& drivers,
                     const core::Installation& installed);
// The calibration of that monochromator, opened once no monochromator moves (at once when none
// does): opened during a move it would show where the monochromator stood before, and the move
// would overwrite the corrected wavelength when it ends. Nothing opens if parent is gone by then.
void ShowCalibrationWhenStill(QWidget* parent, std::int16_t monochromator,
                              SpectrometerServices& drivers, const core::Installation& installed);

}  // namespace spectro
