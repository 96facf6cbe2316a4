#include "graph/ui/plot_removal.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "core/ui/dialog_helpers.h"
#include "graph/graph_state.h"
#include "graph/plot_removal.h"
#include "graph/plot_slots.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace graph {

namespace {

void SetEnabled(QWidget* control, bool enabled) {
  if (control) control->setEnabled(enabled);
}

void ClearMarker(QWidget& window, int marker) {
  if (QLabel* m = ActivePlotMarker(window, marker)) {
    m->setText(QString());
    SetLabelColors(m, LabelForeColor(*m), kButtonFaceColor);
  }
}

// Labels q..9 take the caption and text colour of the next one; the label of the old last
// position is hidden.
void CloseLegendGap(QWidget& window, int q, int oldCount) {
  for (int i = q; i < data::kMaxSlots; ++i) {
    QLabel* label = LegendLabelAt(window, i);
    QLabel* next = LegendLabelAt(window, i + 1);
    if (!label || !next) continue;
    label->setText(next->text());
    SetLabelColors(label, LabelForeColor(*next), gPlotAreaColor);
  }
  if (QLabel* last = LegendLabelAt(window, oldCount)) last->hide();
}

}  // namespace

void RemovePlot(GraphWindowBase& window, data::PlotSet& set, data::RemovedPlot& removed) {
  const int k = set.ActiveSlot;
  GraphWidget& graph = *window.CWGraph1;
  if (DisplayedPosition(set, k) == 0) return;
  // The graph plot goes while the slot still has its legend position.
  RemoveSlotPlot(graph, set, k);
  const int oldCount = set.PlotCount;
  const int q = TakeSlotForUndo(set, k, removed);
  CloseLegendGap(window, q, oldCount);
  LayoutLegendPanel(window.windowMode(), window, set.PlotCount);

  if (set.PlotCount <= 0) {
    SetEnabled(window.Panels.LegendButton, false);
    SetEnabled(window.Panels.CommentsButton, false);
    if (QWidget* panel = window.Panels.Framefile) panel->hide();
    UnloadCommentsWindow();
    ClearMarker(window, 1);
    ClearMarker(window, 2);
  } else {
    // The trace at the last position becomes active; the erased slot counts as the previous
    // active one, so the Comments window's text goes into its emptied header.
    SelectActivePlot(set.PlotCount, set.ActiveSlot, set.SecondSlot, window, set, graph, 0,
                     set.YUnit, set.YMilli);
  }
  SetEnabled(window.Panels.UndoRemove, true);
  core::SafeSetFocus(window.FalseText);
}

void RemovePlot(GraphWindowBase& window, data::RemovedPlot& removed) {
  RemovePlot(window, window.state().Plots, removed);
}

void UndoRemovePlot(GraphWindowBase& window, data::PlotSet& set, data::RemovedPlot& removed) {
  if (!IsSlotNumber(removed.Slot)) return;  // nothing erased since the last Undo
  const std::int16_t s = UndoTargetSlot(set, removed);
  if (s == 0 || set.PlotCount >= data::kMaxSlots) {
    platform::MsgBox("Too many plots on graph, can not do Undo Remove", platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, platform::ToCp1252(window.windowTitle()));
    return;
  }
  GraphWidget& graph = *window.CWGraph1;
  set.ActiveSlot = s;
  RestoreSlotFromUndo(set, s, removed);
  AddSlotPlot(set, graph, s, gTraceColors[static_cast<std::size_t>(s)],
              set.Slot[static_cast<std::size_t>(s)].PointCount);
  set.ActivePosition = set.PlotCount;
  RefreshPlotLegend(window.windowMode(), window, set.ActiveSlot, set.SlotOrder, set, graph,
                    set.PlotCount);
  // A window that the erase had emptied shows its legend again.
  if (QWidget* panel = window.Panels.Framefile) panel->show();
  SetEnabled(window.Panels.Remove, true);
  SetEnabled(window.Panels.UndoRemove, false);
  if (CommentsWindowOpen()) SetCommentsText(set.Slot[static_cast<std::size_t>(s)].Header.Comment);
  core::SafeSetFocus(window.FalseText);
}

void UndoRemovePlot(GraphWindowBase& window, data::RemovedPlot& removed) {
  UndoRemovePlot(window, window.state().Plots, removed);
}

}  // namespace graph
