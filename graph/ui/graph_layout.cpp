/*
 * Arranges the control panel, graph, residual graph and axis controls inside a graph window, and
 * lets the user drag the control panel. LayoutGraphWindow first settles the window size, then
 * derives the graph rectangle from it, takes the residual's share off the top, and only then
 * places what depends on the result. Axis controls appear only when both the window and the main
 * window are maximized; otherwise the graph gets their room. ControlPanelDrag watches the panel's
 * mouse events, moves an outline during the drag, and places the panel itself at the end through
 * DropControlPanel.
 */
#include "graph/ui/graph_layout.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRubberBand>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/vb_text.h"
#include "graph/analysis_window.h"
#include "graph/axis_ticks.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"

namespace graph {

namespace {

constexpr int kFrameLeftWidth = 40;
// Part of a dropped panel that stays inside the client area.
constexpr int kPanelHandle = 40;
constexpr const char* kLayoutRunning = "fluxoraLayoutRunning";

int Round(double v) {
  return static_cast<int>(core::RoundHalfEven(v));
}

// One past the last pixel, unlike QRect::right(), so a widget placed at this x touches its
// neighbour without overlapping it.
int Right(const QWidget* w) {
  return w->x() + w->width();
}
int Bottom(const QWidget* w) {
  return w->y() + w->height();
}

// Null when the window does not sit in an MDI frame; callers then fall back to the top-level
// window.
QMdiSubWindow* SubWindowOf(QWidget& window) {
  return qobject_cast<QMdiSubWindow*>(window.parentWidget());
}

// The frame the user resizes: the MDI child frame, or the window itself.
QWidget& OuterWindow(QWidget& window) {
  if (QMdiSubWindow* sub = SubWindowOf(window)) return *sub;
  return *window.window();
}

QSize OuterSize(QWidget& window) {
  QWidget& outer = OuterWindow(window);
  // For a top-level window size() leaves out the window manager's frame, so frameGeometry() is
  // used; an MDI frame is a widget whose size already includes its border.
  return outer.isWindow() ? outer.frameGeometry().size() : outer.size();
}

bool IsMinimized(QWidget& window) {
  return OuterWindow(window).isMinimized();
}

bool IsMaximized(QWidget& window) {
  return OuterWindow(window).isMaximized();
}

// Without a main window (a window on its own) only the window's own state counts.
bool MainIsMaximized() {
  QWidget* main = MainWindow();
  return !main || main->isMaximized();
}

// Top of the client area: below the window's own menu bar when it has one.
int ClientTop(QWidget& window) {
  auto* bar = window.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  return bar && bar->isVisibleTo(&window) ? Bottom(bar) : 0;
}

// The outer size raised to the smallest a restored window may have.
void KeepMinimumSize(QWidget& window) {
  const QSize outer = OuterSize(window);
  const int minimum = static_cast<int>(std::ceil(kMinWindowSize));
  const int dw = std::max(0, minimum - outer.width());
  const int dh = std::max(0, minimum - outer.height());
  if (dw == 0 && dh == 0) return;
  QWidget& frame = OuterWindow(window);
  // Adding the shortfall to the present size works without knowing the frame's thickness: an outer
  // width 20 short of the minimum widens the window by 20.
  frame.resize(frame.width() + dw, frame.height() + dh);
}

QList<QWidget*> AxisControls(GraphWindowBase& w) {
  return {w.TextXmin,   w.TextXmax,   w.TextYmin,   w.TextYmax,  w.xminminus, w.xminplus,
          w.xmaxminus,  w.xmaxplus,   w.yminminus,  w.yminplus,  w.ymaxminus, w.ymaxplus,
          w.Xshift1[1], w.Xshift1[2], w.yshift1[1], w.yshift1[2]};
}

// The Y column: 40 pixels, wider when the limit boxes need more room for their numbers. The graph
// starts at the column's width / 1.15, so the column is made wide enough that the boxes end
// before the graph does.
int FrameLeftWidth(GraphWindowBase& w) {
  // The boxes are fitted before their widths are read below.
  for (QLineEdit* box : {w.TextXmin, w.TextXmax, w.TextYmin, w.TextYmax}) FitLimitBox(*box);
  const int boxes = std::max(w.TextYmin->width(), w.TextYmax->width());
  // Boxes up to 35 pixels wide keep 40, since 40 / 1.15 rounds to 35. Boxes of 50 need 57: 56 /
  // 1.15 rounds to 49, 57 / 1.15 to 50.
  int width = kFrameLeftWidth;
  while (Round(width / 1.15) < boxes) ++width;
  return width;
}

// P is the right edge of the control panel, T the top of the client area, W and H its size below
// the menu bar, B the graph's left edge and R the top of the bottom row. M and C are the main
// graph's top and height after the residual's share is gone. Many positions are read from widgets
// moved just before, so the order of the moves matters.
void PlaceFullLayout(GraphWindowBase& w, GraphWidget& graph, int P, int T, int W, int H, int B,
                     int R, int M, int C, bool overview, int frameLeft) {
  // Left column: the Y axis.
  w.Frameleft->setGeometry(P, T + 1, frameLeft, H - 1);
  w.ymaxplus->move(P + 10, M + 10);
  w.TextYmax->move(P, Bottom(w.ymaxplus) + 2);
  w.ymaxminus->move(P + 10, Bottom(w.TextYmax) + 2);
  w.yshift1[2]->move(P + 10, Bottom(w.ymaxminus) + 10);
  // The lower group hangs from the graph's bottom edge, M + C, while the upper one runs down from
  // M. This box goes first because its neighbours are placed from its position.
  w.TextYmin->move(P, M + C - w.TextYmin->height() - 40);
  w.yminplus->move(P + 10, w.TextYmin->y() - w.yminplus->height() - 2);
  w.yminminus->move(P + 10, Bottom(w.TextYmin) + 2);
  w.yshift1[1]->move(P + 10, w.yminplus->y() - w.yshift1[1]->height() - 10);

  // Bottom row: the X axis.
  w.xminminus->move(B + 15, R + 1);
  w.TextXmin->move(Right(w.xminminus) + 1, R);
  w.xminplus->move(Right(w.TextXmin) + 2, R + 1);
  w.Xshift1[2]->move(Right(w.xminplus) + 10, R + 1);
  // The right-hand group is built from the window's edge inwards, so it follows the width while
  // the left-hand group stays at the graph's start.
  w.xmaxplus->move(W - w.xmaxplus->width() - 6, R + 1);
  w.TextXmax->move(w.xmaxplus->x() - w.TextXmax->width() - 2, R);
  w.xmaxminus->move(w.TextXmax->x() - w.xmaxminus->width() - 1, R + 1);
  w.Xshift1[1]->move(w.xmaxminus->x() - w.Xshift1[2]->width() - 10, R + 1);
  w.Framebottom->setGeometry(B, M + C - 1, W - B - 2, T + H - M - C + 1);

  if (overview) {
    if (QWidget* bar = w.Panels.ScrollPanel) {
      // The bar takes 90 % of the gap between the shift buttons and is centred in it: a gap from
      // 300 to 500 gives a width of 180 at x 310. A negative gap gives width 0. Both buttons must
      // be in place already.
      const int G = Right(w.Xshift1[2]);
      const int S = w.Xshift1[1]->x() - G;
      bar->resize(std::max(0, Round(0.9 * S)), bar->height());
      bar->move(G + Round((S - bar->width()) / 2.0), w.TextXmax->y());
    }
  }

  w.TextXmin->setText(
      QString::fromStdString(AxisLimitText(graph.axisMinimum(GraphWidget::kXAxis))));
  w.TextXmax->setText(
      QString::fromStdString(AxisLimitText(graph.axisMaximum(GraphWidget::kXAxis))));
  w.TextYmin->setText(
      QString::fromStdString(AxisLimitText(graph.axisMinimum(GraphWidget::kYAxis))));
  w.TextYmax->setText(
      QString::fromStdString(AxisLimitText(graph.axisMaximum(GraphWidget::kYAxis))));
  for (QWidget* c : AxisControls(w)) c->show();
  w.Framebottom->show();
  w.Frameleft->show();
}

}  // namespace

void LayoutGraphWindow(GraphWidget& graph, GraphWidget* residual, GraphWindowBase& window,
                       std::int16_t& PanelWidth, std::int16_t VertLinesShown,
                       std::int16_t ResidualSlot, std::int16_t overview) {
  if (IsMinimized(window)) return;
  // Raising the window's size below resizes it again: that nested layout is this one's work.
  if (window.property(kLayoutRunning).toBool()) return;
  // A return added between here and the reset at the end would leave the flag set and block later
  // layouts of this window.
  window.setProperty(kLayoutRunning, true);

  const int T = ClientTop(window);
  const bool maximized = IsMaximized(window);
  // May enlarge the window, so it has to run before W, H and the outer size are read.
  if (!maximized) KeepMinimumSize(window);

  const int W = window.width();
  const int H = window.height() - T;
  window.ControlPanel->resize(window.ControlPanel->width(), H + 1);

  const QSize outer = OuterSize(window);
  QWidget* legend = window.Panels.Framefile;
  if (outer.width() < kPanelMinWidth || outer.height() < kPanelMinHeight) {
    window.ControlPanel->hide();
    if (legend) legend->hide();
    // The caller gets 0 for a hidden panel, which also lets the graph start at the left edge in
    // the plain layout below.
    PanelWidth = 0;
  } else {
    window.ControlPanel->show();
    PanelWidth = static_cast<std::int16_t>(window.ControlPanel->width());
  }

  const int P = Right(window.ControlPanel);
  int M = T;
  int B, C, R = 0;
  const bool full = maximized && MainIsMaximized();
  const int frameLeft = full ? FrameLeftWidth(window) : kFrameLeftWidth;
  if (full) {
    // With the usual 40 pixels the graph starts 35 to the right of the panel. For T 0, H 600 and a
    // box 20 high, R is 577 and C is 575.
    B = P + Round(frameLeft / 1.15);
    R = T + H - window.TextXmin->height() - 3;
    C = R - 2;
  } else {
    B = PanelWidth;
    C = H;
    for (QWidget* c : AxisControls(window)) c->hide();
    window.Frameleft->hide();
    window.Framebottom->hide();
  }

  // The residual graph takes the top fifth; the bottom of the graph area stays where it is.
  int A = 0, D = 0;
  if (ResidualSlot > 0) {
    // For M 0 and C 575 the residual gets 115 and the graph 460 starting at 115, so M + C is still
    // 575 and the bottom row fits either way.
    A = Round(0.2 * C);
    C -= A;
    D = M;
    M += A;
  }

  if (full) PlaceFullLayout(window, graph, P, T, W, H, B, R, M, C, overview != 0, frameLeft);

  graph.setGeometry(B, M, std::max(0, W - B), std::max(0, C));

  if (residual) {
    if (ResidualSlot > 0) {
      residual->setGeometry(B, D, std::max(0, W - B), A);
      // The residual Y axis keeps the label format its fit gave it.
      residual->setAxisCaption(GraphWidget::kYAxis, QStringLiteral(" "));
      residual->show();
    } else {
      residual->hide();
    }
  }

  // Runs after the graph has its new geometry. The panels move only vertically here; the lines are
  // updated only for an analysis window.
  if (VertLinesShown) {
    for (QWidget* p : window.Panels.PanelVert) {
      if (p) p->move(p->x(), M + 3);
    }
    if (auto* analysis = dynamic_cast<AnalysisWindow*>(&window))
      analysis->UpdateVertLines(VertLinesShown, &graph);
  }
  window.setProperty(kLayoutRunning, false);
}

void DropControlPanel(QWidget& panel, float X, float Y, float grabX, float grabY,
                      GraphWindowBase& window) {
  const int T = ClientTop(window);
  // The lower bounds keep each clamp range valid in a tiny window, as std::clamp needs low not
  // above high. In a window 800 wide, a drop at x 900 grabbed at 10 gives 890, held to 760.
  const int maxLeft = std::max(0, window.width() - kPanelHandle);
  const int maxTop = std::max(T, window.height() - kPanelHandle);
  const int left = std::clamp(Round(X - grabX), 0, maxLeft);
  const int top = std::clamp(Round(Y - grabY), T, maxTop);
  panel.move(left, top);
  window.ControlPanel->setEnabled(true);
  for (QWidget* c : AxisControls(window)) c->setEnabled(true);
}

void EndControlPanelDrag(QWidget& panel, float X, float Y, int state, float grabX, float grabY,
                         GraphWindowBase& window) {
  if (state != kDragLeave) return;
  DropControlPanel(panel, X, Y, grabX, grabY, window);
}

// The panel is the QObject parent and deletes this object with itself; the window is held by
// reference and must outlive the drag.
ControlPanelDrag::ControlPanelDrag(QWidget& panel, GraphWindowBase& window)
    : QObject(&panel), panel_(panel), window_(window) {
  panel_.installEventFilter(this);
}

ControlPanelDrag::~ControlPanelDrag() = default;

bool ControlPanelDrag::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &panel_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Other buttons, and a second press during a drag, go on to the panel's normal handling.
      if (mouse->button() != Qt::LeftButton || dragging_) break;
      dragging_ = true;
      // Disabled for the length of the drag; DropControlPanel enables them again, so a drag has to
      // end through finish.
      for (QWidget* c : AxisControls(window_)) c->setEnabled(false);
      if (!outline_) outline_ = new QRubberBand(QRubberBand::Rectangle, &window_);
      outline_->setGeometry(panel_.geometry());
      outline_->show();
      emit started();
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) break;
      // Event positions are relative to the panel, which stays put while only the outline moves,
      // so the mapping holds throughout the drag.
      const QPoint at =
          panel_.mapTo(&window_, static_cast<QMouseEvent*>(event)->position().toPoint());
      // Leaving the window ends the drag at once, with the panel held inside the edge. Later moves
      // are ignored until the next press.
      if (!window_.rect().contains(at)) {
        finish(at, kDragLeave);
      } else if (outline_) {
        outline_->move(at - QPoint(Round(grabX), Round(grabY)));
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!dragging_) break;
      const QPoint at =
          panel_.mapTo(&window_, static_cast<QMouseEvent*>(event)->position().toPoint());
      finish(at, -1);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void ControlPanelDrag::finish(const QPoint& at, int state) {
  // Cleared first, so that events caused by the steps below no longer count as part of the drag.
  dragging_ = false;
  if (outline_) outline_->hide();
  const auto x = static_cast<float>(at.x()), y = static_cast<float>(at.y());
  if (state == kDragLeave) {
    EndControlPanelDrag(panel_, x, y, state, grabX, grabY, window_);
  } else {
    DropControlPanel(panel_, x, y, grabX, grabY, window_);
  }
  // Sent last, when the panel is in place and the controls are enabled again.
  emit dropped();
}

}  // namespace graph
