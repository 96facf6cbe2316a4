/*
 * Paints a graph window's legend and keeps label colours, marker labels and the graph's line and
 * point styles in step with the active and second trace. Labels and markers are addressed by
 * legend position from 1, traces by slot number; SlotOrder leads from position to slot and
 * PositionOf back. RefreshPlotLegend rebuilds the whole legend, while HighlightActivePlot repaints
 * just the trace that loses the mark and the one that gains it. SelectActivePlot builds on the
 * latter: it drops the second plot, moves the mark, then brings unit and comments into line. The
 * display style is read from the menu's check marks, so TickStyle has to succeed before a style is
 * applied.
 */
#include "graph/ui/plot_legend.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QVariant>
#include <algorithm>

#include "data/file_paths.h"
#include "data/trace_arrays.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/plot_slots.h"
#include "graph/trace_window.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_services.h"
#include "platform/text_codec.h"
#include "platform/ui/colors.h"
#include "platform/units.h"

namespace graph {

namespace {

// Legend geometry: 30 and 100 twips.
constexpr int kLabelOffset = platform::TwipsToPixels(30);
// Taken off the panel width to get the label width, and added to the label width to get the panel
// width.
constexpr int kPanelMargin = platform::TwipsToPixels(100);
// Lower bound only: a panel that is already taller keeps its height.
constexpr int kMinPanelHeight = 160;
// The colours a legend label was given, kept beside the readable ones it shows.
constexpr const char* kLabelFore = "fluxoraLabelFore";
constexpr const char* kLabelBack = "fluxoraLabelBack";

bool HasLegendPanel(std::int16_t kind) {
  return kind == kAnalysisWindow || kind == kSpectraWindow;
}

// Upper bound for hiding leftover labels: with 2 plots in a chart window, labels 3 and 4 are
// hidden.
int LegendLabelCount(std::int16_t kind) {
  return (kind == kKineticsWindow || kind == kChartWindow) ? 4 : data::kMaxSlots;
}

QColor ButtonFace() {
  return QApplication::palette().color(QPalette::Button);
}

// The window's panels and buttons; none for a window not built on GraphWindowBase.
WindowPanels PanelsOf(GraphWindow& window) {
  // The struct is returned by value, but its pointers still lead to the window's own widgets.
  // Callers test each pointer before use, since a window may lack the control.
  auto* base = dynamic_cast<GraphWindowBase*>(&window);
  return base ? base->Panels : WindowPanels{};
}

void SetEnabled(QWidget* control, bool enabled) {
  if (control) control->setEnabled(enabled);
}

// The window's shared menu items; none for a window not built on GraphWindowBase.
GraphMenus MenusOf(QWidget& window) {
  auto* base = dynamic_cast<GraphWindowBase*>(&window);
  return base ? base->Menus : GraphMenus{};
}

bool ItemChecked(QAction* item) {
  return item && item->isChecked();
}

// Legend position of slot k within 1..PlotCount, 0 when it is not shown.
int PositionOf(const SlotOrderArray& order, std::int16_t plotCount, int k) {
  if (!IsSlotNumber(k)) return 0;
  // A slot found beyond plotCount counts as not shown: with order 3, 1, 5 and plotCount 2, slot 1
  // gives 2 and slot 5 gives 0.
  const int p = data::FindSlotPosition(k, order);
  return (p >= 1 && p <= plotCount) ? p : 0;
}

void ShowOrdinary(QWidget& window, int p, const GraphWidget& graph) {
  SetLabelColors(LegendLabelAt(window, p), GetPlotColorAt(graph, p), gPlotAreaColor);
}

void ShowInverted(QWidget& window, int p, const GraphWidget& graph) {
  SetLabelColors(LegendLabelAt(window, p), gPlotAreaColor, GetPlotColorAt(graph, p));
}

void ClearMarker(QWidget& window, int marker) {
  if (QLabel* m = ActivePlotMarker(window, marker)) {
    m->setText(QString());
    // Passes on the text colour that was asked for, so clearing the marker changes its background
    // and leaves its recorded foreground alone.
    SetLabelColors(m, LabelForeColor(*m), kButtonFaceColor);
  }
}

// The trace of slot k drawn as every trace: solid line, width 1, no points.
void PlainSlot(GraphWidget& graph, const data::PlotSet& set, int k, PlotStyle style) {
  // Undoes what MarkedSlot sets for the same style, so the two must be changed together. Normal
  // marks no trace in the graph and needs nothing undone.
  if (style == PlotStyle::Bold) {
    SetSlotLineWidth(graph, set, k, 1);
  } else if (style == PlotStyle::Point) {
    SetSlotLineStyle(graph, set, k, 1);
    SetSlotPointStyle(graph, set, k, 0);
  }
}

void MarkedSlot(GraphWidget& graph, const data::PlotSet& set, int k, PlotStyle style) {
  if (style == PlotStyle::Bold) {
    SetSlotLineWidth(graph, set, k, 2);
  } else if (style == PlotStyle::Point) {
    SetSlotLineStyle(graph, set, k, 0);
    SetSlotPointStyle(graph, set, k, kActivePointStyle);
  }
}

void ResetPositions(GraphWidget& graph, int plotCount) {
  // Resets all three attributes whatever the former style was, so going from Point to Bold leaves
  // no points behind. A count of zero or less does nothing.
  for (int i = 1; i <= std::min(plotCount, data::kMaxSlots); ++i) {
    SetLineWidthAt(graph, i, 1);
    SetLineStyleAt(graph, i, 1);
    SetPointStyleAt(graph, i, 0);
  }
}

// Ticks one of the three style items and clears the others; false when there is nothing to do.
bool TickStyle(QWidget& window, QAction* GraphMenus::*item, std::int16_t plotCount) {
  const GraphMenus menus = MenusOf(window);
  // A missing item counts as unticked, so in a window without the menu the style is still applied,
  // though no check mark records it.
  if (plotCount <= 0 || ItemChecked(menus.*item)) return false;
  for (QAction* GraphMenus::*style :
       {&GraphMenus::mNone, &GraphMenus::mBold, &GraphMenus::mplotpoint}) {
    // The member pointers are compared, not the actions, so the one matching the request gets the
    // tick and the other two lose it.
    if (QAction* styleItem = menus.*style) styleItem->setChecked(style == item);
  }
  return true;
}

}  // namespace

LegendLabel::LegendLabel(int position, QWidget* parent) : QLabel(parent), position_(position) {
  setObjectName(QStringLiteral("FilesName_%1").arg(position));
  // A plain child label does not paint its background by default; without this the inverted
  // colours would not show.
  setAutoFillBackground(true);
}

void LegendLabel::mousePressEvent(QMouseEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  // The bits add up: Shift with Alt gives 1 + 4 = 5. The mouse button is not tested, so a press of
  // any button reports a click.
  const int shift = ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
                    ((m & Qt::AltModifier) ? 4 : 0);
  emit clicked(position_, shift);
  // Accepting the event keeps the press from going on to the parent widget as well.
  event->accept();
}

std::vector<LegendLabel*> CreateLegendLabels(QWidget& parent, int count) {
  std::vector<LegendLabel*> labels;
  for (int i = 1; i <= count; ++i) {
    // The parent owns the labels and the vector merely refers to them. Position 1 is stored at
    // index 0, the shift that LegendLabelAt reckons with.
    auto* label = new LegendLabel(i, &parent);
    label->hide();
    labels.push_back(label);
  }
  return labels;
}

QLabel* LegendLabelAt(QWidget& window, int position) {
  auto* base = dynamic_cast<GraphWindowBase*>(&window);
  // Positions outside the list give null instead of failing, so loops may run to a fixed count and
  // skip what the window does not have.
  if (!base || position < 1 || position > static_cast<int>(base->Panels.Legend.size())) {
    return nullptr;
  }
  return base->Panels.Legend[static_cast<std::size_t>(position - 1)];
}

QLabel* ActivePlotMarker(QWidget& window, int marker) {
  auto* base = dynamic_cast<GraphWindowBase*>(&window);
  if (!base || marker < 1 || marker > static_cast<int>(base->Panels.Markers.size())) {
    return nullptr;
  }
  return base->Panels.Markers[static_cast<std::size_t>(marker - 1)];
}

void SetLabelColors(QWidget* label, std::int32_t fore, std::int32_t back) {
  if (!label) return;
  // The pair asked for is kept; the text shows in the nearest colour that reads on the
  // background (a red trace's name on the slate plot area, or slate on red, would not).
  label->setProperty(kLabelFore, fore);
  label->setProperty(kLabelBack, back);
  QPalette palette = label->palette();
  // kButtonFaceColor is -1 and no real colour, so it has to be replaced before the conversion. The
  // property above still holds the -1.
  const QColor backColor = back == kButtonFaceColor ? ButtonFace() : platform::BgrToQColor(back);
  palette.setColor(QPalette::WindowText,
                   platform::ReadableTextColor(platform::BgrToQColor(fore), backColor));
  palette.setColor(QPalette::Window, backColor);
  label->setPalette(palette);
  label->setAutoFillBackground(true);
}

std::int32_t LabelForeColor(const QWidget& label) {
  const QVariant kept = label.property(kLabelFore);
  // Returns the colour asked for, not the readable one on display. Copying colours from label to
  // label would otherwise pass on the adjusted colour and lose the trace's own.
  if (kept.isValid()) return kept.toInt();
  return platform::QColorToBgr(label.palette().color(QPalette::WindowText));
}

std::int32_t LabelBackColor(const QWidget& label) {
  const QVariant kept = label.property(kLabelBack);
  // A kept -1 is not handed out as a colour; the palette then supplies the button face that
  // SetLabelColors resolved.
  if (kept.isValid() && kept.toInt() != kButtonFaceColor) return kept.toInt();
  return platform::QColorToBgr(label.palette().color(QPalette::Window));
}

PlotStyle CheckedPlotStyle(QWidget& window) {
  const GraphMenus menus = MenusOf(window);
  if (ItemChecked(menus.mBold)) return PlotStyle::Bold;
  if (ItemChecked(menus.mplotpoint)) return PlotStyle::Point;
  return PlotStyle::Normal;
}

void RefreshPlotLegend(std::int16_t kind, GraphWindow& window, std::int16_t ActiveSlot,
                       const SlotOrderArray& SlotOrder, const data::PlotSet& names,
                       GraphWidget& graph, std::int16_t PlotCount) {
  QWidget& w = *window.widget();
  const int count = std::clamp<int>(PlotCount, 0, data::kMaxSlots);
  // A legend panel without a window of traces behind it shows short names.
  constexpr int kShortLegendNameWidth = 16;
  int width = kDefaultLegendNameWidth;
  if (HasLegendPanel(kind)) {
    auto* traces = dynamic_cast<TraceWindow*>(&window);
    width = traces ? traces->GetFilenamewidth() : kShortLegendNameWidth;
  }

  for (int i = 1; i <= count; ++i) {
    QLabel* label = LegendLabelAt(w, i);
    if (!label) continue;
    const int k = SlotOrder[static_cast<std::size_t>(i)];
    const std::string name =
        IsSlotNumber(k) ? data::ShortenPath(names.Slot[static_cast<std::size_t>(k)].FileName, width)
                        : std::string();
    label->setText(platform::ShownText(name));
    ShowOrdinary(w, i, graph);
    label->show();
  }
  for (int i = count + 1; i <= LegendLabelCount(kind); ++i) {
    if (QLabel* label = LegendLabelAt(w, i)) label->hide();
  }

  // Zero when the active slot is not among the shown positions; every later step for the active
  // trace is then skipped.
  const int active = PositionOf(SlotOrder, PlotCount, ActiveSlot);
  if (active) ShowInverted(w, active, graph);

  if (HasLegendPanel(kind)) {
    // Comes after the texts are set, because the layout measures the labels by their contents.
    LayoutLegendPanel(kind, window, PlotCount);
    if (QLabel* marker = ActivePlotMarker(w, 1)) {
      if (active) {
        marker->setText(QString::number(active));
        SetLabelColors(marker, LabelForeColor(*marker), GetPlotColorAt(graph, active));
      } else {
        ClearMarker(w, 1);
      }
    }
  }

  // The style again, on the legend positions (never on the fixed plots).
  const PlotStyle style = CheckedPlotStyle(w);
  // The active trace is marked after all positions have been reset, otherwise the reset would wipe
  // its mark. Normal changes nothing here.
  if (style == PlotStyle::Bold) {
    for (int i = 1; i <= count; ++i) SetLineWidthAt(graph, i, 1);
    if (active) SetLineWidthAt(graph, active, 2);
  } else if (style == PlotStyle::Point) {
    for (int i = 1; i <= count; ++i) {
      SetLineStyleAt(graph, i, 1);
      SetPointStyleAt(graph, i, 0);
    }
    // A nonzero position also proves that ActiveSlot is a valid slot number, which makes it fit to
    // index gTraceColors. The colour goes by slot, the graph plot by legend position.
    if (active) {
      SetLineStyleAt(graph, active, 0);
      graph.setPlotPointColor(active + kMarkerPlot,
                              gTraceColors[static_cast<std::size_t>(ActiveSlot)]);
      graph.setPlotPointStyle(active + kMarkerPlot, kActivePointStyle);
    }
  }

  const bool anyPlot = PlotCount >= 1 && PlotCount <= data::kMaxSlots;
  const WindowPanels panels = PanelsOf(window);
  SetEnabled(panels.CommentsButton, anyPlot);
  if (kind == kSpectraWindow) SetEnabled(panels.LegendButton, anyPlot);
}

void RefreshPlotLegend(GraphWindowBase& window) {
  // Reads everything from the window's own plot set and dereferences CWGraph1, so the graph must
  // exist before this is called.
  const data::PlotSet& set = window.state().Plots;
  RefreshPlotLegend(window.windowMode(), window, set.ActiveSlot, set.SlotOrder, set,
                    *window.CWGraph1, set.PlotCount);
}

void LayoutLegendPanel(std::int16_t kind, GraphWindow& window, std::int16_t PlotCount) {
  if (!HasLegendPanel(kind)) return;
  QWidget& w = *window.widget();
  const WindowPanels panels = PanelsOf(window);
  // In an analysis window the last trace cannot be erased: with PlotCount 1 the button is off
  // there, but stays on in a spectra window.
  SetEnabled(panels.Remove, !(kind == kAnalysisWindow && PlotCount <= 1));

  const int n = std::clamp<int>(PlotCount, 0, data::kMaxSlots);
  int widest = 0;
  for (int i = 1; i <= n; ++i) {
    QLabel* label = LegendLabelAt(w, i);
    if (!label) continue;
    // Sizing must come before the move, since the row offset is computed from the label's height.
    label->adjustSize();
    label->move(kLabelOffset, kLabelOffset + (i - 1) * label->height());
    widest = std::max(widest, label->width());
  }

  std::int16_t panelWidth = 0, autoWidth = 0;
  if (auto* traces = dynamic_cast<TraceWindow*>(&window))
    traces->GetFramefilenamewidth(panelWidth, autoWidth);
  // With panel width 200 and a widest label of 250, automatic width keeps 250; without it the
  // labels get 200 less the margin. Names that fit with room to spare also take the panel's width.
  if (!(autoWidth && widest + kPanelMargin >= panelWidth)) widest = panelWidth - kPanelMargin;
  // A panel width smaller than the margin, such as the initial 0, would make the label width
  // negative.
  widest = std::max(widest, 0);
  for (int i = 1; i <= n; ++i) {
    if (QLabel* label = LegendLabelAt(w, i)) label->resize(widest, label->height());
  }

  QWidget* panel = panels.Framefile;
  if (!panel) return;
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, ButtonFace());
  panel->setPalette(palette);
  panel->setAutoFillBackground(true);
  const QLabel* first = LegendLabelAt(w, 1);
  // With no plots the loop above resized nothing, so label 1, if there is one, still has its
  // earlier width and the panel follows that.
  const int width = (first ? first->width() : widest) + kPanelMargin;
  panel->resize(width, std::max(panel->height(), kMinPanelHeight));
}

