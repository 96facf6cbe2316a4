#pragma once
// The scanning set-up dialog SetL250 (modal): acquisition mode, scanned monochromator, scan
// range, speed or step duration, repeats, fixed wavelength or series, slits, reference diode,
// trigger and the ZEL-450/200 options. OK stores into gScanSettings and prepares the calling
// spectra window; Record stores and records a base line there. Its rules live in
// spectra/scan_setup_rules.h.

#include <QDialog>
#include <array>
#include <cstdint>

#include "daq/mode_instruments.h"
#include "spectra/scan_setup_rules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace spectra {

class GraphSP;

class SetL250 : public QDialog {
  Q_OBJECT
 public:
  // What is installed and the drivers' findings come from instruments; caller is the spectra
  // window that OK prepares (none: nothing to prepare).
  SetL250(daq::ModeInstruments& instruments, GraphSP* caller, QWidget* parent = nullptr);

  QGroupBox* frameacq;
  QComboBox* ComboMode;
  QGroupBox* FrameScan;
  QGroupBox* FrameScanMode;
  QRadioButton* ExcitationOpt;
  QRadioButton* EmissionOpt;
  QGroupBox* FrameScanParam;
  QLineEdit* TextLowerEnd;
  QLineEdit* TextUpperEnd;
  QComboBox* ComboSpeed;
  QLineEdit* TextScanRepeat;
  QComboBox* ComboAcqDuration;
  QGroupBox* exslitframe;
  std::array<QRadioButton*, 4> ExMS{};  // 1..3
  QGroupBox* frameshutter;
  QComboBox* Comboshutter;
  QGroupBox* FrameFixedWave;
  std::array<QRadioButton*, 2> Opt{};  // "Single", "Multiple"
  QLineEdit* TextFixedWave;
  QLineEdit* TextFixedWaveEnd;
  QLineEdit* TextFixedWaveStep;
  QLabel* BeginLabel;
  QLabel* EndLabel;
  QLabel* StepLabel;
  QGroupBox* emslitframe;
  std::array<QRadioButton*, 4> EmMS{};  // 1..3
  QGroupBox* FrameCorrection;
  QRadioButton* OptRefCorrection;
  QRadioButton* OptNoCorrection;
  QGroupBox* Frameoptions;
  QCheckBox* cTrigger;
  QCheckBox* Reference;
  QCheckBox* Checkpmx10;
  QCheckBox* Checkstep;
  QCheckBox* Checkreverse;
  QCheckBox* CheckRecordHV;
  QGroupBox* FrameCD;
  QComboBox* Listgaincd;
  QLineEdit* tAnisoCal;
  QGroupBox* FrameBaseLine;
  QPushButton* Record;
  QCheckBox* CheckBaseDone;
  QPushButton* OK;
  QPushButton* Cancel;

  void ShowScanSetup();
  // The range boxes stored for the scanned monochromator when they pass the checks.
  bool StoreScanRange(bool warn);
  bool StoreScanSetup();
  // The boxes kept in single precision, as typed.
  struct TypedScanBoxes {
    float anisotropy = 0, lower = 0, upper = 0;
  };
  // Says why a box whose number is kept in single precision cannot be taken, if one cannot: true
  // then. `typed` receives what they hold.
  bool typedRefused(TypedScanBoxes& typed);
  // The checks of StoreScanSetup, in their order, with their messages and the corrections they
  // make to the boxes; nothing is stored; `typed` receives the single-precision boxes. True when one refuses: OK and Record ask their
  // question only once every check has passed, so that no Yes leads to a refusal.
  bool refusesScanSetup(TypedScanBoxes& typed);
  void LayoutForMode(std::int16_t mode);
  void OK_Click();
  void Record_Click();
  void ComboMode_Click();
  // Selects a scan-mode option and runs its Click: as a user's click once the option guard is
  // up, else only the layout that follows the option.
  void selectScanMode(bool emission);
  void ScanMode_Click(bool emission);
  void Opt_Click(int index);

  std::int16_t SelectedMode = 0;
  bool RecordAsked = false;  // Record stored the set-up: the base line is to be recorded

 protected:
  // The number boxes take digits only: any other character is dropped with a beep.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  std::int16_t chosenMode() const;
  // The range boxes through the rules: corrected, beeped and warned about as the rules say;
  // false when they refuse (`values` then unset).
  bool checkScanRange(bool warn, ScanRangeValues& values, ScanRangeBoxes& boxes);
  // "... will be cleared. Do you want to continue ?" for what the window holds of what is to be
  // cleared: true when nothing is, or on Yes.
  bool mayClear(bool plots, bool blank, bool baseLine);
  // A ZEL-450 or a ZEL-200/M: stepped scans.
  bool stepped() const { return instruments_.installation().scanningSpectrometer(); }
  daq::ModeInstruments& instruments_;
  GraphSP* caller_;
  std::int16_t scanMonoAtOpen_ = 0;
  bool modeLoading_ = false;
  bool optionGuard_ = true;
};

// Shows the dialog modally for the window, on the window's instruments.
void ShowScanSetupDialog(GraphSP& caller);

}  // namespace spectra
