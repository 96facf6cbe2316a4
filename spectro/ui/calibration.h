#pragma once
// The wavelength calibration dialog of the monochromator gCalibrationMonochromator.

#include <QDialog>

#include "spectro/calibration_model.h"

class QLabel;
class QLineEdit;

namespace spectro {

class Calibration : public QDialog {
 public:
  explicit Calibration(QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showValues();
  void accept() override;

  CalibrationModel model_;
  QLineEdit* TextCal = nullptr;
  QLabel* lcorwave = nullptr;
  QLabel* ldelta = nullptr;
};

// Opens the dialog modally; a ZEL-250 at 0 nm gets a message instead.
void ShowCalibration(QWidget* parent);

}  // namespace spectro
