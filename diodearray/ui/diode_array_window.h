#pragma once
// The diode-array window GraphDAD (" ORVEX Diode Array", window kind 6, one instance at most):
// time-resolved spectra of the ORVEX spectrometer shown as a 3-D surface or as one slice in the
// 2-D graph, with dark and reference spectra, monitoring, a running average of runs and their
// saves as 3-D files. The run, the slices and the saving are logic (diodearray/spectra_run.h,
// spectra_views.h, spectra_saving.h); this window shows them and takes the user's commands.

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>

#include "diodearray/spectra_run.h"
#include "diodearray/spectra_views.h"
#include "graph/acquisition_window.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/view3d.h"
#include "graph/window_3d.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace graph {
class Slice3DController;
}  // namespace graph

namespace diodearray {

// Device > Diode Array (graph::OpenModeWindow(6)) opens this window, over the instruments'
// diode-array driver.
void RegisterDiodeArrayWindow(DiodeArrayInstruments& instruments);

class GraphDAD : public graph::GraphWindowBase,
                 public graph::AcquisitionWindow,
                 public graph::Window3D {
  Q_OBJECT
 public:
  // Its run records through the instruments' driver.
  explicit GraphDAD(DiodeArrayInstruments& instruments, QWidget* parent = nullptr);
  ~GraphDAD() override;

  // ===== Controls (objectName = member name) ===============================================
  QMenu *m2DPlot, *m3DPlot, *mStyle;
  QAction *mSurface, *mLine;

  QGroupBox* ScopeFrame;
  QPushButton *brun, *bstopnow, *Commandmoni;
  QLabel* AcqState;
  QGroupBox* AverageFrame;
  QPushButton *AddToAverage, *ClearAverage, *ShowHideAverage;
  QCheckBox *Checkautoavg, *CheckAddShow;
  QLabel* AverageLabel;
  QGroupBox* fAutoRun;
  QCheckBox *Checktrace, *Checkaverage;
  QPushButton* bSavePlusSetup;
  QGroupBox* Framedark;
  QPushButton *CommandRdark, *Commandshdark, *CommandCldark;
  QGroupBox* Frameref;
  QPushButton *Commandrref, *Commandshref, *Commandclref;
  QPushButton* CommandD;
  QGroupBox* Frame2D;
  QRadioButton *Optionwave, *Optiontime;
  QLineEdit* Text2dfrom;
  QLabel* Labelat;
  QToolButton *d2left1, *d2left2, *d2right1, *d2right2;
  QPushButton* CommentsButton;
  QLabel* Filesname;  // "Filesname_1": the active file
  graph::View3DControls View3D;
  graph::Slice3DController* slice3D_ = nullptr;  // its rotation, default view and slice pick
  platform::ClockTimer* Timersp;                 // the run's timer

  // ===== State =============================================================================
  SpectraRun Run;
  DiodeArraySpectra& Data() { return Run.data; }
  SliceState Slice;
  std::int16_t Display3D = -1;
  std::int16_t CtrlKeyDown = 0;
  std::int16_t WindowLoading = 0;
  std::int32_t LivePointCount = 0;

  // ===== GraphWindow members ===============================================================
  void bSetup() override;
  void InitAcq() override;
  bool IsAcqReady() override { return Run.IsAcqReady(); }
  // A run, a recording or the monitoring.
  bool acquiring() const override { return Run.runActive() || Run.monitoring(); }
  bool Get_3D_Data(data::Data3D& out) override;
  void bChgeScale() override;
  void bCursor() override;
  void bPointer() override;
  void bExtCmde(std::int16_t& KeyAscii) override;
  void ZoomIn() override;
  void ZoomOut() override;
  void ScaleXButton() override;
  void ScaleYButton() override;
  void ScaleXY() override;
  void ScaleAllX() override;
  void ScaleAllY() override;
  void ScaleAllXY() override;
  void CommentsOK() override;
  bool SaveExternal(const platform::MayReplace& replaces) override;
  void Form_Activate() override;
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  std::optional<platform::MsgRequest> closeRefusal(std::int16_t reason) const override;
  void Form_Unload() override;

  // ===== Run (diode_array_window_run.cpp) ==================================================
  // End-of-run processing: surface and axes (the run then adds to the average and autosaves).
  void trt_pix();
  void brun_Click();
  void bstopnow_Click();
  void Timersp_Timer();
  void EndDiodeArrayAcquisition() { Run.EndDiodeArrayAcquisition(); }
  void SetSaveCommandsEnabled(bool enabled);
  void CommandRdark_Click() { recordReference(true); }
  void Commandrref_Click() { recordReference(false); }
  void Commandshdark_Click() { showHideReference(true); }
  void Commandshref_Click() { showHideReference(false); }
  void CommandCldark_Click() { clearReference(true); }
  void Commandclref_Click() { clearReference(false); }
  void Commandmoni_Click();

  // ===== Views (diode_array_window_views.cpp) ==============================================
  void ExtractSlice(std::int32_t first, std::int32_t last, bool spectrumMode);
  void ExtractSliceAtBox();
  void stepSlice(int step);
  void Optiontime_Click();
  void Optionwave_Click();
  void CommandD_Click();
  void Init3DGraph();
  void Fit3DAxesToSpectra();
  void Show3DDisplay();
  void Show2DDisplay();
  void RefreshAxisBoxes();
  void Commanddefault_Click();
  void Xrot_Click(int index);
  void yrot_Click(int index);
  // The 3-D graph's events: left button picks the slice position; moves give the read-outs.
  void CWGraph3D1_MouseDown(int button, double time, double wavelength, double value);
  void CWGraph3D1_MouseMove(double time, double wavelength, double value);
  // Presses and moves on the 2-D graph: the measuring cursor, the active plot, the read-outs.
  void graphPress(int button, int shift, double x, double y, int cursorNumber);
  void graphMove(double x, double y);
  // The surface drawn from the shown set.
  void plotSurface();

  // ===== Shell (diode_array_window.cpp) ====================================================
  void AddToAverage_Click();
  void ShowHideAverage_Click();
  void ClearAverage_Click();
  void SetAverageControlsEnabled(bool enabled, bool addEnabled);
  void SetRunningState(bool running);
  bool ConfirmUnsavedSpectra(int action);
  // A key before the focused control; true when it must go no further.
  bool Form_KeyDown(int KeyCode, int Shift);
  void mSave_Click();
  void mSaveAs_Click();
  void mSavePlus_Click() { savePlus(false, false); }
  void mAnalysis_Click();
  // The slot set of the view: the average slots 5..8 as 1..4 while the average is shown.
  data::PlotSet viewSlotSet() const;
  // Refuses while a run is active; asks about unsaved spectra ("exit").
  bool closeCheck();
  bool averageShown() const { return Run.data.AverageShown == -1; }
  std::string xUnit() const { return state_.Plots.XUnit; }
  std::string yUnit() const { return state_.Plots.YUnit; }

 protected:
  bool graphKeyDown(int key, int shift) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void layoutWindow() override;

 private:
  DiodeArrayInstruments& instruments_;

  // The run's signals on the controls.
  void connectRun();
  void showRunState(SpectraRun::State state);
  void runStarting();
  void triggerSeen();
  void acquisitionEnded();
  void showLiveColumn(std::int32_t column, bool first);
  void showAverageAdded(std::int16_t count);
  void showAverageRefused();
  // ctrlDAD's OK sets the frames while the window is loaded.
  QMetaObject::Connection framesFollowPanel_;
  void buildMenus();
  void buildControlPanel();
  void connectControls();
  void Form_Load();
  void recordReference(bool dark);
  void restoreAfterRecording(bool dark);
  void showMonitoringOff();
  void showHideReference(bool dark);
  void clearReference(bool dark);
  void monitoringTick();
  void prepareLiveTrace(bool counts);
  void savePlus(bool averageWanted, bool spectraForced);
  void showActiveName(const std::string& name);
  void refreshAverageLabel();
  void applyView3D();
};

}  // namespace diodearray
