#pragma once
// What every graph window (analysis, global mode, kinetics, spectra, chart recorder, diode
// array) offers the main window and the shared graph routines: its window state and its public
// methods. A method that a kind of window does not have keeps the harmless default here, so a
// caller may reach any member on any window.
//
// Logic may include this header: it names the window's widgets only by forward declaration.

#include <cstdint>
#include <string>
#include <vector>

#include "data/plot_set.h"
#include "platform/board.h"

class QWidget;

namespace data {
struct Data3D;
}

namespace graph {

class GraphWidget;

// Window kinds (WindowMode).
enum WindowKind : std::int16_t {
  kAnalysisWindow = 1,    // Graph1
  kGlobalModeWindow = 2,  // Graphgk
  kKineticsWindow = 3,    // Graph3
  kSpectraWindow = 4,     // GraphSP
  kChartWindow = 5,       // Graph5
  kDiodeArrayWindow = 6,  // GraphDAD
};

// The state every graph window keeps and hands to the shared routines. Flags are -1 / 0.
struct GraphWindowState {
  std::int16_t WindowIndex = 0;  // instance slot in the registry of its kind
  std::int16_t PanelWidth = 0;   // left edge of the graph area
  data::AxisRange Current;       // displayed limits
  data::AxisRange Previous;      // copy taken just before each scale change
  data::PlotSet Plots;
  std::int32_t CursorIndex = 1;  // sample of the active plot under the measuring cursor
  double ReferenceX = 0;         // reference point of the DX and DY read-outs
  double ReferenceY = 0;
  double MouseX = 0;  // graph position of the last mouse event
  double MouseY = 0;
  std::int16_t ZeroAxisShown = 0;
  std::int16_t Running = 0;     // an acquisition of the window runs
  std::int16_t DataSaved = -1;  // no data acquired since the last set-up
  std::int16_t View3D = 0;
  std::int16_t ResidualSlot = 0;    // analysis window: slot whose residuals are shown, 0 none
  std::int16_t VertLinesShown = 0;  // analysis window: the five vertical lines are shown
};

class GraphWindow {
 public:
  virtual ~GraphWindow() = default;

  virtual std::int16_t windowMode() const = 0;
  virtual QWidget* widget() = 0;
  virtual GraphWidget* graph() = 0;  // CWGraph1

  GraphWindowState& state() { return state_; }
  const GraphWindowState& state() const { return state_; }

  // --- All windows ---------------------------------------------------------------------------
  // After every change of the displayed range; nothing to do when Current equals Previous.
  virtual void bChgeScale() {}
  // The main window's cursor ribbon pressed / released.
  virtual void bCursor() {}
  virtual void bPointer() {}
  // The Save + ribbon (1); the analysis window also takes 255 (Difference).
  virtual void bExtCmde(std::int16_t& KeyAscii) {}
  // The Zoom ribbon pressed / released.
  virtual void ZoomIn() {}
  virtual void ZoomOut() {}
  virtual void ScaleXButton() {}
  virtual void ScaleYButton() {}
  virtual void ScaleXY() {}
  virtual void ScaleAllX() {}
  virtual void ScaleAllY() {}
  virtual void ScaleAllXY() {}
  // The Comments window's Valid.
  virtual void CommentsOK() {}
  // The save dialog's OK.
  virtual void SaveExternal() {}

  // --- Acquisition windows -------------------------------------------------------------------
  virtual void bSetup() {}                     // kinds 2 to 6
  virtual void InitDMA(std::int16_t Shift) {}  // kinetics, chart, global mode
  virtual void InitAcq() {}                    // spectra, diode array
  virtual void acquireddata(const platform::VoltBlock& tabdata) {}
  virtual void DAQError() {}
  virtual bool IsAcqReady() { return false; }  // waiting for a trigger
  virtual void clearavg() {}                   // kinetics
  virtual void Shot_Global() {}                // global mode
  virtual void Record_scan(double WaveBegin, double WaveEnd) {}
  virtual void Get_ReadDataRef(double& Min, double& Max) {}
  virtual void bUpdateVMData() {}  // spectra
  virtual void recordBaseLine() {}
  virtual void getboundsbaseline(double& blxmin, double& blxmax) {}
  virtual void LoadBlankExt() {}
  // Conductimetry runs of the kinetics window.
  virtual void RunZpot() {}
  virtual void StopProtocol() {}
  virtual std::int16_t Runvorlex() { return 0; }
  virtual void Get_ZpotData() {}
  virtual void Get_VorlexData() {}

  // --- 3-D windows (analysis, diode array, global mode) --------------------------------------
  // Copies the window's 3-D data set; false when it holds none.
  virtual bool Get_3D_Data(data::Data3D& out) { return false; }
  // Analysis: the active trace for an export: its X and Y (1-based) and its header's point
  // count. False when the window has no trace to give.
  virtual bool GetExportParam(std::vector<double>& x, std::vector<double>& y,
                              std::int32_t& numpts) {
    return false;
  }

  // --- Analysis and spectra windows ----------------------------------------------------------
  virtual void UpdateVertLines(std::int16_t Showvertlines, GraphWidget* graphid) {}
  virtual std::int16_t GetFilenamewidth() { return 16; }
  virtual void GetFramefilenamewidth(std::int16_t& Widthpanel, std::int16_t& Widthauto) {}
  virtual std::string GetUnitX() { return state_.Plots.XUnit; }
  virtual void LoadExternal() {}
  virtual void AddExternal() {}
  virtual void mextract() {}
  virtual void bVertLines() {}
  // Analysis window: enables or greys one fit command ("mSimplex", "mOrder2", "mSplx").
  virtual void SetFitCommandEnabled(const std::string& item, bool enabled) {}

 protected:
  GraphWindowState state_;
};

}  // namespace graph
