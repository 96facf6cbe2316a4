#pragma once
// The scan-kinetic window Graphgk ("Global mode1", kind 2, one instance at most): the kinetics
// acquired at the current wavelength of a scan, the scan's progress, the reference spectrum on
// request, and the wavelength x time data set handed to a new analysis window. The run's logic
// lives in scankin/scan_kinetic_run.h, the reference in scankin/reference_spectrum.h.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "daq/mode_instruments.h"
#include "graph/acquisition_window.h"
#include "graph/ui/graph_window_base.h"
#include "graph/window_3d.h"
#include "scankin/scan_kinetic_run.h"
#include "scankin/scan_run.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace graph {
class LegendLabel;
}

namespace scankin {

// Makes Device > Global Mode (graph::OpenModeWindow(2)) open this window on the instruments
// given; they outlive every window opened.
void RegisterScanKineticWindow(daq::ModeInstruments& instruments);

inline constexpr const char* kNoDataMessage = "No datas available";

class Graphgk : public graph::GraphWindowBase,
                public graph::AcquisitionWindow,
                public graph::Window3D {
  Q_OBJECT
 public:
  explicit Graphgk(daq::ModeInstruments& instruments, QWidget* parent = nullptr);
  ~Graphgk() override;

  // ===== Controls (objectName = member name) ===============================================
  QMenu* mAboutMenu;

  QGroupBox* ScopeFrame;  // "Global shot"
  QPushButton* brun;
  QPushButton* bstopnow;
  QLabel* AcqState;
  QGroupBox* Framebase;  // "Reference spectrum"
  QPushButton* ShowHideRef;
  QGroupBox* Framestatus;  // "Status"
  QLabel* Labelcurscan;
  QLabel* Labelcurstep;
  QLabel* Labelcurwave;
  QLabel* Labelcuravg;
  QLabel* Labelshots;
  QPushButton* CommentsButton;
  QGroupBox* fAutoRun;  // "AutoSave"
  QCheckBox* Checktrace;
  QPushButton* bSavePlusSetup;
  std::array<graph::LegendLabel*, spectro::kScopeMaxChannels + 1> FilesName{};

  // ===== State ===============================================================================
  std::int16_t InstanceIndex = 0;
  spectro::ScopeSettings WindowSetup;
  ScanRun Run;
  // The run of this window: it fills Run and the traces, and says whether the window acquires.
  ScanKineticRun* Acquisition = nullptr;
  std::int16_t Data3DReady = 0;
  std::int16_t ReferenceShown = 0;
  std::int32_t TotalShots = 0;
  std::int16_t SignalInput = 0;
  std::int16_t GridOn = 0;

  // ===== Run (called by name) ================================================================
  void brun_Click();
  void bstopnow_Click();
  // The controller poll's next shot (the run also hears the poll itself).
  void Shot_Global();
  void InitDMA(std::int16_t Shift) override;
  void bSetup() override;
  // A scan or a reference recording.
  bool acquiring() const override { return Acquisition->active(); }
  bool Get_3D_Data(data::Data3D& out) override;
  // With emissionWave, the emission monochromator stands there while the reference is recorded,
  // as it will for the shots.
  void Record_scan(double WaveBegin, double WaveEnd,
                   std::optional<float> emissionWave = std::nullopt);
  void Get_ReadDataRef(double& Min, double& Max);

  // ===== Display =============================================================================
  void ShowHideRef_Click();
  void ShowReference();
  void HideReference();
  // The scan labels from gGlobalModeSettings ("250 - 500 nm" after a set-up).
  void ShowScanLabels(bool afterSetup);

  // ===== Commands ============================================================================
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
  bool SaveExternal(const platform::MayReplace& replaces) override;
  void SavePlus();
  void mAnalysis_Click();

  // ===== Life cycle ==========================================================================
  void Form_Activate() override;
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  std::optional<platform::MsgRequest> closeRefusal(std::int16_t reason) const override;
  void Form_Unload() override;
  // Ctrl+R, R in shot mode, Ctrl+Alt+S; true when handled.
  bool Form_KeyDown(int KeyCode, int Shift);

  std::string caption() const;

 protected:
  void layoutWindow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void buildMenus();
  void buildControlPanel();
  void connectCommands();
  void SetRunLock(bool running);
  void SetFileMenuForShot(bool flag);
  void EnableSaveCommands(bool flag);
  void RedrawAcquiredPoints(std::int32_t next);
  void drawReference(std::int32_t count);
  void connectRun();
  void showRunState(ScanKineticRun::State s, ScanKineticRun::State previous);
  void showRunAtRest();
  data::PlotSet referenceSet() const;
  // The axes of the kinetics noted as the reference comes into view (Show, Record).
  void noteKineticsAxes();

  data::AxisRange kineticsAxes_;  // what the axes showed before the reference took them

  daq::ModeInstruments& instruments_;
  InstalledSpectrometer spectrometer_{instruments_};
  bool ctrlKeyHeld_ = false;
  bool firstActivation_ = true;
  bool analysisTookData_ = false;  // a complete scan was handed to an analysis window
};

}  // namespace scankin
