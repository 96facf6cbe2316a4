#pragma once
// The diode-array dialogs: set-up SetupDAD (" Diode Array Setup"), control ctrlDAD
// (" Diode Array Control") and configuration ConfigDAD (" ORVEX configuration").
//
// SetupDAD edits a working copy: the diode-array state changes only at an OK whose checks all
// pass; Cancel and a refused OK leave it as it was.

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

#include "diodearray/orvex_driver.h"
#include "platform/acquisition_right.h"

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

namespace diodearray {

class SetupDAD : public QDialog {
  Q_OBJECT
 public:
  // caller: the window whose set-up this is; an OK has it prepare its acquisition (InitAcq).
  // The shutter mode chosen is sent through driver.
  explicit SetupDAD(OrvexDriver& driver, QWidget* parent = nullptr,
                    graph::GraphWindow* caller = nullptr);

  // Controls (objectName = member name; arrays as "<name>_<index>", 1-based).
  QGroupBox* Framescan;
  QComboBox* combomode;
  QLineEdit* Textwavefrom;
  QLineEdit* Textwaveto;
  QLabel* Lrangewave;
  QLineEdit* Textinttime;
  QLabel* Lrangeint;
  QComboBox* Comboshutter;
  QCheckBox* ctrigger;
  QGroupBox* Frame1;
  std::array<QRadioButton*, 4> Optionbt{};
  std::array<QLineEdit*, 4> Textmeas{};
  std::array<QLineEdit*, 4> Textav{};
  std::array<QLabel*, 4> labeltime{};
  std::array<QLabel*, 4> Labelstart{};
  std::array<QLabel*, 4> Labelstop{};
  QLineEdit* Text_delay;
  QLabel* Labeltot;
  QPushButton* bOK;
  QPushButton* bCancel;

  void bOK_Click();
  void UpdateSetupTimes();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void load();
  void timeBaseClicked();
  void integrationLostFocus();

  OrvexDriver& driver_;
  graph::GraphWindow* caller_ = nullptr;
  // Working copy.
  std::array<float, 4> DialogMeasure{};
  std::array<std::int16_t, 4> DialogAverage{};
  float DialogDelay = 0;
  std::int16_t nbBasetime_ = 1;
  float integrationMs_ = 1;
  bool updating_ = false;
};

class ctrlDAD : public QDialog {
  Q_OBJECT
 public:
  // Its reset initialises the device through driver; given the right to acquire, never while a
  // run holds it (the run's spectra would be lost under the new start).
  explicit ctrlDAD(OrvexDriver& driver, QWidget* parent = nullptr,
                   platform::AcquisitionRight* right = nullptr);

  QGroupBox* Frame1;
  std::array<QLabel*, 7> Label{};  // Label_1 .. Label_6
  QGroupBox* Frame2;
  QLabel* Labelstatus;
  QPushButton* Command1;
  QPushButton* exit;

  void ShowDiodeArrayConnection();
  void Command1_Click();

 private:
  void load();
  OrvexDriver& driver_;
  platform::AcquisitionRight* right_;
};

class ConfigDAD : public QDialog {
  Q_OBJECT
 public:
  explicit ConfigDAD(QWidget* parent = nullptr);

  QGroupBox* Framedevi;
  QComboBox* Combo1;
  QGroupBox* Frame1;
  QComboBox* Combopxb;
  QLabel* Label1;
  QGroupBox* Framefirm;
  QLineEdit* filen1;
  QLineEdit* filen3;
  QLineEdit* filen2;
  QPushButton* OK;

  void OK_Click();

 public slots:
  void reject() override;  // no way out but OK

 private:
  void combo1Click();
  void combopxbClick();
};

// What ctrlDAD tells the diode-array window: its OK closed it with the device connected or not
// (the window's frames follow).
class DiodeArrayPanelEvents : public QObject {
  Q_OBJECT
 signals:
  void connectionConfirmed(bool connected);
};

// The one object of the process; nothing is connected at the start of a test.
DiodeArrayPanelEvents& PanelEvents();

// Installs the services that reach the device through the instruments' driver and show ctrlDAD
// and ConfigDAD modally.
void InstallDiodeArrayDialogs(DiodeArrayInstruments& instruments);
// Shows SetupDAD modally for the window whose set-up it is (the diode-array window's set-up
// member).
void ShowSetupDAD(OrvexDriver& driver, QWidget* parent = nullptr,
                  graph::GraphWindow* caller = nullptr);

}  // namespace diodearray
