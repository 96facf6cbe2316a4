#pragma once
// What every graph window (analysis, global mode, kinetics, spectra, chart recorder, diode
// array) offers the main window and the shared graph routines: its window state and the commands
// of the main window's ribbons. What only some kinds offer is in its own interface, which a
// caller asks the window for (dynamic_cast): trace_window.h (the file legend of the analysis and
// spectra windows), analysis_window.h, acquisition_window.h (kinds 2 to 6), window_3d.h.
//
// Logic may include this header: it names the window's widgets only by forward declaration.

#include <cstdint>

#include "core/window_kind.h"
#include "data/plot_set.h"
#include "platform/safe_write.h"

class QLineEdit;
class QObject;
class QWidget;

namespace graph {

class GraphWidget;

// Window kinds (WindowMode): the graph windows name them as their own.
using core::kAnalysisWindow;
using core::kChartWindow;
using core::kDiodeArrayWindow;
using core::kGlobalModeWindow;
using core::kKineticsWindow;
using core::kSpectraWindow;
using core::WindowKind;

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
  std::int16_t DataSaved = -1;  // no data acquired since the last set-up
  std::int16_t View3D = 0;
  std::int16_t ResidualSlot = 0;    // analysis window: slot whose residuals are shown, 0 none
  std::int16_t VertLinesShown = 0;  // analysis window: the five vertical lines are shown
};

// The boxes of a window that the shared axis routines fill and read; null where the window has
// none.
struct AxisBoxes {
  QLineEdit* TextXmin = nullptr;
  QLineEdit* TextXmax = nullptr;
  QLineEdit* TextYmin = nullptr;
  QLineEdit* TextYmax = nullptr;
  QLineEdit* FalseText = nullptr;   // out of sight: takes the focus so that keys reach the window
  QLineEdit* textY3dmin = nullptr;  // the wavelength limits of the 3-D view
  QLineEdit* textY3dmax = nullptr;
};

class GraphWindow {
 public:
  virtual ~GraphWindow() = default;

  virtual std::int16_t windowMode() const = 0;
  virtual QWidget* widget() = 0;
  virtual GraphWidget* graph() = 0;  // CWGraph1
  virtual AxisBoxes axisBoxes() { return {}; }

  GraphWindowState& state() { return state_; }
  const GraphWindowState& state() const { return state_; }
  // An acquisition of the window runs: the window asks its run.
  virtual bool acquiring() const { return false; }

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
  // The save dialog's OK: writes to gSaveOptions.NameToSave, replacing there only what the user
  // agreed to (data::MayReplaceNamedFile: the file the dialog asked about, as it was then, or
  // nothing where no file had the name). True when the file was written; a failure has been
  // said.
  virtual bool SaveExternal(const platform::MayReplace& replaces) { return false; }

 protected:
  GraphWindowState state_;
};

// The kind of graph window (WindowMode, 1 to 6) an object is, or 0 when it is none (the main
// window, a dialog, nothing): a road that serves some kinds of caller asks this, never the
// object's name.
std::int16_t WindowKindOf(const QObject* object);

}  // namespace graph
