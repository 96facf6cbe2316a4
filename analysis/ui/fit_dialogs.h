#pragma once
// The modal dialogs of the fits and the simulation that the analysis window and the fit windows
// open: the translation of a trace, the start values and the parameter deviations of the
// multi-exponential and second-order fits, and the simulation set-up.

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace analysis {

// Keys a number box takes: digits, ".", "-", "+", "E", "e", Backspace and Enter; any other key
// is dropped with a beep.
void FilterNumberKeys(QLineEdit* box);

// " Translate trace": the current point (fit::gProcessingParams CurrentOriginX/Y) and the new
// one typed (NewOriginX/Y). OK: core::gDialogResult 0; Cancel and Enter: -1.
class Translate : public QDialog {
  Q_OBJECT
 public:
  explicit Translate(QWidget* parent = nullptr);
  QLabel* pX;
  QLabel* pY;
  QLineEdit* tX;
  QLineEdit* tY;
  QPushButton* bOK;
  QPushButton* bCancel;
  void bOK_Click();
  void bCancel_Click();
};

}  // namespace analysis