void HighlightActivePlot(int p, std::int16_t& slotVariable, const data::PlotSet& set,
                         GraphWindow& window, int marker, GraphWidget& graph) {
  if (p < 1 || p > data::kMaxSlots) return;
  QWidget& w = *window.widget();
  // Must be read before the assignment: slotVariable may be a field of set, and the old slot is
  // needed to take its mark away.
  const std::int16_t old = slotVariable;
  slotVariable = set.SlotOrder[static_cast<std::size_t>(p)];
  const std::int16_t now = slotVariable;

  // The old trace is repainted before the new one. If both are the same, the label is first
  // ordinary and then inverted, and so ends up marked; the styles below follow the same order.
  if (old > 0) {
    if (const int q = PositionOf(set.SlotOrder, set.PlotCount, old)) ShowOrdinary(w, q, graph);
  }
  ShowInverted(w, p, graph);

  if (HasLegendPanel(window.windowMode())) {
    if (QLabel* m = ActivePlotMarker(w, marker)) {
      m->setText(QString::number(p));
      SetLabelColors(m, gPlotAreaColor, GetPlotColorAt(graph, p));
    }
  }

  const PlotStyle style = CheckedPlotStyle(w);
  if (old > 0) PlainSlot(graph, set, old, style);
  MarkedSlot(graph, set, now, style);
}

