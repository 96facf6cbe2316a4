#pragma once
// The Acquire Spectra window GraphSP ("Acquire Spectra 1", kind 4, one instance at most): up to
// ten scanned spectra, the recorded base line (graph plot 1) and the blank (graph plot 2). The
// logic it draws lives in spectra/ (scan_grid.h: grids, slots and stored-spectrum placement;
// spectrum_comments.h; spectra_data.h: its stored spectra and run variables).

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "daq/board_listener.h"
#include "daq/mode_instruments.h"
#include "data/plot_set.h"
#include "graph/acquisition_window.h"
#include "graph/recent_files_menu.h"
#include "graph/trace_window.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/window_keys.h"
#include "graph/ui/window_menus.h"
#include "spectra/spectra_data.h"
#include "spectra/stepped_scan_run.h"
#include "spectra/zel250_scan_run.h"
#include "spectra/zel250_sweep.h"

class QAction;
class QCheckBox;
class QFrame;
class QRadioButton;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace graph {
class LegendLabel;
}

namespace spectra {

// Makes Device > Scanning Spectrometer (graph::OpenModeWindow(4)) open this window on the
// instruments given.
void RegisterSpectraWindow(daq::ModeInstruments& instruments);

class GraphSP : public graph::GraphWindowBase,
                public graph::AcquisitionWindow,
                public graph::TraceWindow,
                public graph::RecentFilesMenuHost {
  Q_OBJECT
 public:
  // What is installed and the spectrometer drivers come from instruments, asked when needed.
  explicit GraphSP(daq::ModeInstruments& instruments, QWidget* parent = nullptr);
  ~GraphSP() override;

  // The instruments the window was opened on (its set-up dialog works on them too).
  daq::ModeInstruments& instruments() const { return instruments_; }

  // ===== Controls (objectName = member name) ===============================================

  QGroupBox* AcqFrame;  // "Spectra", "Spectra (with trigger)"
  QPushButton* gRun;
  QPushButton* gStop;
  QLabel* ScanCount;
  QGroupBox* FrameBaseLine;  // "Ref. Spectr."
  QPushButton* ShowHideBaseLine;
  QGroupBox* FrameBlank;  // "Blank"
  QPushButton* UseAsBlank;
  QPushButton* GetBlankFile;
  QPushButton* ShowHideBlank;
  QPushButton* bSaveBlankAs;
  QCheckBox* SubstractBlank;  // "Substract"
  QPushButton* LegendButton;  // "Se&lector" / "Hide"
  QPushButton* CommentsButton;
  QGroupBox* Frame1;  // "Active files"
  QLabel* Curfile;
  QLabel* Curfile2;
  QFrame* Framefile;                                                 // the legend panel
  std::array<graph::LegendLabel*, data::kMaxSlots + 1> FilesName{};  // "FilesName_1" ...
  QPushButton* filenameview;                                         // "View +" / "View -"
  QPushButton* Remove;
  QPushButton* UndoRemove;
  QGroupBox* fAutoRun;  // "AutoSave"
  QCheckBox* Checktrace;
  QPushButton* bSavePlusSetup;
  QGroupBox* Frame3;
  QRadioButton* DisplayAllOpt;  // "Display All"
  QRadioButton* RedrawOpt;      // "Redraw"
  QRadioButton* AverageOpt;     // "Average"
  QCheckBox* CheckAutoScale;
  QLabel* AcqState;     // "Running", "Stopped", "Waiting for trigger"
  QCheckBox* Check1;    // "Spectre": the raw pulse display, hidden
  QLabel* LabelPulses;  // "Pulses", the caption of Label2, shown once a sweep counts them
  QLabel* Label2;       // pulses counted
  QLabel* Label3;       // "/" and the points a sweep should give (raw display)
  QLabel* Label4;       // points reached (raw display)
  QFrame* BarGraph1;    // progress bar frame
  QFrame* BarGraph2;    // its fill

  // ===== State ===============================================================================
  SpectraData Data;
  data::RemovedPlot Removed;
  SweepState Sweep;         // the ZEL-250 sweep in progress
  SerialZel250 Zel250Port;  // the ZEL-250 and its adaptor, of the window's instruments
  Zel250ScanRun Zel250Run;  // the ZEL-250 run over Data and Sweep
  SteppedInstrumentOnBoard BoardInstrument;  // the ZEL-450/200 through the handed drivers
  SteppedScanRun SteppedRun;                 // the ZEL-450/200 stepped scan over Data and the plots
  std::int16_t BarMax = 0;
  std::int16_t HiddenKeyState = 0;  // 0..3: the raw pulse display is offered at 3
  std::int16_t FullNameView = 0;    // the legend shows full file names
  std::int16_t GridOn = 0;

  // ===== Preparation =========================================================================
  // Prepares the window for the next acquisition after the set-up changed (clear flags, units,
  // X range, frame caption).
  void InitAcq() override;
  // Opens the plots of the coming scan (and its HV plot); false, with a message, when the free
  // slots do not suffice.
  bool AddScanPlot(std::int16_t& BaseLineRun);
  // The active slot's arrays and header rebuilt on the current grid.
  void RebuildActivePlot(std::int16_t& BaseLineRun);
  // Empties every slot and removes the data plots.
  void ClearAllPlots();
  void EnableTraceCommands(std::int16_t On);
  std::string set_comments_ZEL250_spectrum();
  std::string set_comments_ZEL450_spectrum();

  // ===== Blank and base line =================================================================
  void UseAsBlank_Click();
  void GetBlankFile_Click();
  void LoadBlankExt(const data::FileSelection& files) override;
  void ShowHideBlank_Click();
  void bSaveBlankAs_Click();
  void SubstractBlank_Click();
  void ShowHideBaseLine_Click();
  void getboundsbaseline(double& blxmin, double& blxmax);
  // The save dialog's OK: writes the blank while its Save As is pending.
  bool SaveExternal(const platform::MayReplace& replaces) override;
  // The voltmeter's base-line and blank values at the current wavelength.
  void bUpdateVMData() override;

  // ===== Data events, trigger wait and progress bar ===========================================
  // A board data event: the trigger, a block of a ZEL-250 sweep, or one point of a stepped
  // scan, each to its run. An event that no run of the window waits for stops the board and is
  // dropped.
  void acquireddata(const daq::AcquiredBlock& tabdata);
  // A board error or warning: the run ends at once.
  void DAQError();
  // The window hears the board's events (from Run, or from its set-up, to the end of the run).
  void hearBoard();
  bool hearsBoard() const { return boardEvents_.listening(); }
  // Arms the board on the trigger line for one short event; with Wait, lets events run until the
  // trigger came or Stop was pressed (the armed board is then stopped).
  void WaitForScanTrigger(std::int16_t& Wait);
  void InitBargraph(std::int32_t& NbMax);
  void SetBargraph(std::int32_t& Nb);
  // The sweep's pulse counter from StartWavelength, with its read-outs.
  void InitPulsesCounter();
  void UpdateRunStateLabel();
  // ===== Scan runs =============================================================================
  // Run: the ZEL-250 sweep run (returns at its end) or the stepped scan (returns at once).
  void gRun_Click();
  // The ZEL-250 run (Zel250Run) started from the window; returns at its end.
  void RunZel250Scan(std::int16_t& BaseLine, std::int16_t& Trigger);
  // The stepped scan (SteppedRun) started from the window; returns at once.
  void StartSteppedScan(std::int16_t& BaseLine, std::int16_t& Trigger);
  // The window's side of a stepped run's end: back to idle, end-of-run messages.
  void EndSteppedScan();
  // The window back to idle without the end-of-run messages.
  void ResetScanLabels();
  // Records a base line with the installed spectrometer, then restores the user's set-up.
  void recordBaseLine();
  // File > Save +: every plot in legend order to its own Save + file.
  void mSavePlus_Click();
  // The board stopped, errors ignored.
  void stopBoard();

  // ===== Menus (spectra_window_menus.cpp)
  // =========================================================== Save: the active plot over its own
  // file, or the Save As dialog.
  void mSave_Click();
  // Save As: the save dialog over the window's plots; its OK calls SaveExternal.
  void mSaveAs_Click();
  // The window's plots into a new analysis window.
  void mAnalysis_Click();
  // The main window's Save + ribbon (1).
  void bExtCmde(std::int16_t& KeyAscii) override;
  void setLastFileItem(int index, const std::string& caption, bool visible) override;
  void setLastFileSeparatorVisible(bool visible) override;

  // ===== Keys, mouse, legend and axes (spectra_window_view.cpp)
  // ====================================== A key of the window, seen before the control that has
  // the focus (KeyCode as graph::KeyCodeOf gives it, Shift bits 1 Shift, 2 Ctrl, 4 Alt). True when
  // it goes no further.
  bool Form_KeyDown(int KeyCode, int Shift);
  // A legend label: the active plot, with Shift the second one; nothing during a run.
  void FilesName_MouseDown(int Index, int Shift);
  void filenameview_Click();
  void LegendButton_Click();
  // Erase: the active plot, after the unsaved-data question; nothing during a run.
  void Remove_Click();
  void UndoRemove_Click();
  void bChgeScale() override;
  void bCursor() override;
  void bPointer() override;
  void ZoomIn() override;
  void ZoomOut() override;
  // The scale ribbons; while the base line is shown they fit the base line alone.
  void ScaleXButton() override;
  void ScaleYButton() override;
  void ScaleXY() override;
  void ScaleAllX() override;
  void ScaleAllY() override;
  void ScaleAllXY() override;
  std::int16_t GetFilenamewidth() override;
  void GetFramefilenamewidth(std::int16_t& Widthpanel, std::int16_t& Widthauto) override;

  // ===== Life cycle and run controls ==========================================================
  // The main window follows the window; the spectrometer's adaptor or detector sets are set
  // again; the first activation switches the voltmeter to physical units.
  void Form_Activate() override;
  // Refused while a run goes on; else the question about unsaved plots.
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  std::optional<platform::MsgRequest> closeRefusal(std::int16_t reason) const override;
  // Keeps the blank and base-line colours and the display options, releases the window; the
  // last spectra window writes the scan set-up.
  void Form_Unload() override;
  // The main window's "Acquisition Setup": refused while any window acquires.
  void bSetup() override;
  void gStop_Click();
  // Switches the window between idle and running: locks, run buttons, blank and legend commands;
  // a run start clears the stop request. The right to acquire is its runs'.
  void SetScanRunning(std::int16_t r);
  // The window acquires while one lives: a scan is prepared (events run before its run starts,
  // or the window takes a sweep's blocks of its own).
  class PreparingScan {
   public:
    explicit PreparingScan(GraphSP& window);
    ~PreparingScan();
    PreparingScan(const PreparingScan&) = delete;
    PreparingScan& operator=(const PreparingScan&) = delete;

   private:
    QPointer<GraphSP> window_;
  };
  // A scan of the window runs, or is being prepared: its runs say so.
  bool acquiring() const override {
    return preparingScan_ || Zel250Run.active() || SteppedRun.active();
  }

  // The window's caption as message boxes take it.
  std::string caption() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void buildMenus();
  void connectMenus();
  void buildControlPanel();
  void connectLegend();
  void drawBlank();
  void setBlankMeterValue();
  void showDataPlots(bool visible);
  bool askEraseBlank();
  Zel250SweepTarget zel250Target();
  // The raw display's pulse and point read-outs back to 0.
  void resetPulseLabels();
  void showZel250Points(std::int32_t first, std::int32_t last, std::int32_t drawn);
  void connectSteppedRun();
  // A stepped scan's point stored: read-outs, axis, wavelength box, plot and bar.
  void showSteppedPoint(std::int32_t index, double shown, int movedMonochromator);
  void autoscaleTo(double value);
  void endZel250Run(bool ran);
  // The trigger-wait flag and the run-state label of a run's state.
  void showRunState(bool waitingForTrigger, bool running);
  // After a run: run buttons, display mode, bar and wavelengths, the bad-values message and the
  // trace commands.
  void showRunEnded();
  void connectZel250Run();
  // The ZEL-250 run's first plot: a new one, or the active one rebuilt.
  void openZel250Plot();
  // The buffers of the coming sweep and its read-outs.
  void startZel250Sweep(int scan, int total);
  void endZel250Sweep(bool stopped, bool anotherFollows);
  // A sweep that gave no spectrum: its empty plot removed; the spectra before it stay.
  void removeEmptySweepPlot();
  void afterBaseLineScan();
  void autoSave();
  std::int16_t zel250BaseLine_ = 0;  // the run records a base line
  data::DataSetHeader savedSlotHeader_;
  bool baseLineStopped_ = false;
  // Runs once when the stepped scan has ended or was refused (base-line recording).
  std::function<void()> steppedScanEnded_;
  bool preparingScan_ = false;
  void showReadout(double value);
  void stepHiddenSequence(int KeyCode);
  std::int16_t firstActivation_ = 0;
  graph::KeyPreview keys_;
  daq::BoardListener boardEvents_{*this};
  daq::ModeInstruments& instruments_;
};

}  // namespace spectra
