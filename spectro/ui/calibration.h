#pragma once
// The wavelength calibration dialog of the monochromator gCalibrationMonochromator. What it
// stores sets where the monochromator stands: OK and Reset wait until no move is under way and
// are refused, with the mover's message, while a run has the monochromators claimed.

#include <QDialog>

#include "core/installed_devices.h"
#include "spectro/calibration_model.h"
#include "spectro/driver_findings.h"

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
  void done(int result) override;
  // OK once the monochromators stand: the checks, the question, then what it stores.
  void confirm();
  // No move under way, no run's claim, and where the monochromator stands known: false after
  // saying why.
  bool mayStore();
  // Reset once the monochromators stand.
  void resetOffset();

  SpectrometerServices& drivers_;
  // The drivers' record, held: the drivers may go while the dialog waits (a move, the question),
  // and the position the model works on stays until the dialog goes.
  const HeldFindings found_;
  CalibrationModel model_;
  // OK or Cancel has closed it: what waited for the monochromators does nothing then.
  bool closed_ = false;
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