void SelectActivePlot(int p, std::int16_t& ActiveSlot, std::int16_t& SecondSlot,
                      GraphWindow& window, data::PlotSet& set, GraphWidget& graph, int shift,
                      std::string& YUnit, std::int16_t& YMilli) {
  QWidget& w = *window.widget();
  const bool legendPanel = HasLegendPanel(window.windowMode());

  if (shift & 1) {
    // The active trace cannot become the second plot too. ActiveSlot stays as it is on this path,
    // so neither the unit nor ActivePosition needs an update.
    if (p != PositionOf(set.SlotOrder, set.PlotCount, ActiveSlot)) {
      HighlightActivePlot(p, SecondSlot, set, window, 2, graph);
    }
    SwitchCommentsToPlot(ActiveSlot, ActiveSlot, set);
    return;
  }

  // ActiveSlot is overwritten by HighlightActivePlot, while the unit comparison and the comments
  // switch still need the previous slot.
  const std::int16_t old = ActiveSlot;
  if (SecondSlot > 0) {
    if (legendPanel) ClearMarker(w, 2);
    const int q2 = PositionOf(set.SlotOrder, set.PlotCount, SecondSlot);
    // When the click is on the second plot itself, the repaint is left out, because
    // HighlightActivePlot paints that trace as the active one just below.
    if (q2 != 0 && q2 != p) {
      ShowOrdinary(w, q2, graph);
      PlainSlot(graph, set, SecondSlot, CheckedPlotStyle(w));
    }
    SecondSlot = 0;
  }

  HighlightActivePlot(p, ActiveSlot, set, window, 1, graph);
  if (IsSlotNumber(ActiveSlot)) {
    set.ActivePosition =
        static_cast<std::int16_t>(PositionOf(set.SlotOrder, set.PlotCount, ActiveSlot));
  }

  const std::string& newUnit =
      set.Slot[static_cast<std::size_t>(std::clamp<int>(ActiveSlot, 0, data::kMaxSlots))]
          .Header.YUnit;
  const std::string& oldUnit =
      set.Slot[static_cast<std::size_t>(std::clamp<int>(old, 0, data::kMaxSlots))].Header.YUnit;
  // The window's unit is compared as well as the previous trace's: if both traces are in A but the
  // window still shows V, the title and menus are updated.
  if (newUnit != oldUnit || newUnit != YUnit) {
    YUnit = newUnit;
    UnitAxisTitle(YUnit, YMilli, graph, GraphWidget::kYAxis);
    if (auto* base = dynamic_cast<GraphWindowBase*>(&window)) HideYUnitMenus(YUnit, *base);
  }

  // Runs after the slots are settled and gets both, the trace being left and the one now active.
  SwitchCommentsToPlot(old, ActiveSlot, set);
}

