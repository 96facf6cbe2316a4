#pragma once
// The gain and offset advanced set-up, Special (" Gain / Offset  Advanced setup"), opened with
// Ctrl+Alt+S in the graph windows: the V2 bounds, the CD calibration, the offset of each CD gain
// and the high-voltage DAC calibration. OK checks every box before it stores anything, and the
// stored values are written to the system settings file so that they hold at the next start.

#include <QDialog>
#include <array>

#include "daq/special_values.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace daq {

class Special : public QDialog {
  Q_OBJECT
 public:
  // Over what is installed when it opens (it is modal: nothing changes meanwhile).
  explicit Special(const core::Installation& installed, QWidget* parent = nullptr);

  QLineEdit* tToler;
  QLineEdit* tMaxOK;
  QLineEdit* tMinOK;
  QLineEdit* tKDac0;
  std::array<QLineEdit*, 6> tV1Offset{};  // 1..5, "tV1Offset_1" ...
  QLineEdit* tHTCal;
  QGroupBox* FrameCDParameters;
  QLineEdit* TextEtalonnageCD;
  QPushButton* bOK;
  QPushButton* bCancel;
  QPushButton* bDefault;

  void bOK_Click();
  void bCancel_Click();
  void bDefault_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showValues(const SpecialValues& values);
  SpecialValues values() const;
  QLineEdit* boxOf(SpecialBox box) const;
  QLineEdit* boxOf(const SpecialCheck& check) const;

  core::Installation installed_;
};

// Shows Special modally over `parent`.
void ShowSpecial(QWidget* parent, const core::Installation& installed);

}  // namespace daq
