/*
 * Switches the main window's controls over to the graph window that becomes active, and updates
 * them when one closes. The long ActivateGraphWindow does the work in a fixed order: it compares
 * kind and index with the shared active pair, stores the new pair, then sets markers, pointer,
 * read-outs, scale buttons, comments and focus from its arguments. The short overload fills those
 * arguments from a window's state. ReleaseGraphWindow gives the registry slot back first, and the
 * result decides whether the main window's instrument controls are reset.
 */
#include "graph/ui/window_activation.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/recent_files_menu.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_events.h"
#include "graph/window_registry.h"

namespace graph {

namespace {

// Curfile_<marker> of the analysis window at activation: the slot's line colour with the
// marker's own number, or empty on the button face.
void ShowMarker(QWidget& window, int marker, bool shown, std::int32_t color) {
  QLabel* label = ActivePlotMarker(window, marker);
  if (!label) return;
  if (shown) {
    label->setText(QString::number(marker));
    // The number is drawn in the plot area's colour on the slot's colour. When the marker is
    // cleared, the label keeps its fore colour and just the back colour changes.
    SetLabelColors(label, gPlotAreaColor, color);
  } else {
    label->setText(QString());
    SetLabelColors(label, LabelForeColor(*label), kButtonFaceColor);
  }
}

bool IsBoardAcquisitionKind(std::int16_t kind) {
  return kind == kGlobalModeWindow || kind == kKineticsWindow || kind == kChartWindow;
}

}  // namespace

void ActivateGraphWindow(GraphWindow* window, std::int16_t kind, std::int16_t index,
                         GraphWidget& graph, const data::PlotSet& set, std::int16_t ActiveSlot,
                         std::int16_t SecondSlot, std::int16_t PlotCount, QWidget* FalseText,
                         std::int16_t Running, std::int16_t DataSaved, std::int16_t View3D) {
  // A null window matches on kind alone: with index 2 active, a call for the same kind with index
  // 3 and no window returns here and leaves 2 stored.
  if (core::gActiveWindowMode == kind && (core::gActiveWindowIndex == index || !window)) return;
  core::gActiveWindowMode = kind;
  core::gActiveWindowIndex = index;

  QWidget* w = window ? window->widget() : nullptr;
  if (window) UpdateRecentFilesMenu(data::gLastFiles, dynamic_cast<RecentFilesMenuHost*>(window));

  if (kind == kAnalysisWindow && w) {
    // Marker 1 also needs a plot, marker 2 just a slot number other than 0. The colour is looked
    // up before ShowMarker tests the flag, so GetSlotColor is called for slot 0 too.
    ShowMarker(*w, 1, ActiveSlot != 0 && PlotCount > 0, GetSlotColor(graph, set, ActiveSlot));
    ShowMarker(*w, 2, SecondSlot != 0, GetSlotColor(graph, set, SecondSlot));
  }

  if (Controls().measuringCursorMode()) {
    SetWindowPointer(w, kPointerCross);
    Controls().setPanelBackColor(MainPanel::ZoomCoordX, kCursorReadoutColor);
    Controls().setPanelBackColor(MainPanel::ZoomCoordY, kCursorReadoutColor);
  } else {
    SetWindowPointer(w, kPointerDefault);
    Controls().setPanelText(MainPanel::ZoomCoordX, QStringLiteral("DX"));
    Controls().setPanelText(MainPanel::ZoomCoordY, QStringLiteral("DY"));
    Controls().setPanelBackColor(MainPanel::ZoomCoordX, kButtonFaceColor);
    Controls().setPanelBackColor(MainPanel::ZoomCoordY, kButtonFaceColor);
  }

  // Running is tested before DataSaved, so a board window with both set gets the second flag on
  // and the others off. Other kinds ignore both and get all three.
  if (IsBoardAcquisitionKind(kind) && Running) {
    Controls().enableScaleButtons(false, true, false);
  } else if (IsBoardAcquisitionKind(kind) && DataSaved) {
    Controls().enableScaleButtons(false, false, false);  // nothing acquired since the set-up
  } else {
    Controls().enableScaleButtons(true, true, true);
  }

  // The slot number is checked before it indexes Slot; for an invalid one the comments text is
  // emptied, so the previous window's comment does not stay.
  const bool activeInSlots = IsSlotNumber(ActiveSlot);
  SetCommentsText(activeInSlots ? set.Slot[static_cast<std::size_t>(ActiveSlot)].Header.Comment
                                : std::string());

  // Relies on the numeric order of the window kinds: a kind numbered between these two enables the
  // button.
  Controls().setButtonEnabled(MainButton::ScanButton,
                              kind >= kGlobalModeWindow && kind <= kDiodeArrayWindow);
  Controls().setButtonEnabled(MainButton::VertLines, kind == kAnalysisWindow && !View3D);

  CallMainWindow("graph::gMainWindowHooks.activateVoltmeter", gMainWindowHooks.activateVoltmeter);
  CallMainWindow("graph::gMainWindowHooks.updateWaveLengths", gMainWindowHooks.updateWaveLengths);

  if (FalseText) core::SafeSetFocus(FalseText);
}

void ActivateGraphWindow(GraphWindowBase& window) {
  const GraphWindowState& s = window.state();
  ActivateGraphWindow(&window, window.windowMode(), s.WindowIndex, *window.CWGraph1, s.Plots,
                      s.Plots.ActiveSlot, s.Plots.SecondSlot, s.Plots.PlotCount, window.FalseText,
                      window.acquiring() ? core::kTrue : core::kFalse, s.DataSaved, s.View3D);
}

void ReleaseGraphWindow(std::int16_t kind, GraphWidget* graph, std::int16_t index) {
  // The registry keeps its slots consistent whatever order analysis windows close in, and
  // forgets the active window with the last one.
  if (graph::ReleaseWindowSlot(kind, index)) {
    CallMainWindow("graph::gMainWindowHooks.setMillivoltCheck", gMainWindowHooks.setMillivoltCheck,
                   core::kFalse);
    if (core::gZel450Installed) emit WindowSignals().detectorModeStale();
    emit WindowSignals().spectrometerPanelStale();
  }
  // These two run on every release, not just the last one.
  CallMainWindow("graph::gMainWindowHooks.activateVoltmeter", gMainWindowHooks.activateVoltmeter);
  CallMainWindow("graph::gMainWindowHooks.focusMainWindow", gMainWindowHooks.focusMainWindow);
}

}  // namespace graph
