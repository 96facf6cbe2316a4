/*
 * Builds the common body of a graph window: a control panel, the graph, the axis limit boxes and
 * the small buttons around them, and handles layout, activation, keys and closing. Button clicks,
 * rubber-band zooms and typed limits end in free functions that receive state_.Current and
 * state_.Previous, so this class owns the state and they change it. Size, font and show events fit
 * the panel's width first and then lay the window out. Closing runs from closeEvent through
 * Form_QueryUnload, which can cancel it, to Form_Unload, with unloaded_ marking that the release
 * has begun.
 */
#include "graph/ui/graph_window_base.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/app_state.h"
#include "graph/plot_slots.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_layout.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/window_activation.h"
#include "graph/ui/window_keys.h"
#include "graph/unsaved_data.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace graph {

namespace {

constexpr int kBoxWidth = 56;
constexpr int kYBoxWidth = 44;  // the Y-axis column is 40 pixels wide
constexpr int kBoxHeight = 20;
constexpr int kButtonSize = 16;

// The button takes no keyboard focus, so a click leaves the focus where it was, for example in a
// limit box.
QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& text,
                        Qt::ArrowType arrow = Qt::NoArrow) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  if (arrow != Qt::NoArrow) b->setArrowType(arrow);
  b->setFocusPolicy(Qt::NoFocus);
  b->resize(kButtonSize, kButtonSize);
  return b;
}

QLineEdit* MakeBox(QWidget* parent, const QString& name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->resize(kBoxWidth, kBoxHeight);
  FitLimitBox(*box);
  return box;
}

}  // namespace

// Every control is a child of this window, so Qt deletes them with it. ControlPanel stays an empty
// frame until controlPanelColumn gives it a layout.
GraphWindowBase::GraphWindowBase(std::int16_t mode, QWidget* parent)
    : QWidget(parent), mode_(mode) {
  ControlPanel = new QFrame(this);
  ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
  ControlPanel->setAutoFillBackground(true);
  ControlPanel->resize(120, 400);
  Frameleft = new QFrame(this);
  Frameleft->setObjectName(QStringLiteral("Frameleft"));
  Frameleft->setAutoFillBackground(true);
  Framebottom = new QFrame(this);
  Framebottom->setObjectName(QStringLiteral("Framebottom"));
  Framebottom->setAutoFillBackground(true);

  CWGraph1 = new GraphWidget(this);
  CWGraph1->setObjectName(QStringLiteral("CWGraph1"));

  TextXmin = MakeBox(this, QStringLiteral("TextXmin"));
  TextXmax = MakeBox(this, QStringLiteral("TextXmax"));
  TextYmin = MakeBox(this, QStringLiteral("TextYmin"));
  TextYmax = MakeBox(this, QStringLiteral("TextYmax"));
  // MakeBox gave these two the X boxes' width of 56. They are narrowed to 44 here, and FitLimitBox
  // runs again for the new size.
  TextYmin->resize(kYBoxWidth, kBoxHeight);
  TextYmax->resize(kYBoxWidth, kBoxHeight);
  FitLimitBox(*TextYmin);
  FitLimitBox(*TextYmax);
  xminminus = MakeButton(this, QStringLiteral("xminminus"), QStringLiteral("-"));
  xminplus = MakeButton(this, QStringLiteral("xminplus"), QStringLiteral("+"));
  xmaxminus = MakeButton(this, QStringLiteral("xmaxminus"), QStringLiteral("-"));
  xmaxplus = MakeButton(this, QStringLiteral("xmaxplus"), QStringLiteral("+"));
  yminminus = MakeButton(this, QStringLiteral("yminminus"), QStringLiteral("-"));
  yminplus = MakeButton(this, QStringLiteral("yminplus"), QStringLiteral("+"));
  ymaxminus = MakeButton(this, QStringLiteral("ymaxminus"), QStringLiteral("-"));
  ymaxplus = MakeButton(this, QStringLiteral("ymaxplus"), QStringLiteral("+"));
  // Index 1 is left or up and index 2 right or down. The loop at the end of the constructor passes
  // the same number on to ShiftXRange and ShiftYRange.
  Xshift1[1] = MakeButton(this, QStringLiteral("Xshift1_1"), QString(), Qt::LeftArrow);
  Xshift1[2] = MakeButton(this, QStringLiteral("Xshift1_2"), QString(), Qt::RightArrow);
  yshift1[1] = MakeButton(this, QStringLiteral("yshift1_1"), QString(), Qt::UpArrow);
  yshift1[2] = MakeButton(this, QStringLiteral("yshift1_2"), QString(), Qt::DownArrow);

  FalseText = new QLineEdit(this);
  FalseText->setObjectName(QStringLiteral("FalseText"));
  FalseText->setGeometry(-10, -10, 1, 1);  // out of sight, yet able to take the focus

  // Key presses for these boxes reach eventFilter before the boxes themselves see them.
  for (QLineEdit* box : {TextXmin, TextXmax, TextYmin, TextYmax, FalseText}) {
    box->installEventFilter(this);
  }

  auto& s = state_;
  // Connects one button to one limit box: direction 0 is the minus button, 1 the plus button, and
  // x picks the axis. The inner lambda copies box, direction and x because these parameters are
  // gone by the time of the click; s refers to the member state_, which lives as long as the
  // window.
  auto step = [this, &s](QToolButton* button, QLineEdit* box, int direction, bool x) {
    connect(button, &QToolButton::clicked, this, [this, &s, box, direction, x] {
      if (x) {
        StepXLimit(*box, direction, *CWGraph1, *this, s.Current, s.Previous);
      } else {
        StepYLimit(*box, direction, *CWGraph1, *this, s.Current, s.Previous);
      }
    });
  };
  step(xminminus, TextXmin, 0, true);
  step(xminplus, TextXmin, 1, true);
  step(xmaxminus, TextXmax, 0, true);
  step(xmaxplus, TextXmax, 1, true);
  step(yminminus, TextYmin, 0, false);
  step(yminplus, TextYmin, 1, false);
  step(ymaxminus, TextYmax, 0, false);
  step(ymaxplus, TextYmax, 1, false);
  connect(CWGraph1, &GraphWidget::zoomed, this,
          [this, &s] { TakeZoomedRange(*CWGraph1, s.Current, *this, s.Previous); });
  for (int index : {1, 2}) {
    connect(Xshift1[static_cast<size_t>(index)], &QToolButton::clicked, this,
            [this, &s, index] { ShiftXRange(*CWGraph1, *this, index, 1, s.Current, s.Previous); });
    connect(yshift1[static_cast<size_t>(index)], &QToolButton::clicked, this,
            [this, &s, index] { ShiftYRange(*CWGraph1, *this, index, 1, s.Current, s.Previous); });
  }
}

