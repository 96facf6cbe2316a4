#pragma once
// The chart recorder window Graph5 ("Chart Recorder 1", kind 5, one instance at most): the
// scrolling strip of up to seven signals acquired continuously from the board, the record files
// that keep a whole run, the markers, the overview bar and the menus.
//
// Spread over three files: chart_window.cpp (controls, life cycle, keys, display members),
// chart_window_run.cpp (set-up, what the run shows, markers), chart_window_menus.cpp
// (menus, saving, printing). The logic lives in chart/ (chart_acquisition.h for the run,
// chart_run.h, chart_record.h, chart_markers.h, chart_comment.h).

#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_acquisition.h"
#include "chart/chart_markers.h"
#include "chart/chart_record.h"
#include "chart/chart_run.h"
#include "chart/chart_settings.h"
#include "daq/mode_instruments.h"
#include "graph/acquisition_window.h"
#include "graph/recent_files_menu.h"
#include "graph/trace_markers.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/window_menus.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace graph {
class LegendLabel;
}

namespace chart {

// Makes Device > Chart Recorder (graph::OpenModeWindow(5)) open this window on the instruments,
// which outlive it.
void RegisterChartWindow(daq::ModeInstruments& instruments);

class Graph5 : public graph::GraphWindowBase,
               public graph::AcquisitionWindow,
               public graph::RecentFilesMenuHost {
  Q_OBJECT
 public:
  explicit Graph5(daq::ModeInstruments& instruments, QWidget* parent = nullptr);
  ~Graph5() override;

  // ===== Controls (objectName = member name; arrays as "<name>_<index>") ===================
  QAction* mImpJasco;

  QGroupBox* AcqFrame;  // "Scope", "Scope (with Trigger)"
  QPushButton* brun;
  QPushButton* bpause;
  QPushButton* bstop;
  QCheckBox* RecordScan;  // "Record"
  QLabel* AcqState;
  QGroupBox* FrameMarkers;
  QPushButton* RecordMarker;
  std::array<QPushButton*, 2> IncDecMarker{};  // 0 "-", 1 "+"
  QLineEdit* MarkerTextBox;
  QCheckBox* ShowMarkerOpt;
  QGroupBox* fAutoRun;  // "AutoSave"
  QCheckBox* Checktrace;
  QPushButton* bSavePlusSetup;
  QGroupBox* Frame1;                               // "Active files"
  std::array<graph::LegendLabel*, 8> Filesname{};  // 1..7
  QLabel* Curfile;
  QLabel* Curfile2;
  QGroupBox* FrameInfo;  // "File info"
  QCheckBox* DisplayInfo;
  QLabel* FilePts;
  QLabel* FileBytes;
  QPushButton* CommentsButton;
  QLabel* TimeStep;
  QFrame* ScrollPanel;
  QLabel* ScrollLabel;
  QFrame* ScrollRect;
  platform::ClockTimer* Timerch;  // the run's slow-mode timer

  // ===== State ===============================================================================
  ChartSettings Settings;  // the window's copy of gChartSettings
  ChartMarkers Markers;
  graph::MarkerPoints MarkerPlot;
  ChartAcquisition* Acquisition;  // the run: it says whether the window acquires

  // ===== Life cycle, keys and display (chart_window.cpp) ==========================================
  void Form_Activate() override;
  bool acquiring() const override { return Acquisition->active(); }
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  std::optional<platform::MsgRequest> closeRefusal(std::int16_t reason) const override;
  void Form_Unload() override;
  // KeyCode as the platform numbers keys (letters upper case, 38/40 Up/Down), Shift bits 1
  // Shift, 2 Ctrl, 4 Alt. True when the key goes no further.
  bool Form_KeyDown(int KeyCode, int Shift);
  void Filesname_MouseDown(int Index, int Shift);
  void DisplayInfo_Click();
  // The overview rectangle dragged to x (pixels in the bar): the X range follows.
  void DragOverview(int x);
  void bChgeScale() override;
  void bCursor() override;
  void bPointer() override;
  void ZoomIn() override;
  void ZoomOut() override;
  void ScaleXButton() override;
  void ScaleYButton() override;
  void ScaleXY() override;
  void ScaleAllX() override;
  void ScaleAllY() override;
  void ScaleAllXY() override;
  void bSetup() override;
  // Point n of slot k (0 outside 1..10 or the slot).
  double ChartPointX(int k, std::int32_t n) const;
  double ChartPointY(int k, std::int32_t n) const;
  void UpdateMarkerValues();
  void setLastFileItem(int index, const std::string& caption, bool visible) override;
  void setLastFileSeparatorVisible(bool visible) override;

  // ===== Acquisition (chart_window_run.cpp) ========================================================
  void InitDMA(std::int16_t Shift) override;
  void brun_Click();
  void bpause_Click();
  void bstop_Click();
  void Timerch_Timer();
  // Stop (a paused run waits for Resume).
  void EndChartAcquisition();
  void UpdateChartFileInfo(std::int32_t n, const std::string& form, double t);
  // The comment of a Run for the spectrometer in use.
  std::string SampleComment() const;

  // ===== Markers (chart_window_run.cpp) ===========================================================
  void ClearChartMarkers();
  void RecordMarker_Click();
  void IncDecMarker_MouseDown(int Index);
  // Enter in MarkerTextBox.
  void MarkerTextBox_Enter();
  void ShowMarkerOpt_Click();
  const ChartRecordFiles& recordFiles() const { return Acquisition->recordFiles(); }

  // ===== Menus, saving and printing (chart_window_menus.cpp) =======================================
  bool SaveExternal(const platform::MayReplace& replaces) override;
  void bExtCmde(std::int16_t& KeyAscii) override;
  void mSaveAs_Click();
  void SavePlusChart();
  void mAnalysis_Click();
  void ToggleComments();

  std::int16_t GridShown = 0;

 protected:
  void layoutWindow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void buildMenus();
  void buildControlPanel();
  void connectMenus();  // chart_window_menus.cpp
  void connectRunControls();
  void connectGraphEvents();
  void drawStrip(const ChartStripView& view);
  // Decimated recorded runs read the shown X range again from their files (previous: the range
  // they were read for) and are redrawn.
  void rereadRecordedRange(const data::AxisRange& previous);
  void drawRunMarkers();
  ChartStripView stripShown() const;
  // The window's traces as a run shows them: the measured points at their times.
  data::PlotSet runView() const;
  void drawMarkerPlot();
  void colourOverviewRect();
  void connectRunQuestions();
  void moveToSelectedMarker(bool focusBox);
  bool recordingNow() const;
  // What the run reports.
  void showRunState(ChartAcquisition::State state, ChartAcquisition::State previous);
  void showRunStarted();
  void showRunStopped();
  void showRunPoints(std::int32_t newPoints, bool redraw);
  void showRunMessage(const std::string& text, ChartAcquisition::MessageKind kind);
  void showRunEnd(std::int32_t acquired, bool readBack);
  std::string caption() const;

  daq::ModeInstruments& instruments_;
  std::int16_t ctrlKeyDown_ = 0;
  std::int16_t millivoltPending_ = 0;
  std::int16_t dragging_ = 0;
  int dragOffset_ = 0;
  std::vector<double> drawnX_, drawnY_;  // what a run draws, at its times (strip or markers)
};

}  // namespace chart
