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

class CtrlJ810 : public QDialog {
 public:
  explicit CtrlJ810(QWidget* parent = nullptr);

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
};

// Shows the panel modally.
void ShowCtrlJ810(QWidget* parent);

}  // namespace spectro