GraphWindowBase::~GraphWindowBase() = default;

// The limit functions reach the boxes through this bundle. The order of the values counts, and the
// last two are whatever set3DViewBoxes stored last.
AxisBoxes GraphWindowBase::axisBoxes() {
  return {TextXmin, TextXmax, TextYmin, TextYmax, FalseText, textY3dmin_, textY3dmax_};
}

void GraphWindowBase::set3DViewBoxes(QLineEdit* min, QLineEdit* max) {
  textY3dmin_ = min;
  textY3dmax_ = max;
}

// The column gets at least the width its controls need (a large font). On a window shorter than
// its controls it scrolls, its scroll bar beside them rather than over them, so that every
// control can be reached and none is squeezed. True when the width changed.
bool GraphWindowBase::fitControlPanel() {
  QLayout* column = panelColumn_;
  // Until controlPanelColumn has run there is no column to measure, and the panel keeps its size.
  if (!column || panelWidth_ <= 0) return false;
  // Rows laid out side by side count as well as single controls.
  int width = std::max(panelWidth_, column->totalMinimumSize().width());
  // The column's least height is compared with the room from the panel's top to the window's foot.
  // With a panel width of 120, controls needing 130 and a scroll bar 16 wide, a short window gets
  // 146 and a tall one 130.
  if (column->totalMinimumSize().height() > height() - ControlPanel->y())
    width += panelScroll_->verticalScrollBar()->sizeHint().width();
  if (width == ControlPanel->width()) return false;
  ControlPanel->setFixedWidth(width);
  return true;
}

// The result of fitControlPanel is not needed here, since a new window size calls for a layout in
// any case.
void GraphWindowBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitControlPanel();
  layoutWindow();
  // A maximised child of the main window's area that the area resizes (a toolbar of the main
  // window grew or shrank) reaches here while its frame reports itself not maximised: Qt clears
  // the state for the resize and sets it back only afterwards. The layout above then took the
  // restored form and hid the axis boxes; once more when the frame has settled.
  auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (frame && !frame->isMaximized() && !relayoutPending_) {
    // Allows one queued layout at a time, however many resize events arrive before the event loop
    // gets to it.
    relayoutPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before the layout, so that a resize arriving from then on can queue another.
          relayoutPending_ = false;
          layoutWindow();
        },
        Qt::QueuedConnection);
  }
}