void SelectActivePlot(GraphWindowBase& window, int p, int shift) {
  data::PlotSet& set = window.state().Plots;
  SelectActivePlot(p, set.ActiveSlot, set.SecondSlot, window, set, *window.CWGraph1, shift,
                   set.YUnit, set.YMilli);
}

void SetPlotStyleBold(GraphWindow& window, GraphWidget& graph, const data::PlotSet& set) {
  if (!TickStyle(*window.widget(), &GraphMenus::mBold, set.PlotCount)) return;
  // Everything goes back to plain first, then the active and second plots are widened; the reverse
  // order would undo the widening.
  ResetPositions(graph, set.PlotCount);
  SetSlotLineWidth(graph, set, set.ActiveSlot, 2);
  if (set.SecondSlot > 0) SetSlotLineWidth(graph, set, set.SecondSlot, 2);
}

void SetPlotStylePoints(GraphWindow& window, GraphWidget& graph, const data::PlotSet& set) {
  if (!TickStyle(*window.widget(), &GraphMenus::mplotpoint, set.PlotCount)) return;
  ResetPositions(graph, set.PlotCount);
  SetSlotLineStyle(graph, set, set.ActiveSlot, 0);
  SetSlotPointStyle(graph, set, set.ActiveSlot, kActivePointStyle);
  if (set.SecondSlot > 0) {
    // The second plot keeps line style 1 and gets point style 14, against line style 0 and point
    // style 22 for the active one, so the two can be told apart.
    SetSlotLineStyle(graph, set, set.SecondSlot, 1);
    SetSlotPointStyle(graph, set, set.SecondSlot, kSecondPointStyle);
  }
}

void SetPlotStyleNormal(GraphWindow& window, GraphWidget& graph, std::int16_t PlotCount) {
  if (!TickStyle(*window.widget(), &GraphMenus::mNone, PlotCount)) return;
  // The reset alone is the Normal style, which explains why this function takes a count and no
  // slots.
  ResetPositions(graph, PlotCount);
}

}  // namespace graph
