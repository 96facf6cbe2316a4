#pragma once
// The ZEL-450 and ZEL-200/M advanced configuration: detected DEK sets, the emission
// monochromator setting, reference searches, calibration and the motor speed factor.

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace spectro {

class ConfigZEL450 : public QDialog {
 public:
  explicit ConfigZEL450(QWidget* parent = nullptr);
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
};

// Shows the dialog modally.
void ShowConfigZEL450(QWidget* parent);

}  // namespace spectro
