#pragma once
// The ZEL-250 control panel: wavelength and slit of each monochromator and the gain of the
// adaptor's reference diode, applied together.

#include <QDialog>
#include <array>

#include "spectro/adaptor_link.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QComboBox;
class QFrame;

namespace spectro {

class CtrlZEL250 : public QDialog {
 public:
  explicit CtrlZEL250(AdaptorLink& adaptor, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void step(int index, int delta);
  void apply();

  std::array<QLineEdit*, 2> TextWave{};
  std::array<std::array<QRadioButton*, 4>, 2> slits{};  // [0] ExMS, [1] EMS
  QComboBox* RefDiodeGain = nullptr;
  QFrame* Framebutton = nullptr;
  AdaptorLink& adaptor_;
};

// Shows the panel modally.
void ShowCtrlZEL250(QWidget* parent, AdaptorLink& adaptor);

}  // namespace spectro