// Returns the layout to which the caller adds the panel's controls. Call it once per window: a
// widget holds one layout, and a second call would try to give ControlPanel another.
QVBoxLayout* GraphWindowBase::controlPanelColumn(int width) {
  panelWidth_ = width;
  ControlPanel->setFixedWidth(width);
  auto* frame = new QVBoxLayout(ControlPanel);
  // The panel reaches one pixel below the window (its lower border hidden): the scroll area
  // stops at the window's edge, so that a control scrolled to the foot shows whole.
  frame->setContentsMargins(0, 0, 0, 1);
  panelScroll_ = new QScrollArea(ControlPanel);
  panelScroll_->setObjectName(QStringLiteral("ControlPanelScroll"));
  panelScroll_->setFrameShape(QFrame::NoFrame);
  panelScroll_->setWidgetResizable(true);
  // No sideways scrolling is needed because fitControlPanel widens the panel to the controls'
  // least width.
  panelScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
  auto* controls = new QWidget;
  controls->setObjectName(QStringLiteral("ControlPanelColumn"));
  panelColumn_ = new QVBoxLayout(controls);
  panelColumn_->setContentsMargins(4, 4, 4, 4);
  panelColumn_->setSpacing(4);
  panelScroll_->setWidget(controls);
  frame->addWidget(panelScroll_);
  return panelColumn_;
}

void GraphWindowBase::layoutWindow() {
  LayoutGraphWindow(*CWGraph1, nullptr, *this, state_.PanelWidth, 0, 0, 0);
}

// Each case does its extra work and then lets QWidget::event handle the event too. That call must
// stay, since it dispatches to handlers such as resizeEvent and closeEvent.
bool GraphWindowBase::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      // A top-level graph window; a child of the main window hears its area instead.
      if (isWindow()) {
        active_ = true;
        Form_Activate();
      }
      break;
    case QEvent::WindowDeactivate:
      // active_ pairs the calls: a deactivation with no activation before it does nothing.
      if (isWindow() && active_) {
        active_ = false;
        Form_Deactivate();
      }
      break;
    case QEvent::FontChange:
      if (fitControlPanel()) layoutWindow();
      break;
    case QEvent::Show:
      if (fitControlPanel()) layoutWindow();
      [[fallthrough]];
    case QEvent::ParentChange:
      // Showing the window also comes here, by the fall-through above, so the area is found
      // whether the window was put into its frame before or at the show.
      if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        QMdiArea* area = sub->mdiArea();
        // Remembering the area keeps repeated shows from connecting again, which would run
        // Form_Activate several times for one activation.
        if (area && area != activationArea_) {
          activationArea_ = area;
          connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
            // The area reports null when no subwindow is active, and that counts as a
            // deactivation. The null test also keeps a window without a parent from matching.
            if (active && active == parentWidget()) {
              active_ = true;
              Form_Activate();
            } else if (active_) {
              active_ = false;
              Form_Deactivate();
            }
          });
        }
      }
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void GraphWindowBase::Form_Activate() {
  ActivateGraphWindow(*this);
}

void GraphWindowBase::Form_Deactivate() {
  ZoomModeOff(*this, *CWGraph1);
}

// Copies the comments window's text into the header of the active slot. With that window closed or
// no valid slot active, nothing changes.
void GraphWindowBase::CommentsOK() {
  if (!CommentsWindowOpen()) return;
  data::PlotSet& set = state_.Plots;
  // Must come before the indexing: a negative slot number cast to size_t would become a huge
  // index.
  if (!IsSlotNumber(set.ActiveSlot)) return;
  set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.Comment = CommentsText();
}

// Asks about all plots in SlotOrder. A nonzero Cancel afterwards means that the window has to stay
// open.
void GraphWindowBase::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
  const data::PlotSet& set = state_.Plots;
  confirmUnsavedCurves(Cancel, UnloadMode, set.SlotOrder, set.PlotCount, 0, set.ActiveSlot);
}

// An empty result means no objection to closing. Both refusesToClose and exitRefusal get their
// answer here.
std::optional<platform::MsgRequest> GraphWindowBase::closeRefusal(std::int16_t) const {
  return std::nullopt;
}

// A refusal with an empty text still returns true, but without a message box.
bool GraphWindowBase::refusesToClose(std::int16_t reason) {
  const std::optional<platform::MsgRequest> why = closeRefusal(reason);
  if (!why) return false;
  if (!why->text.empty())
    platform::MsgBox(why->text, why->buttons, why->icon, why->title, why->defaultButton);
  return true;
}

