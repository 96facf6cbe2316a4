#pragma once
// The ZEL-450 and ZEL-200/M control panel: the wavelength of each monochromator, the gain and
// voltage of the reference diode and the DEK sets detected.

#include <QDialog>
#include <array>
#include <optional>

#include "core/installed_devices.h"
#include "spectro/driver_record.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QTimer;

namespace spectro {

class SpectrometerServices;

class CtrlZEL450 : public QDialog {
 public:
  // Over the spectrometer drivers and what is installed.
  CtrlZEL450(SpectrometerServices& drivers, const core::Installation& installed,
             QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void typed(int index);
  // The wavelength typed in box `index`, or nothing once refused (said) as beyond what single
  // precision holds.
  std::optional<float> typedWavelength(int index);
  // Empties the box of a monochromator whose stepper a board failure stopped part-way: nobody
  // knows where it stands until its reference is searched again.
  void clearIfLost(DriverRecord& found, int index);
  void apply();
  void showDiode();

  std::array<QLineEdit*, 2> TextWave{};
  QComboBox* RefDiodeGain = nullptr;
  QLineEdit* Textdiode = nullptr;
  QFrame* Framebutton = nullptr;
  QTimer* Timer1 = nullptr;
  SpectrometerServices& drivers_;
};

// Shows the panel modally.
void ShowCtrlZEL450(QWidget* parent, SpectrometerServices& drivers,
                    const core::Installation& installed);

}  // namespace spectro
