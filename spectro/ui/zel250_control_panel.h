#pragma once
// The ZEL-250 control panel: wavelength and slit of each monochromator and the gain of the
// adaptor's reference diode, applied together.

#include <QDialog>
#include <array>

#include "core/installed_devices.h"
#include "core/question_hold.h"
#include "spectro/adaptor_link.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QComboBox;
class QFrame;

namespace spectro {

class SpectrometerServices;

class CtrlZEL250 : public QDialog {
 public:
  // Over the detector adaptor, the spectrometer drivers and what is installed (the calibration
  // it opens needs both).
  CtrlZEL250(AdaptorLink& adaptor, SpectrometerServices& drivers,
             const core::Installation& installed, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void step(int index, int delta);
  void apply();

  std::array<QLineEdit*, 2> TextWave{};
  std::array<std::array<QRadioButton*, 4>, 2> slits{};  // [0] ExMS, [1] EMS
  QComboBox* RefDiodeGain = nullptr;
  QFrame* Framebutton = nullptr;
  AdaptorLink& adaptor_;
  SpectrometerServices& drivers_;
  core::Installation installed_;
  // A calibration put off behind Apply's move: not inside Apply's messages, nor once the panel
  // has closed.
  core::QuestionHold hold_{*this};
};

// Shows the panel modally.
void ShowCtrlZEL250(QWidget* parent, AdaptorLink& adaptor, SpectrometerServices& drivers,
                    const core::Installation& installed);

}  // namespace spectro
