#pragma once
// " Titrator advanced settings": the ten steps of a titration shot, the push and pull flow
// rates in ml/s and the "syringe 2 as syringe 1" choice. No Cancel: the default buttons and the
// check box apply at once.

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace titrator {

class conftitrator : public QDialog {
  Q_OBJECT
 public:
  explicit conftitrator(QWidget* parent = nullptr);

  std::array<QComboBox*, 10> CmboAction;
  std::array<QLabel*, 10> lStep;
  std::array<QLineEdit*, 10> tmn;
  std::array<QLineEdit*, 10> tsec;
  std::array<QLabel*, 10> lmn;
  std::array<QLabel*, 10> lsec;
  QLineEdit* tFlow1;
  QLineEdit* tFlow2;
  QCheckBox* cSyr2As1;
  QPushButton* bDefault;
  QPushButton* Command2;  // With trigger
  QPushButton* Command3;  // Without trigger
  QPushButton* Command1;  // OK

  void ShowTitratorSteps();

 private:
  void actionChanged(int row);
};

}  // namespace titrator