// Hands the refusal back without showing it, unlike refusesToClose.
std::optional<platform::MsgRequest> GraphWindowBase::exitRefusal() const {
  return closeRefusal(kMainWindowClosingAction);
}

// Puts the same question as closeEvent, with the reason fixed to the main window's closing, and
// closes nothing itself. True means that cancel stayed 0.
bool GraphWindowBase::mayLoseWorkAtExit() {
  QuestionAboutWork asking(*this);
  std::int16_t cancel = 0;
  Form_QueryUnload(cancel, kMainWindowClosingAction);
  return cancel == 0;
}

void GraphWindowBase::Form_Unload() {
  ReleaseGraphWindow(mode_, CWGraph1, state_.WindowIndex);
}

void GraphWindowBase::closeEvent(QCloseEvent* event) {
  // A further close event after the release is accepted at once, without a second question or a
  // second Form_Unload.
  if (unloaded_) {
    event->accept();
    return;
  }
  // What waits for the answer goes if the window stays, once the close event is over.
  QuestionAboutWork asking(*this);
  // The program's exit has asked already, before any window closed.
  if (!unsavedWork_.letGo()) {
    std::int16_t cancel = 0;
    // The main window's closing takes precedence. Otherwise spontaneous() tells a close that came
    // from the window system from one made by a close() call in the program.
    const std::int16_t reason = core::gMainWindowClosing ? kMainWindowClosingAction
                                : event->spontaneous()   ? kCloseBoxAction
                                                         : kUnloadFromCodeAction;
    Form_QueryUnload(cancel, reason);
    if (cancel) {
      // unloaded_ is still false here, so the next attempt to close asks again.
      event->ignore();
      return;
    }
  }
  // Set before Form_Unload, so that a close event arriving during the release takes the early
  // return above.
  unloaded_ = true;
  questionHold_.close();
  Form_Unload();
  event->accept();
}

void GraphWindowBase::confirmUnsavedCurves(std::int16_t& cancel, std::int16_t action,
                                           std::span<const std::int16_t> slotList,
                                           std::int16_t count, std::int16_t skip,
                                           std::int16_t slot) {
  QuestionAboutWork asking(*this);
  ConfirmUnsavedData(cancel, action, state_.Plots, slotList, count,
                     platform::ToCp1252(windowTitle()), skip, slot);
  // Runs once the question is over, whatever answer cancel holds.
  if (action == kNewRunAction) questionHold_.dropKept();
}

// Returning true stops the key from reaching the box. FalseText passes its keys on as graph
// commands, while the four limit boxes go through limitBoxKey.
bool GraphWindowBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == FalseText) return graphKeyDown(key->key(), ShiftState(key->modifiers()));
  if (watched == TextXmin) return limitBoxKey(QStringLiteral("Xmin"), key);
  if (watched == TextXmax) return limitBoxKey(QStringLiteral("Xmax"), key);
  if (watched == TextYmin) return limitBoxKey(QStringLiteral("Ymin"), key);
  if (watched == TextYmax) return limitBoxKey(QStringLiteral("Ymax"), key);
  return QWidget::eventFilter(watched, event);
}

// Turns the Qt key into a character code for AxisLimitKeyPress, which sets it to 0 when the box
// must not have the key. Typing "5" gives 53: if it comes back as 53 the result is false and the
// box inserts the digit, if as 0 the key is swallowed.
bool GraphWindowBase::limitBoxKey(const QString& name, QKeyEvent* event) {
  int key;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    key = 13;
  } else if (event->key() == Qt::Key_Backspace) {
    // Tested before the modifiers, as Return is, so Ctrl+Backspace also arrives as 8.
    key = 8;
  } else if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    return false;  // shortcuts (copy, paste, select all) work as in any text box
  } else if (event->text().size() == 1 && event->text()[0].unicode() >= 32) {
    key = event->text()[0].unicode();
  } else {
    return false;  // moving keys, Delete: no character typed
  }
  // The name picks the pair of boxes: "Xmin" and "Xmax" both pass the two X boxes, the other names
  // the two Y boxes.
  const bool x = name.startsWith(QLatin1Char('X'));
  AxisLimitKeyPress(key, name, x ? *TextXmin : *TextYmin, x ? *TextXmax : *TextYmax, *CWGraph1,
                    state_.Current, *this, state_.Previous);
  return key == 0;
}

}  // namespace graph
