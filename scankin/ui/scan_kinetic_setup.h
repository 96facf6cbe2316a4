#pragma once
// The scan-kinetic set-up dialog Setupgk (" Scan kinetic mode"): the scan, the acquisition
// mode and the time bases, and the recording of the reference spectrum. Its OK stores the scan in
// gGlobalModeSettings and the set-up in gScopeSettings, then calls InitDMA(1) on the window
// whose set-up it is.

#include <QDialog>
#include <array>
#include <functional>

#include "daq/mode_instruments.h"
#include "spectro/scope_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace graph {
class GraphWindow;
}  // namespace graph

namespace scankin {

class Setupgk : public QDialog {
  Q_OBJECT
 public:
  // instruments: those of the window (what is installed, the spectrometer drivers); they outlive
  // the dialog. caller: the window whose set-up this is (its reference range, its InitDMA(1) at
  // OK).
  explicit Setupgk(daq::ModeInstruments& instruments, QWidget* parent = nullptr,
                   graph::GraphWindow* caller = nullptr);

  QGroupBox* Framerefspec;
  QPushButton* Commandrecord;
  QLabel* Labelrefsp;
  QGroupBox* Framescan;
  std::array<QRadioButton*, 2> Optionmono{};  // "Optionmono_0", "Optionmono_1"
  QGroupBox* Framescanmono;
  QLineEdit* Textbegin;
  QLineEdit* Textend;
  QLineEdit* Textstep;
  QLineEdit* Textrepeat;
  QGroupBox* Framefixedmono;
  QLineEdit* Textfixedwave;
  QGroupBox* Framemode;
  QComboBox* ComboMode;
  QCheckBox* cRef;
  QGroupBox* adsettings;
  QCheckBox* Checkpmx10;
  QGroupBox* FrameTimeBase;
  // Elements 1..3 ("SamplingPeriodOpt_1", "ComboPeriod_1", ...).
  std::array<QRadioButton*, 4> SamplingPeriodOpt{};
  std::array<QComboBox*, 4> ComboPeriod{};
  std::array<QLabel*, 4> LabelT0{};
  std::array<QLineEdit*, 4> TextT1{};
  std::array<QLineEdit*, 4> TextPts{};
  QPushButton* bOK;
  QPushButton* bCancel;

  spectro::ScopeSettings DialogSetup;

  void Optionmono_Click(int index);
  void SamplingPeriodOpt_Click(int index);
  void ComboPeriod_Click(int i);
  void EndTimeEdited(int i);
  void PointsEdited(int i);
  void Commandrecord_Click();
  void ShowReferenceRange();
  void bOK_Click();

 private:
  void Form_Load();
  float ReadTimeBaseControls(int i, float points);
  bool periodClicksOn_ = true;
  daq::ModeInstruments& instruments_;
  graph::GraphWindow* caller_ = nullptr;
};

// Shows Setupgk modally for the window that asked, on its instruments; tests may put their own in
// its place (null restores it).
using SetupgkShower = std::function<void(QWidget* parent, graph::GraphWindow& caller,
                                         daq::ModeInstruments& instruments)>;
void ShowSetupgk(QWidget* parent, graph::GraphWindow& caller, daq::ModeInstruments& instruments);
void SetSetupgkShower(SetupgkShower shower);

}  // namespace scankin
