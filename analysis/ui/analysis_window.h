#pragma once
// The analysis window Graph1 ("Analyse n", kind 1, any number of instances): up to ten traces
// or one 3-D data set, loaded from files, handed over by other windows through the exchange
// buffer, or simulated.
//
// The window is spread over several files, one per part of its work; each block of members
// below names the file that implements it. The logic that needs no display lives in analysis/
// (analysis_fields.h: the window's own fields; analysis_traces.h: what is done with them).
// Later work adds its members in a block of its own, with its file.

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>

#include "analysis/analysis_fields.h"
#include "graph/analysis_window.h"
#include "graph/recent_files_menu.h"
#include "graph/save_dispatch.h"
#include "graph/trace_window.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/overview_bar.h"
#include "graph/ui/view3d.h"
#include "graph/ui/window_menus.h"
#include "graph/window_3d.h"
#include "graph/window_registry.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace fit {
class FitSession;
}

namespace graph {
class LegendLabel;
class Slice3DController;
}

namespace analysis {

// Makes OpenModeWindow(1) create analysis windows: a new Graph1 is shown as a child of the main
// window, or on its own when there is none. Also gives the load and save roads their stand-in
// dialogs where no dialog is installed.
void RegisterAnalysisWindow();

class Graph1 : public graph::GraphWindowBase,
               public graph::TraceWindow,
               public graph::AnalysisWindow,
               public graph::Window3D,
               public graph::RecentFilesMenuHost,
               public graph::TraceSaveWindow {
  Q_OBJECT
 public:
  // Builds the controls and loads the window (Form_Load) in the slot the registry reserved,
  // taking its contents from the files its opener handed, else from the source it prepared.
  explicit Graph1(const graph::WindowSource& source = {}, QWidget* parent = nullptr);
  ~Graph1() override;

  // ===== Controls (objectName = member name; arrays as "<name>_<index>") ===================
  // --- Menus ---
  QAction* mdicro;
  QMenu* mSetXAxis;
  QAction* mUnitX;
  QAction* mMilliUnitX;
  QAction* mXLinear;
  QAction* mXLog;
  QMenu* mYaxis;
  QAction* mUnitY;
  QAction* mMilliUnitY;
  QAction* my;  // separator under the Y unit items
  QAction* mYLinear;
  QAction* mYLog;
  // Processing and fit commands. Until their commands join the menu bar they are kept here, so
  // that the window's rules on them (enabled by the active trace, hidden for wavelengths) hold.
  QMenu* mMath;
  QAction* mmulti;    // the "&Multi-Exponential" menu of Tools
  QAction* mSimplex;  // its multi-exponential fit command
  QAction* mOrder2;
  QAction* mAverageFilter;
  QAction* mIntegral;
  QAction* mAverageValue;
  QAction* mChangeT0;
  QAction* mVertLines;
  QAction* mt;  // separator
  QAction* mLogSampling;
  QAction* mTranslate;

  // --- Control panel ---
  QFrame* Framefile;                                // the legend
  std::array<graph::LegendLabel*, 11> FilesName{};  // 1..10, "FilesName_1" ...
  QLabel* Curfile1;                                 // "Curfile_1"
  QLabel* Curfile2;                                 // "Curfile_2"
  QPushButton* CommentsButton;
  QGroupBox* Frame2;  // "File info": DisplayInfo with the file size labels
  graph::OverviewBarControls Overview;
  QGroupBox* FrameMarkers;
  QCheckBox* ShowMarkerOpt;
  QGroupBox* Frame2D;
  QPushButton* CommandD;           // "3D display"
  graph::GraphWidget* cwgrapherr;  // the residual graph of a fit
  graph::View3DControls View3DControls;
  graph::Slice3DController* slice3D_ = nullptr;  // its rotation, default view and slice pick

  // ===== Fields (analysis_fields.h); the traces and ranges are in state() ==================
  AnalysisFields Fields;
  data::PlotSet& Plots() { return state_.Plots; }

  // ===== Life cycle, keys and menus that open windows (analysis_window.cpp) ========================
  void Form_Activate() override;
  // Cancel := -1 keeps the window: a fit window is open, or the user keeps unsaved data.
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  std::optional<platform::MsgRequest> closeRefusal(std::int16_t reason) const override;
  void Form_Unload() override;
  // KeyCode as the platform numbers keys (letters upper case, 37..40 arrows, 46 Delete),
  // Shift bits 1 Shift, 2 Ctrl, 4 Alt. True when the key is taken.
  bool Form_KeyDown(int KeyCode, int Shift);
  // A legend label pressed: that trace becomes the active one (Shift: the second).
  void FilesName_MouseDown(int Index, int Shift);

  // Ctrl+Alt+S: the gain and offset advanced set-up, modal.
  virtual void ShowSpecialSetup();
  // The simulation trace of a window opened with no source.
  virtual void bSimul();

  // Enables or disables the processing commands (flag not 0: enabled).
  void EnableProcessingMenus(std::int16_t flag);
  // X and Y axis menus for XUnit.
  void SetXAxisMenus();
  // Ends the fit display (the residual graph goes away).
  void CloseFitDisplay();
  // The legend shown with the side panel while the window holds traces.
  void ShowLegendPanel();
  // Shows the markers frame by its rule.
  void UpdateMarkersFrame();
  // The markers of the active trace drawn as graph plot 3 (rebuild: from the stored markers).
  void ShowActiveMarkers(std::int16_t Rebuild);
  // The 3-D data set shown as a surface.
  void Show3DView();

  // Legend widths: 16 characters (55 with full names), panel 140.
  std::int16_t GetFilenamewidth() override;
  void GetFramefilenamewidth(std::int16_t& Widthpanel, std::int16_t& Widthauto) override;
  std::string GetUnitX() override;
  bool Get_3D_Data(data::Data3D& out) override;
  bool GetExportParam(std::vector<double>& x, std::vector<double>& y,
                      std::int32_t& numpts) override;
  // File > "&Dicroprot file": only a CD spectrum (nm, MilliDegree) is exported.
  void mdicro_Click();
  void SetFitCommandEnabled(const std::string& item, bool enabled) override;

  // recent-file entries of the File menu
  void setLastFileItem(int index, const std::string& caption, bool visible) override;
  void setLastFileSeparatorVisible(bool visible) override;

  // ===== Loading, adding and saving traces (analysis_window_files.cpp) ==============================
  // Replaces the window's contents by the files (one 3-D data set when they are one).
  void LoadExternal(const data::FileSelection& files) override;
  // Adds the files' traces to those shown.
  void AddExternal(const data::FileSelection& files) override;
  // The save dialog's OK: writes the 3-D data set or the selected traces.
  bool SaveExternal(const platform::MayReplace& replaces) override;
  // The Comments window's Valid: its text becomes the comment of the active trace (or set).
  void CommentsOK() override;

  void mLoad_Click();
  void mFileAdd_Click();
  void mSave_Click();
  void mSaveAs_Click();
  void mSavePlus_Click();
  void SaveAs3D();
  void CommentsButton_Click();
  void PrintGraph_Click();
  void ImageCopy_Click();
  void ImageSave_Click();
  void mLastFile_Click(int Index);
  // Save + from the main window's ribbon (1); 255 is the Difference command.
  void bExtCmde(std::int16_t& KeyAscii) override;

  // The save roads' view of the window.
  data::PlotSet& saveTraces() override { return state_.Plots; }
  std::string saveCaption() const override;
  data::AxisRange displayedRange() override;
  void refreshSavedLegend() override;
  graph::RecentFilesMenuHost* saveRecentMenu() override { return this; }
  QObject* saveCallerObject() override { return this; }

  // ===== Scales and display units (analysis_window_scale.cpp) =======================================
  void bChgeScale() override;
  void ZoomIn() override;
  void ZoomOut() override;
  void ScaleAllX() override;
  void ScaleAllY() override;
  void ScaleAllXY() override;
  void ScaleXButton() override;
  void ScaleYButton() override;
  void ScaleXY() override;
  // After a unit change by Factor on "X" or "Y": the vertical lines, the base lines and the
  // displayed markers follow.
  void ScaleWindowExtras(const std::string& Axis, double Factor);

  // ===== Vertical lines and base-line drawing (analysis_window_lines.cpp) ============================
  std::array<QFrame*, 5> PanelVert{};  // "PanelVert_0" ...
  std::array<QLineEdit*, 5> TextVL{};  // "TextVL_0" ...
  std::array<QLabel*, 5> LabelVL{};    // "LabelVL_0" ...
  // Switches the vertical-line mode.
  void bVertLines() override;
  void mVertLines_Click();
  // Redraws the five lines and places their panels.
  void UpdateVertLines(std::int16_t Showvertlines, graph::GraphWidget* graphid) override;
  // EdgeState of line i from the displayed range, and its label's colour.
  void MarkVertLineEdge(std::int16_t i);
  // Click on a line's panel or label: selects line i, or releases it.
  void PanelVert_Click(int i);
  // Typed position: Enter moves line i; other keys are filtered. False when the key is dropped.
  bool TextVL_KeyPress(int i, int& KeyAscii);
  // X step of the active trace between lines 0 and 2 (FitFirstIndex, FitLastIndex, fit origin).
  float GetDX();
  // Base line n (1 or 2) drawn as graph plot n, clipped to the displayed rectangle.
  void DrawBaselineSegment(float Slope, float Offset, graph::GraphWidget& Graph, int PlotNumber,
                           std::int16_t& Shown);

  // ===== Smoothing, resampling, base lines and difference (analysis_window_processing.cpp) ==========
  QMenu* mTools;
  QMenu* mBaseline;
  QAction* BaselineCompute;
  QAction* BaselineShow;
  QAction* mDifference;
  QAction* mLinearSampling;
  void mAverageFilter_Click();
  // Smooths the active trace over gProcessingParams.SmoothingPoints; true when done.
  bool bAvFilter();
  void bUndoAvFilter();
  void mLinearSampling_Click();
  void mLogSampling_Click();
  void BaselineCompute_Click();
  // The Baseline dialog's Compute: mode 1 point to point, 2 regression, 3 typed parameters.
  void BLCompute(int mode);
  void DoBLSubstract();
  void UndoBLSubstract();
  void CheckShowBaseLine(int Value);
  void ToggleBaselineDisplay();
  void mDifference_Click();
  // The Diff dialog: 1 computes the difference, 2 ends the difference mode.
  void BLCompute_K(std::int16_t& KeyAscii);

  // ===== Erase and Undo, trace arithmetic, averaging, integral, time origin (analysis_window_math.cpp)
  QPushButton* Remove;      // "&Erase"
  QPushButton* UndoRemove;  // "&Undo"
  QAction* maF1pb;
  QAction* maF1pbF2;
  QAction* maF1dF2;
  QAction* mAverage;
  QGroupBox* PanelInt;  // "Tools": the integral or average value
  QLabel* TextInt;
  QPushButton* CloseInt;
  void Remove_Click();
  void UndoRemove_Click();
  // The Math dialog for an operation ("Change Time Origin" included); true when confirmed.
  bool ShowMathDialog(const std::string& OperationName, bool twoTraces);
  void RunMathOperation(int op);  // 0 a.(File 1) + b, 1 a.(File 1) + b.(File 2), 2 ratio
  void mAverage_Click();
  void mIntegral_Click();
  void mAverageValue_Click();
  void ChangeTimeOrigin();

  // ===== Graph mouse events, cursor modes, legend names, markers (analysis_window_mouse.cpp) ==========
  QPushButton* filenameview;  // "View +" / "View -"
  QLineEdit* MarkerTextBox;
  std::array<QPushButton*, 2> IncDecMarker{};  // previous, next
  void CWGraph1_CursorMouseDown(int Button, int Shift, double X, double Y, int CursorIndex);
  void CWGraph1_PlotAreaMouseDown(int Button, int Shift, double X, double Y);
  void CWGraph1_PlotMouseDown(int Button, int Shift, double X, double Y, int PlotIndex);
  void CWGraph1_MouseMove(double X, double Y);
  void bCursor() override;
  void bPointer() override;
  void filenameview_Click();
  // Enter in the Markers box: the range moves to the typed marker (clamped, with a beep).
  void MarkerTextBox_Enter();
  void IncDecMarker_Click(int Index);

  // ===== Fit preparation and display (analysis_window_fit.cpp) ======================================
  // The preparation members the fit windows call before each run: the session of their model
  // filled from the active trace between lines 0 and 2. False, after the refusal's message and
  // with the session unchanged, when it cannot be fitted.
  bool bSimplex(fit::FitSession& session);
  bool b2order(fit::FitSession& session);
  bool bSplx(fit::FitSession& session);
  // Draws the session's fit: the "Fit" trace, the residual graph, base line 1 and the report as
  // the curve's comment.
  void bFit(const fit::FitSession& session);
  void mSimplex_Click();
  void mOrder2_Click();
  // The residual graph's X axis follows the main graph's; its zero line spans the residuals in
  // view.
  void SyncResidualXAxis();
  void DrawResidualZeroLine();
  // Residual plot 1 from ResidualFirst on.
  void DrawResiduals();

  // ===== 3-D data set: slice view, global base line, extraction (analysis_window_3d.cpp) ============
  QRadioButton* Optiontime;  // "Spectrum": the spectrum at a time
  QRadioButton* Optionwave;  // "Time": the kinetic trace at a wavelength
  QLabel* Label1;            // "At"
  QLineEdit* Text2dfrom;
  QLabel* Labelat;  // "s" or "nm"
  QPushButton* d2left1;
  QPushButton* d2left2;
  QPushButton* d2right1;
  QPushButton* d2right2;
  QAction* mbasesubs;
  QAction* msubkin;
  QAction* mmultiextract;
  // The slice kinetic (true: at a wavelength) or spectrum at the value in Text2dfrom.
  void ShowSliceAt(bool kinetic);
  // Slot 1 := the slice averaged over indexes first..last, drawn.
  void BuildSlice(std::int32_t first, std::int32_t last, bool spectrum);
  void AdjustSliceAxis();
  void Show2DView();
  void AutoScaleZIf3D();
  void CommandD_Click();
  void Commanddefault_Click();
  void Xrot_Click(int Index);
  void yrot_Click(int Index);
  // d2left1 (-1), d2left2 (-10), d2right1 (+1), d2right2 (+10).
  void StepSlice(int step);
  void Optiontime_Click();
  void Optionwave_Click();
  void CWGraph3D1_PlotAreaMouseDown(int Button, double Time, double Wavelength, double Value);
  void CWGraph3D1_MouseMove(double Time, double Wavelength, double Value);
  void mbasesubs_Click();
  void msubkin_Click();
  void mmultiextract_Click();
  // The multi-plot selection's OK: the chosen kinetics (-1) or spectra into a new window.
  void mextract(std::int16_t& Extractkine);

  // ===== Anisotropy, thermal analysis, translation (analysis_window_specials.cpp; bSimul above) ======
  QMenu* mAnisotropy;
  QAction* manisoinv;
  QAction* manisoinvt;
  QAction* mthermal;
  QAction* mSplx;  // the custom-formula fit window
  // mode 1 EMFA, 2 T-format.
  void InvertAnisotropyDisplay(int mode);
  void mthermal_Click();
  void mTranslate_Click();

 protected:
  void layoutWindow() override;
  bool graphKeyDown(int key, int shift) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Load(const graph::WindowSource& source);
  // The preparation behind bSimplex, b2order and bSplx, for the session's model.
  bool prepareFit(fit::FitSession& session);
  void buildMenus();
  void buildControlPanel();
  void connectCommands();
  // Contents of a new window from its source (the files handed, exchange, thermal, simulation).
  void takeSource(const data::FileSelection& files);
  void takeExchangeTraces();
  void buildThermalWindow();
  void read3DFile(const std::string& path);
  // The traces of the files into free slots, drawn (LoadSelectedFiles).
  void loadSelectedFiles(const data::FileSelection& files);
  void drawNewTrace(int slot);
  void afterTraceLoad();
  void setAxisTitles();
  void buildVertLinePanels();
  void buildProcessingMenus();
  void buildMathControls();
  void buildMouseAndMarkerControls();
  void build3DControls();
  void buildSpecialCommands();
  // After a 3-D load: surface drawn, kinetic slice at the first wavelength in slot 1.
  void prepare3DSet();
  void setSliceControlsEnabled(bool on);
  void redraw3D();
  void changeXUnit(bool milli);
  void changeYUnit(bool milli);
  void switchLog(bool xAxis, bool log);
  void hideBaseline(int n);
  // The selection step after a press on the graph: legend position p becomes the active plot.
  void selectFromGraph(int p, int shift);
  // The marker list of the active trace (shared ones for a multi-column trace).
  const data::MarkerList* activeMarkerList() const;
  void moveToMarker();
  void showValueBetweenLines(bool asAverage);
  // Erase of the active trace after its question; false when declined.
  bool eraseActive();
  // Slot d, just filled, shown as a new trace and made the active one.
  void showResultTrace(int d);
  void redrawSlot(int k);
  void updateBaselineDialog(bool copyToBoxes);
  void warn(const std::string& text);
  QPointer<QWidget> diffDialog_;
  void refreshLegend();
  std::string caption() const;
};

}  // namespace analysis
