#pragma once
// The Acquire Kinetics window Graph3 ("Acquire Kinetics 1", kind 3, one instance at most): the
// last shot of up to four channels (slots 1..4, slot = channel) and, once shots are averaged,
// their average curves (slots 5..8). The view is held by the caption of ShowHideAverage: "Show"
// while the shots are shown, "Hide" while the averages are.
//
// The window is spread over several files, one per part of its work; each block of members
// below names the file that implements it. The logic that needs no display lives in acq/
// (kinetics_run.h: the run, from Run to the end of the acquisition, with its averaging;
// kinetics_setup.h: acquisition state, sampling and time axes; kinetics_views.h: the slot sets
// of the two views).

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "acq/daq_names.h"
#include "acq/kinetics_run.h"
#include "cond/protocol_run.h"
#include "daq/acquired_block.h"
#include "daq/kinetics_setup.h"
#include "graph/acquisition_window.h"
#include "graph/recent_files_menu.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/window_keys.h"
#include "graph/ui/window_menus.h"
#include "platform/clock.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace graph {
class LegendLabel;
}

namespace acq {

// Makes Device > Transient Recorder (graph::OpenModeWindow(3)) open this window on `instruments`
// (which outlive it): a new Graph3 is shown as a child of the main window, or on its own when
// there is none.
void RegisterKineticsWindow(KineticsInstruments& instruments);

class Graph3 : public graph::GraphWindowBase,
               public graph::AcquisitionWindow,
               public graph::RecentFilesMenuHost {
  Q_OBJECT
 public:
  // Builds the controls and loads the window (Form_Load) in the slot the registry reserved.
  // Its runs acquire from what `instruments` hand them.
  explicit Graph3(KineticsInstruments& instruments, QWidget* parent = nullptr);
  ~Graph3() override;

  // ===== Controls (objectName = member name; arrays as "<name>_<index>") ===================
  // --- Menus ---

  // --- Control panel ---
  QGroupBox* ScopeFrame;  // "Scope", "Scope (with Trigger)"
  QPushButton* brun;
  QPushButton* bstopnow;
  QPushButton* bstopend;
  QCheckBox* cSingleShot;
  QLabel* AcqState;  // empty, "Waiting for Trigger", "Running"
  QGroupBox* AverageFrame;
  QCheckBox* Checkautoavg;  // "Auto Add"
  QCheckBox* CheckAddShow;  // "Add and Show"
  QPushButton* ClearAverage;
  QPushButton* AddToAverage;
  QPushButton* ShowHideAverage;  // "Show" / "Hide": the view
  QLabel* AverageLabel;          // "Number : n"
  QGroupBox* fAutoRun;           // "AutoSave"
  QCheckBox* Checkaverage;       // "Average "
  QCheckBox* Checktrace;         // "Traces"
  QPushButton* bSavePlusSetup;
  QPushButton* CommentsButton;
  QGroupBox* Frame1;                               // "Active files"
  std::array<graph::LegendLabel*, 5> Filesname{};  // 1..4, "FilesName_1" ...
  QLabel* Curfile;                                 // "Curfile_1"
  QLabel* Curfile2;                                // "Curfile_2"
  QGroupBox* Framedcond;                           // " Display" of the impedance runs
  QRadioButton* OptionReIm;
  QRadioButton* Optionny;

  // ===== Acquisition state (see acq/kinetics_setup.h); Running and DataSaved are in state() ==
  KineticsAcquisition Kinetics;

  // ===== Life cycle, keys and display (kinetics_window.cpp) =========================================
  void Form_Activate() override;
  // Cancel := -1 keeps the window: while acquiring (a message), or when the user keeps unsaved
  // curves. UnloadMode 0..4 are the unload reasons, 5 a new set-up (graph::UnsavedDataAction).
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  std::optional<platform::MsgRequest> closeRefusal(std::int16_t reason) const override;
  void Form_Unload() override;
  // A key reaching the window before its controls: KeyCode as the platform numbers keys (letters
  // upper case, 37..40 arrows, 46 Delete), Shift bits 1 Shift, 2 Ctrl, 4 Alt. True when the key
  // must go no further (Ctrl+Alt+S, or the character of a Ctrl combination).
  bool Form_KeyDown(int KeyCode, int Shift);
  // A legend label pressed (any button): the curve at that position becomes active (Shift:
  // second). In the averages view the window keeps channel numbers.
  void Filesname_MouseDown(int Index, int Shift);

  // The averages are shown (ShowHideAverage reads "Hide").
  bool averagesShown() const;
  // The ten-slot set of the current view, as whole-set routines receive it.
  data::PlotSet viewSlotSet() const;

  // Average frame, File menu and Exit for a window at rest (enabled) or acquiring; Add only
  // when addEnabled. Clear and Show need a shot in the average.
  void EnableAverageControls(bool enabled, bool addEnabled);
  // Save, Save As, Save + and the main window's Save+ ribbon.
  void EnableKineticsSaveMenus(bool enabled);
  // Legend label i shows the name of the channel curve at position i (after the run renamed
  // them "Channel<n>").
  void ShowChannelNames();

  // The recent-file entries of the File menu (mLastFile, m2).
  void setLastFileItem(int index, const std::string& caption, bool visible) override;
  void setLastFileSeparatorVisible(bool visible) override;

  // ===== Acquisition preparation (kinetics_window_prepare.cpp) =======================================
  // Takes gScopeSettings and rebuilds channels, curves, time axes, axis range and names;
  // Shift 1 asks nothing about unsaved curves.
  void InitDMA(std::int16_t Shift) override;

  // ===== Plot transfer and image copies (kinetics_window_transfer.cpp) ===============================
  // Analysis: the curves of the view go to a new analysis window, in file units.
  void mAnalysis_Click();
  void ImageCopy_Click();
  void ImageSave_Click();

  // ===== Measuring cursor, graph keys and Comments window (kinetics_window_cursor.cpp) ===============
  // The window's events call these and the detector set-up below; they are virtual so that a
  // variant of the window (or a test) can stand in for them.
  // The shared key handler for the curves of the view; in the averages view the active and
  // second slot come back as channel numbers.
  virtual void HandleGraphKeys(int KeyCode, int Shift);
  // Graph presses: on a cursor (cursor number from 1), or on a plot or the plot area.
  virtual void PlaceCursor(int Button, double X, double Y, int CursorNumber);
  virtual void MoveCursor(int Button, double X, double Y);
  // Legend position of the plot the measuring cursor is snapped to, 0 when none.
  virtual std::int16_t FindCursorSample();
  virtual void ShowCursorReadout(double X, double Y);
  // CommentsButton: the Comments window for the active curve of the view.
  virtual void ToggleComments();

  // ===== Display commands (kinetics_window_commands.cpp) =============================================
  // The GraphWindow members that the main window's ribbons, the axis code and the Comments
  // window call by name. Each hands the curves of the view to a shared graph routine: the scale
  // commands on the active curve or on all curves take the curves shown (the averages in the
  // averages view); the X autoscales, the zoom, the grid, the zero axis and the plot styles the
  // window's data as stored.
  void bChgeScale() override;
  void bCursor() override;
  void bPointer() override;
  // 1: Save + as the menu; anything else: nothing.
  void bExtCmde(std::int16_t& KeyAscii) override;
  void ZoomIn() override;
  void ZoomOut() override;
  void ScaleXButton() override;
  void ScaleYButton() override;
  void ScaleXY() override;
  void ScaleAllX() override;
  void ScaleAllY() override;
  void ScaleAllXY() override;
  // The Comments window's text becomes the comment of the active curve of the view.
  void CommentsOK() override;
  // The four channel curves of the view, with the window's slot numbers.
  data::PlotSet channelCurves() const;
  // The milli display of X or Y (graph::kSetMilliUnit or graph::kSetUnits): the shots and their
  // averages converted together, the curves of the view drawn again.
  void SetXDisplayUnit(const std::string& request);
  void SetYDisplayUnit(const std::string& request);

  std::int16_t GridShown = 0;  // Options > Grid

  // ===== Detector set-up (kinetics_window_detector.cpp) ==============================================
  // Ctrl+Alt+S: the gain and offset advanced set-up, modal.
  virtual void ShowSpecialSetup();
  // At activation, with a ZEL-250 connected: the detector adaptor takes the kinetics mode.
  virtual void ApplyAdaptorForKinetics();
  // At activation, with a ZEL-450 installed: gains and high voltages of both detector sets.
  virtual void ApplyDetectorSetsForKinetics();

  // ===== The run (kinetics_window_run.cpp) =======================================================
  // The run works on Kinetics and the window's curves and flags; the window starts it, answers
  // its questions and shows what its signals report.
  KineticsRun* Acquisition;

  // Run: the run starts (nothing while any acquisition runs), with the wavelengths of the main
  // window for the channels' header comments.
  void brun_Click();
  // Stop Now: the source stopped (errors ignored) and the acquisition ended at once.
  void bstopnow_Click();
  // Stop at End: the acquisition ends once the current shot is complete.
  void bstopend_Click();
  // The acquisition set-up dialog (or, with the conductimeter, the conductimetry dialog), modal.
  void bSetup() override;
  // Armed and waiting for the trigger of the next shot (the run's state).
  bool IsAcqReady() override;
  // The run measures (a kinetics acquisition or an impedance spectrum).
  bool acquiring() const override { return Acquisition->measuring(); }
  // The window's and the main window's controls locked for a run (running -1) or freed (0).
  void SetKineticsRunState(std::int16_t running);
  // Redraws points first .. last - 1 of every shown channel.
  void PlotAcquiredPoints(std::int32_t first, std::int32_t last);
  // End of a shot with the "Traces" autosave on: the Save + of the last shots, with the
  // overwrite question off meanwhile (kinetics_window_save.cpp).
  virtual void AutoSaveShot();

  // ===== Shot averaging (kinetics_window_average.cpp) ================================================
  // Add (also Auto Add at the end of a shot): the last shots of the shown channels go into
  // their averages; "Number : n"; with "Add and Show" the averages are shown; with the
  // "Average " autosave on, a Save + of the averages once per new count.
  void AddToAverage_Click();
  // Switches between the shots view ("Show") and the averages view ("Hide"): legend labels,
  // curves drawn, the Comments window's curve, the measuring cursor. Nothing without an average.
  void ShowHideAverage_Click();
  // Asks, then clears the averages.
  void ClearAverage_Click();
  // Before a set-up empties the averages: Clear's question when there are any.
  bool mayClearAverages() override;
  // The averages emptied (count 0, a new Save + average series), the shots view shown.
  void clearavg() override;

  // ===== Saving (kinetics_window_save.cpp) ===========================================================
  // Save and Save As of the curves of the view (the averages in the averages view).
  void mSave_Click();
  void mSaveAs_Click();
  // Called by the save dialog's OK: the first selected curve of the view (or the selected ones
  // as one multi-column file). With no curve selected it saves nothing and says so.
  bool SaveExternal(const platform::MayReplace& replaces) override;
  // Save +: every shown curve to its own numbered file in the Save + folder. traces: the last
  // shots whatever the view; average: the averages whatever the view (traces wins); neither:
  // the curves of the view. Only a beep while nothing was acquired since the set-up.
  void SavePlusKinetics(bool average, bool traces);
  // Legend label i shows the shortened file name of the curve of the view at position i.
  void ShowViewFileNames();

  // ===== Conductimetry protocols (kinetics_window_cond.cpp) ======================================
  // With the conductimeter installed the run polls the impedance spectrum (RunZpot, from the
  // measurement window) and the Vorlex kinetics (from Run, run after run) on the potentiostat;
  // Timer1 polls the rows every 100 ms, and the window draws them when the channel stops.
  void RunZpot() override;
  // The channel and the polling stopped; what was received is not shown.
  void StopProtocol() override;
  void Timer1_Timer();
  // The rows of a finished run kept and drawn (modedisplay 1 Nyquist, 2 ReZ/-ImZ).
  void Get_ZpotData(const std::vector<float>& Buffer, std::int32_t NbPts, std::int16_t modedisplay);
  void Get_VorlexData(const std::vector<float>& Buffer, std::int32_t NbPts,
                      std::int16_t modedisplay);
  void PlotImpedanceData(std::int16_t mode);
  void PlotVorlexData();
  void Optionny_Click();
  void OptionReIm_Click();

  platform::ClockTimer* Timer1;  // the run's poll of the protocol
  cond::ZpotData ZpotKept;
  cond::VorlexData VorlexKept;

 protected:
  void layoutWindow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Lets keys typed in `widget` and its children reach Form_KeyDown first. The window's own
  // controls have it; a control added later needs this call.
  void installKeyPreview(QWidget* widget);

 private:
  // "Do you really want to clear average ?": true unless No.
  bool askToClearAverages();
  KineticsInstruments& instruments_;
  void Form_Load();
  void buildMenus();
  void buildControlPanel();
  void connectGraphEvents();
  // The menu items of the display commands (kinetics_window_commands.cpp).
  void connectDisplayCommands();
  void connectAverageCommands();  // kinetics_window_average.cpp
  void connectSaveCommands();     // kinetics_window_save.cpp
  void connectCondCommands();     // kinetics_window_cond.cpp
  // After a shared routine worked on a view of the curves: the active and second curve back as
  // channel numbers, the Y unit and the comments it changed kept.
  void takeBackView(const data::PlotSet& view);
  // The curves of the view drawn again from their slots.
  void redrawView();
  void graphPress(int shift, double x, double y);
  std::string caption() const;

  void connectRun();  // kinetics_window_run.cpp
  // The run's signals on the controls.
  void showRunState(KineticsRun::State state);
  void showRunStarting();
  void showRunStarted();
  void showRunEnded();
  void showRunMessage(const std::string& text, KineticsRun::MessageKind kind);
  void showShotInProgress();
  // The averages hold `count` shots: label and buttons, the averages shown (Add and Show) or
  // drawn again, the X scale and the Comments window.
  void showAverageAdded(std::int16_t count);

  std::int16_t firstActivation_ = 0;  // from load to the end of the first activation
  graph::KeyPreview keys_;
};

}  // namespace acq
