/*
 * Draws a bar on which a rectangle marks the part of the active trace that the X axis displays,
 * and lets the user drag that rectangle to scroll. CreateOverviewBar builds the controls,
 * LayoutOverviewBar fits them to the panel, and UpdateOverviewBar places the rectangle from the
 * axis limits. OverviewBarDrag goes the other way: it watches the mouse on the label and passes
 * moves to DragOverviewBar, which turns the rectangle's position into new axis limits. The label's
 * width is the track width in both directions, so it must be laid out before either conversion.
 */
#include "graph/ui/overview_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <cmath>

#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/overview_bar.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/mdi_window_state.h"
#include "platform/text_codec.h"
#include "platform/ui/colors.h"

namespace graph {

namespace {

constexpr int kPanelHeight = 20;

int TrackWidth(const OverviewBarControls& bar) {
  return bar.ScrollLabel ? bar.ScrollLabel->width() : 0;
}

// Sets the colour only. It is painted while the rectangle fills its background, which
// SetRectOpaque switches.
void FillRect(QFrame* rect, std::int32_t color) {
  QPalette p = rect->palette();
  p.setColor(QPalette::Window, platform::BgrToQColor(color));
  rect->setPalette(p);
}

void SetRectOpaque(QFrame* rect, bool opaque) {
  rect->setAutoFillBackground(opaque);
  rect->setFrameShape(opaque ? QFrame::Box : QFrame::NoFrame);
}

// Leaves 2 pixels free above and below: a panel 20 high gives a rectangle 16 high at y 2. A width
// of 0.3 rounds to 0 and is raised to 1, so a tiny displayed part remains visible.
void PlaceRect(QFrame* rect, double left, double width, int panelHeight) {
  rect->setGeometry(static_cast<int>(std::lround(left)), 2,
                    std::max(1, static_cast<int>(std::lround(width))),
                    std::max(1, panelHeight - 4));
}

}  // namespace

// The struct holds plain pointers; the widgets belong to their Qt parents and are deleted with
// them. The panel starts hidden until ShowOverviewBar or LayoutOverviewBar shows it.
OverviewBarControls CreateOverviewBar(QWidget* window, QWidget* infoParent) {
  OverviewBarControls bar;
  bar.ScrollPanel = new QFrame(window);
  bar.ScrollPanel->setObjectName(QStringLiteral("ScrollPanel"));
  bar.ScrollPanel->setFrameShape(QFrame::Panel);
  bar.ScrollPanel->setFrameShadow(QFrame::Sunken);
  bar.ScrollPanel->resize(200, kPanelHeight);
  bar.ScrollPanel->setVisible(false);

  bar.ScrollLabel = new QLabel(QStringLiteral("Display 100 % of Active File"), bar.ScrollPanel);
  bar.ScrollLabel->setObjectName(QStringLiteral("ScrollLabel"));
  bar.ScrollLabel->setAlignment(Qt::AlignCenter);
  bar.ScrollLabel->setGeometry(0, 0, 199, kPanelHeight);

  bar.ScrollRect = new QFrame(bar.ScrollPanel);
  bar.ScrollRect->setObjectName(QStringLiteral("ScrollRect"));
  // The rectangle lies on top of the label. Mouse events have to pass through it to reach the
  // label, where OverviewBarDrag listens.
  bar.ScrollRect->setAttribute(Qt::WA_TransparentForMouseEvents);
  SetRectOpaque(bar.ScrollRect, true);
  PlaceRect(bar.ScrollRect, 0, 199, kPanelHeight);

  bar.ScrollLine1 = new QFrame(bar.ScrollPanel);
  bar.ScrollLine1->setObjectName(QStringLiteral("ScrollLine1"));
  bar.ScrollLine1->setFrameShape(QFrame::VLine);
  bar.ScrollLine1->setAttribute(Qt::WA_TransparentForMouseEvents);
  bar.ScrollLine1->setGeometry(199, 0, 1, kPanelHeight);

  QWidget* parent = infoParent ? infoParent : window;
  bar.DisplayInfo = new QCheckBox(QStringLiteral("Dis&play"), parent);
  bar.DisplayInfo->setObjectName(QStringLiteral("DisplayInfo"));
  bar.FileBytes = new QLabel(parent);
  bar.FileBytes->setObjectName(QStringLiteral("FileBytes"));
  bar.FileBytes->setVisible(false);
  bar.FilePts = new QLabel(parent);
  bar.FilePts->setObjectName(QStringLiteral("FilePts"));
  bar.FilePts->setVisible(false);
  return bar;
}

void ShowOverviewBar(bool checked, const OverviewBarControls& bar, GraphWindow& window) {
  QWidget* w = window.widget();
  // The bar is placed by the full layout only (see ShowsFullLayout).
  if (bar.ScrollPanel) bar.ScrollPanel->setVisible(ShowsFullLayout(w) && checked);
  // The size labels follow the check box alone, so they can show while the panel is held back by
  // the layout.
  if (bar.FileBytes) bar.FileBytes->setVisible(checked);
  if (bar.FilePts) bar.FilePts->setVisible(checked);
  if (checked) {
    if (GraphWidget* graph = window.graph()) UpdateOverviewBar(bar, window.state().Plots, *graph);
    ShowFileSizeLabels(bar, window.state().Plots);
  }
  if (QLineEdit* focus = window.axisBoxes().FalseText) focus->setFocus();
}

// Fits the label and the end line to the panel: 600 pixels give a label 599 wide and the line at x
// 599. The rectangle keeps its old position, so UpdateOverviewBar has to follow a change of width.
// A minimised window is left as it is.
void LayoutOverviewBar(QWidget* window, const OverviewBarControls& bar) {
  if (!bar.ScrollPanel) return;
  if (ShowsFullLayout(window)) {
    const int panelWidth = bar.ScrollPanel->width();
    const int height = bar.ScrollPanel->height();
    if (bar.ScrollLine1) bar.ScrollLine1->setVisible(false);
    if (bar.ScrollRect) SetRectOpaque(bar.ScrollRect, false);
    bar.ScrollPanel->setVisible(true);
    if (bar.ScrollLabel) bar.ScrollLabel->setGeometry(0, 0, std::max(0, panelWidth - 1), height);
    bar.ScrollPanel->setVisible(bar.DisplayInfo && bar.DisplayInfo->isChecked());
    if (bar.ScrollLine1) bar.ScrollLine1->setVisible(true);
    if (bar.ScrollRect) SetRectOpaque(bar.ScrollRect, true);
    if (bar.ScrollLine1) bar.ScrollLine1->setGeometry(std::max(0, panelWidth - 1), 0, 1, height);
  } else if (!IsWindowMinimised(window)) {
    bar.ScrollPanel->setVisible(false);
  }
}

void UpdateOverviewBar(const OverviewBarControls& bar, const data::PlotSet& set,
                       GraphWidget& graph) {
  if (!bar.ScrollRect || !bar.ScrollLabel) return;
  if (IsSlotNumber(set.ActiveSlot)) FillRect(bar.ScrollRect, gTraceColors[set.ActiveSlot]);
  const double xMin = graph.axisMinimum(GraphWidget::kXAxis);
  const double xMax = graph.axisMaximum(GraphWidget::kXAxis);
  double first = 0, last = 0;
  ActiveTraceSpan(set, first, last);
  const auto rect = OverviewRectFor(first, last, xMin, xMax, TrackWidth(bar));
  // No rectangle can be given for these limits, so both it and the caption are hidden; the next
  // call that gets one shows them again.
  if (!rect) {
    bar.ScrollRect->setVisible(false);
    bar.ScrollLabel->setVisible(false);
    return;
  }
  bar.ScrollRect->setVisible(true);
  bar.ScrollLabel->setVisible(true);
  PlaceRect(bar.ScrollRect, rect->left, rect->width, bar.ScrollLabel->height());
  ShowDisplayedPercent(first, last, xMin, xMax, bar.ScrollLabel);
}

// The pointer's x less the grab offset is the rectangle's wanted left edge: x 120 with offset 15
// gives 105. From there the work runs from the rectangle to the axis, the reverse of
// UpdateOverviewBar.
void DragOverviewBar(const OverviewBarControls& bar, float x, bool dragging, float offset,
                     GraphWindow& window) {
  if (!dragging || !bar.ScrollRect || !bar.ScrollLabel) return;
  GraphWidget* graph = window.graph();
  if (!graph) return;
  ZoomModeOff(window, *graph);
  const double left = static_cast<double>(x) - offset;
  // Differences of up to one pixel are ignored: a rectangle at 104 stays for a wanted 105, one at
  // 103 moves.
  if (std::fabs(left - bar.ScrollRect->x()) <= 1) return;
  const int trackWidth = TrackWidth(bar);
  if (trackWidth <= 0) return;
  bar.ScrollRect->move(static_cast<int>(std::lround(left)), bar.ScrollRect->y());

  GraphWindowState& s = window.state();
  double first = 0, last = 0;
  ActiveTraceSpan(s.Plots, first, last);
  // Taken before XMin is overwritten, so that dragging scrolls without zooming: limits 10 and 30
  // with a new minimum of 14 become 14 and 34.
  const double span = s.Current.XMax - s.Current.XMin;
  s.Current.XMin = OverviewDragMinimum(first, last, left, trackWidth);
  s.Current.XMax = s.Current.XMin + span;
  SetXAxisRange(*graph, s.Current.XMax, s.Current.XMin);
  const AxisBoxes boxes = window.axisBoxes();
  QLineEdit* minBox = boxes.TextXmin;
  QLineEdit* maxBox = boxes.TextXmax;
  if (minBox && maxBox) {
    ShowAxisLimits(*graph, GraphWidget::kXAxis, s.Current.XMin, s.Current.XMax, *minBox, *maxBox);
  }
  // A trace whose ends coincide has no length to take a percentage of, so the caption keeps its
  // text.
  if (first != last) {
    ShowDisplayedPercent(first, last, s.Current.XMin, s.Current.XMax, bar.ScrollLabel);
  }
}

void ShowFileSizeLabels(const OverviewBarControls& bar, const data::PlotSet& set) {
  if (bar.FileBytes) bar.FileBytes->setText(platform::FromCp1252(FileBytesText(set)));
  if (bar.FilePts) bar.FilePts->setText(platform::FromCp1252(FilePointsText(set)));
}

void ShowDisplayedPercent(double first, double last, double xMin, double xMax, QLabel* label) {
  if (!label) return;
  label->setText(
      QString::fromStdString(DisplayedShareCaption(DisplayedShare(first, last, xMin, xMax))));
}

// The label is the QObject parent, so the filter is deleted with it. The window is used on each
// drag move and must live at least as long.
OverviewBarDrag::OverviewBarDrag(const OverviewBarControls& bar, GraphWindow& window)
    : QObject(bar.ScrollLabel), bar_(bar), window_(window) {
  if (bar_.ScrollLabel) bar_.ScrollLabel->installEventFilter(this);
}

// Returns false in every case, so the label still gets its events. A press sets dragging_ and the
// offset that later moves need, and a release clears the flag.
bool OverviewBarDrag::eventFilter(QObject* watched, QEvent* event) {
  if (watched != bar_.ScrollLabel || !bar_.ScrollRect) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto x = static_cast<float>(static_cast<QMouseEvent*>(event)->position().x());
      dragging_ = BeginOverviewDrag(bar_.ScrollRect->x(), bar_.ScrollRect->width(), x, offset_)
                      ? std::int16_t{-1}
                      : std::int16_t{0};
      return false;
    }
    case QEvent::MouseMove: {
      if (!dragging_) return false;
      const auto x = static_cast<float>(static_cast<QMouseEvent*>(event)->position().x());
      DragOverviewBar(bar_, x, true, offset_, window_);
      // Called for each move during a drag, including those DragOverviewBar ignored as too small.
      window_.bChgeScale();
      return false;
    }
    case QEvent::MouseButtonRelease:
      dragging_ = 0;
      return false;
    default:
      return false;
  }
}

}  // namespace graph
