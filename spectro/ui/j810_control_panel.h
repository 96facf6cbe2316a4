#pragma once
// The J-810 control panel: wavelength, bandwidth, shutter, lamp and sensitivity, applied
// together.

#include <QDialog>
#include <array>

class QFrame;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace spectro {

class SpectrometerServices;

class CtrlJ810 : public QDialog {
 public:
  // Over the spectrometer drivers, whose J-810 link it drives.
  explicit CtrlJ810(SpectrometerServices& drivers, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();

  QLineEdit* TextWave = nullptr;
  QLineEdit* Textband = nullptr;
  std::array<QRadioButton*, 2> optshutter{};
  std::array<QRadioButton*, 2> optlamp{};
  QListWidget* Listgain = nullptr;
  QFrame* Framebutton = nullptr;
  SpectrometerServices& drivers_;
};

// Shows the panel modally.
void ShowCtrlJ810(QWidget* parent, SpectrometerServices& drivers);

}  // namespace spectro
