#pragma once
// The acquisition set-up dialog of the kinetics window, SetUp3 (" Data Acquisition Setup"): the
// signal type, channels, references and display option of both channel sets, the live search of
// their reference levels and G factor, up to three time bases, the trigger and the titration
// mode.
//
// The dialog edits a working copy of gScopeSettings. OK checks everything first and only then
// stores the set-up, the reference levels and the CD gain, re-applies the detector settings and
// has the window it was opened for prepare its acquisition again (InitDMA). What is installed and
// the detectors come from the instruments the dialog is handed. Cancel, Escape
// and the close box leave every global as it was when the dialog opened, including what a live
// search or a signal type changed meanwhile.

#include <QDialog>
#include <array>
#include <cstdint>

#include "acq/acquisition_setup.h"
#include "acq/daq_names.h"
#include "daq/scope_settings.h"
#include "daq/setup_form.h"
#include "daq/ui/signal_set_controls.h"

class QScrollArea;
class QTimer;

namespace graph {
class GraphWindow;
}  // namespace graph

namespace daq {
class LiveReferenceSearchControls;
}  // namespace daq

namespace acq {

class KineticsInstruments;

class SetUp3 : public QDialog, public SignalSetControls {
  Q_OBJECT
 public:
  // Builds the controls and loads the dialog from gScopeSettings for the acquisition of
  // `instruments` (which outlive it). caller: the window whose set-up this is; an OK has it
  // prepare its acquisition again (InitDMA).
  explicit SetUp3(KineticsInstruments& instruments, QWidget* parent = nullptr,
                  graph::GraphWindow* caller = nullptr);
  ~SetUp3() override;

  // ===== Controls (objectName = member name; arrays as "<name>_<index>") ===================
  // The two signal sets: SignalSetControls.
  QGroupBox* adsettings;
  QCheckBox* Checktitmode;
  QCheckBox* Checkpmx10;
  QCheckBox* cTrigger;
  QGroupBox* FrameTimeBase;
  std::array<QRadioButton*, 4> SamplingPeriodOpt{};
  std::array<QComboBox*, 4> ComboPeriod{};
  std::array<QLabel*, 4> LabelT0{};
  std::array<QLineEdit*, 4> TextT1{};
  std::array<QLineEdit*, 4> TextPts{};
  QLabel* LabelFirst;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* bOK;
  QPushButton* bCancel;
  QTimer* Timer1;  // 500 ms while a live search runs

  // ===== Event handlers (each control array shares one, given the element's index) ==========
  void bOK_Click();
  void bCancel_Click();
  void ComboMode_Click(int Index);
  void CN_Click(int Index);
  void cRef_Click(int Index);
  void cTrigger_Click();
  void Checktitmode_Click();
  void ComboPeriod_Click(int Index);
  void SamplingPeriodOpt_Click(int Index);
  void CheckPointsEntry(int Index);  // Enter in TextPts, or leaving it
  bool EndTimeToPoints(int Index);   // Enter in TextT1, or leaving it; false when refused
  void RunI0_Click(int Index);
  void RunG_Click(int Index);
  void Timer1_Timer();
  // True when the dialog may close; otherwise says why (a V0 search runs).
  bool Form_QueryUnload();

  // The record being edited.
  const ScopeSettings& workingCopy() const { return work_; }

  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Shown, its sets settled: the dialog takes the size they need.
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  void buildSet(int s);
  void buildTimeBase();
  void Form_Load();
  // The controls' state from the widgets, and back (signals of the widgets blocked).
  void pull();
  void push();
  void pullRows();
  void pushRows();
  void fitHeight();
  std::int16_t modeOf(int s) const;
  std::string caption() const;
  void restoreGlobals();

  AcquisitionSetupForm form_;
  TimeBaseRows rows_;
  ScopeSettings work_;
  bool loading_ = true;
  daq::LiveReferenceSearchControls* liveSearch_ = nullptr;
  QScrollArea* scroll_ = nullptr;  // the controls, within the screen
  // What the dialog may change before OK, as it was at load.
  spectro::ChannelReferences savedReferences_;
  std::int16_t savedGainIndex_ = 0;
  bool settled_ = false;  // OK committed, or Cancel restored
  KineticsInstruments& instruments_;
  graph::GraphWindow* caller_ = nullptr;
};

// Shows SetUp3 for the window that asked and the instruments it acquires from, modally over the
// main window (or on its own).
void ShowSetUp3(graph::GraphWindow& caller, KineticsInstruments& instruments);

}  // namespace acq
