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

}  // namespace spectro
