#pragma once
// The widgets of the two signal sets of an acquisition set-up dialog, named as the set-up
// form's controls (daq/setup_form.h): arrays by set 1..2 (CN by channel box 1..4), index 0
// unused. Both set-up dialogs carry them; BuildSignalSet fills them.

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace daq {

struct SignalSetControls {
  std::array<QGroupBox*, 3> SetFrame{};
  std::array<QComboBox*, 3> ComboMode{};
  QGroupBox* CNFrame1 = nullptr;
  QGroupBox* CNFrame2 = nullptr;
  std::array<QCheckBox*, 5> CN{};
  std::array<QCheckBox*, 3> cRef{};
  std::array<QGroupBox*, 3> I0Frame{};
  std::array<QLabel*, 3> LabelI0{};
  std::array<QLineEdit*, 3> TextI0{};
  std::array<QLabel*, 3> Label2I0{};
  std::array<QLineEdit*, 3> Text2I0{};
  std::array<QPushButton*, 3> RunI0{};
  std::array<QGroupBox*, 3> Framedisp{};
  std::array<QRadioButton*, 3> Optd1{};
  std::array<QRadioButton*, 3> Optd2{};
  std::array<QGroupBox*, 3> FrameCD{};
  std::array<QListWidget*, 3> Listgaincd{};
  std::array<QGroupBox*, 3> FrameG{};
  std::array<QLineEdit*, 3> TextG{};
  std::array<QPushButton*, 3> RunG{};
};

}  // namespace daq
