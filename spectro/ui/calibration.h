#pragma once
// The wavelength calibration dialog of the monochromator gCalibrationMonochromator. What it
// stores sets where the monochromator stands: OK and Reset wait until no move is under way and
// are refused, with the mover's message, while a run has the monochromators claimed. One that
// waited goes after the other's question, not inside it (OK's question answered Yes would store
// the offset Reset put back meanwhile), and not at all once the dialog has closed.

#include <QDialog>

#include "core/installed_devices.h"
#include "core/question_hold.h"
#include "spectro/calibration_model.h"
#include "spectro/driver_record.h"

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
  // The drivers' record, whose position the model works on.
  DriverRecord& found_;
  CalibrationModel model_;
  // What waited for the monochromators (OK, Reset): held while the other asks, dropped once OK
  // or Cancel has closed the dialog.
  core::QuestionHold hold_{*this};
  QLineEdit* TextCal = nullptr;
  QLabel* lcorwave = nullptr;
  QLabel* ldelta = nullptr;
};

// Opens the dialog modally; a ZEL-250 at 0 nm gets a message instead.
void ShowCalibration(QWidget* parent, SpectrometerServices& drivers,
                     const core::Installation& installed);
// The calibration of that monochromator, opened once no monochromator moves (at once when none
// does): opened during a move it would show where the monochromator stood before, and the move
// would overwrite the corrected wavelength when it ends. Nothing opens if parent is gone or closed
// by then. It waits through the parent's questions (its hold), and holds what else the parent put
// off while it is open: that would act under a calibration showing the old position.
void ShowCalibrationWhenStill(QWidget* parent, core::QuestionHold& hold, std::int16_t monochromator,
                              SpectrometerServices& drivers, const core::Installation& installed);

}  // namespace spectro
