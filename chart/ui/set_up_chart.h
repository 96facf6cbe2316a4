#pragma once
// The chart recorder's set-up dialog, SetUpChart (" Data Acquisition Setup"): the signal type,
// channels, references and display option of both channel sets with their live V0 and G-factor
// search, the sampling period with the time window and displayed points, the run time, the
// trigger and the ZEL-450 shutter mode.
//
// OK builds the whole record and every reference value first and stores them only when nothing
// failed, then has the window it was opened for take the set-up (InitDMA). Cancel and any
// other close leave every global as it was when the dialog opened.

#include <QDialog>
#include <array>
#include <cstdint>

#include "chart/chart_settings.h"
#include "chart/chart_setup.h"
#include "daq/mode_instruments.h"
#include "daq/scope_settings.h"
#include "daq/setup_form.h"
#include "daq/ui/signal_set_controls.h"

class QTimer;

namespace daq {
class LiveReferenceSearchControls;
}  // namespace daq

namespace graph {
class GraphWindow;
}  // namespace graph

namespace chart {

class SetUpChart : public QDialog, public daq::SignalSetControls {
  Q_OBJECT
 public:
  // Builds the controls and loads the dialog from gChartSettings, for the instruments of the
  // window (they outlive the dialog). caller: the window whose set-up this is; an OK has it take
  // the set-up (InitDMA).
  explicit SetUpChart(daq::ModeInstruments& instruments, QWidget* parent = nullptr,
                      graph::GraphWindow* caller = nullptr);
  ~SetUpChart() override;

  // ===== Controls (objectName = member name; arrays as "<name>_<index>") ===================
  // The two signal sets: SignalSetControls.
  QGroupBox* Frame1;  // "Advanced settings"
  QCheckBox* cTrigger;
  QCheckBox* Checkpmx10;
  QGroupBox* Frame3D2;  // "Record Time (d-h:m:s)"
  QCheckBox* CheckUseRunTime;
  QLineEdit* TextRunTime;
  QGroupBox* frameshutter;
  QComboBox* Comboshutter;
  QGroupBox* fTimeBase;
  QComboBox* ComboPeriod;
  QLineEdit* TextT1;
  QLineEdit* TextPts;
  QPushButton* bOK;
  QPushButton* bCancel;
  QTimer* Timer1;  // 500 ms while a live search runs

  // ===== Event handlers ========================================================================
  void bOK_Click();
  void bCancel_Click();
  void ComboMode_Click(int Index);
  void CN_Click(int Index);
  void cRef_Click(int Index);
  void ComboPeriod_Click();
  void CheckUseRunTime_Click();
  void ApplyDisplayedPoints();  // Enter in TextPts, or leaving it
  bool ApplyTimeWindow();       // Enter in TextT1, or leaving it; false when refused
  void RunI0_Click(int Index);
  void RunG_Click(int Index);
  void Timer1_Timer();
  // True when the dialog may close; otherwise says why (a V0 search runs).
  bool Form_QueryUnload();

  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void buildSet(int s);
  void Form_Load();
  void pull();
  void push();
  void pullTimeBase();
  void pushTimeBase();
  std::int16_t modeOf(int s) const;
  void restoreGlobals();

  daq::ModeInstruments& instruments_;
  daq::AcquisitionSetupForm form_;
  ChartTimeBase timeBase_;
  ChartSettings loaded_;
  bool loading_ = true;
  bool periodReady_ = false;
  daq::LiveReferenceSearchControls* liveSearch_ = nullptr;
  spectro::ChannelReferences savedReferences_;
  std::int16_t savedGainIndex_ = 0;
  bool settled_ = false;
  graph::GraphWindow* caller_ = nullptr;
};

// Shows SetUpChart modally over the main window, for the caller's instruments.
void ShowSetUpChart(graph::GraphWindow& caller, daq::ModeInstruments& instruments);

}  // namespace chart
