#pragma once
// The ZEL-450 and ZEL-200/M advanced configuration: detected DEK sets, the emission
// monochromator setting, reference searches, calibration and the motor speed factor.

#include <QDialog>

#include "core/installed_devices.h"

class QCheckBox;
class QLineEdit;

namespace spectro {

class SpectrometerServices;

class ConfigZEL450 : public QDialog {
 public:
  // Over the spectrometer drivers and what is installed (the calibration it opens needs both).
  ConfigZEL450(SpectrometerServices& drivers, const core::Installation& installed,
               QWidget* parent = nullptr);
  // Runs the motor-speed measurement when it was asked for before showing.
  void runRequestedMeasurement();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void measure();

  QCheckBox* Checkmono = nullptr;
  QWidget* Framespeed = nullptr;
  QLineEdit* Textfactor = nullptr;
  SpectrometerServices& drivers_;
  core::Installation installed_;
};

// Shows the dialog modally.
void ShowConfigZEL450(QWidget* parent, SpectrometerServices& drivers,
                      const core::Installation& installed);

}  // namespace spectro
