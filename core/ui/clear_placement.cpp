#include "core/ui/clear_placement.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "core/ui/dialog_helpers.h"
#include "core/ui/drawn_data.h"
#include "core/window_spot.h"

namespace core {

namespace {

QRect globalRect(const QWidget* w) {
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

bool sameWindow(const QWidget* w, const QWidget* self) {
  return self && w == self->window();
}

// What the user works with in a window: buttons and the boxes typed into or chosen from.
bool isControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// Where the placement last put a window, its frame, its inside and the frame's margins: a window
// found with frame and inside elsewhere and the same margins was moved by the user (there is a
// window manager), and stays where the user put it. A window manager that frames the window after
// it was placed changes the margins, and moves one of the two or both.
constexpr const char* kPlacedAt = "fxPlacedAt";
constexpr const char* kPlacedInsideAt = "fxPlacedInsideAt";
constexpr const char* kPlacedMargins = "fxPlacedMargins";
// The size the window had when the program placed it.
constexpr const char* kPlacedSize = "fxPlacedSize";

// The frame the window system knows round the window; none before a window manager framed it.
QMargins KnownFrameMargins(const QWidget* w) {
  const QRect f = w->frameGeometry();
  const QRect g = w->geometry();
  return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                  f.bottom() - g.bottom());
}

QRect MarginsAsRect(const QMargins& m) {
  return QRect(m.left(), m.top(), m.right(), m.bottom());
}

// Windows no window manager frames.
bool Unframed(const QWidget* w) {
  const Qt::WindowType type = w->windowType();
  return (w->windowFlags() & Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
         type == Qt::SplashScreen || type == Qt::Desktop;
}

// A window manager frames two windows alike when they are of one kind and both owned by another
// window or neither: some give a window kept over its owner (a dialog, a tool window, the splash)
// a border and no title bar.
bool framedAlike(const QWidget* a, const QWidget* b) {
  const auto owned = [](const QWidget* w) {
    const QWindow* handle = w->windowHandle();
    return w->parentWidget() != nullptr || (handle && handle->transientParent() != nullptr);
  };
  return a->windowType() == b->windowType() && owned(a) == owned(b);
}

// A window placed before its window manager framed it was placed by a frame it did not have yet:
// the frame added may lie over what it was to leave clear, or past the screen's edge. As soon as
// the frame shows, and whenever it changes until the user moves the window, the placement runs
// again with it: at once as the window learns of its new place, before anything is drawn or
// looked at there.
class PlaceAgainWhenFramed : public QObject {
 public:
  PlaceAgainWhenFramed(QWidget* window, const QMdiArea* area, const QPoint& preferred,
                       std::vector<QRect> alsoClear, const QSize& least)
      : QObject(window),
        window_(window),
        area_(area),
        preferred_(preferred),
        alsoClear_(std::move(alsoClear)),
        least_(least) {
    window->installEventFilter(this);
    watchHandle();
  }

  void update(const QMdiArea* area, const QPoint& preferred, std::vector<QRect> alsoClear,
              const QSize& least) {
    area_ = area;
    preferred_ = preferred;
    alsoClear_ = std::move(alsoClear);
    least_ = least;
    centred = false;
    watchHandle();
  }

  // PlaceClearOfControls marks its own moves as the program's (ProgramMove). A window centred
  // on its screen is centred again at the size it has now. One that took the room left between
  // what it must leave clear takes it again: the window manager may report it at the size it was
  // mapped with, before the placement made it smaller.
  void placeAgain() {
    if (!window_) return;
    if (centred) {
      CentreOnScreen(window_);
    } else {
      PlaceClearOfControls(window_, area_, preferred_, alsoClear_, least_);
    }
  }

  // The program itself is moving the window: what it sees meanwhile is its own doing.
  bool busy = false;
  // Placed by CentreOnScreen: its preferred spot follows its size.
  bool centred = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize &&
        type != QEvent::Show)
      return false;
    if (busy) return false;
    // A window placed before it was shown has its handle only now.
    if (watched == window_ && type == QEvent::Show) watchHandle();
    // Shown at another size than it was placed at (its layout or its own code sized it after
    // the placement): placed again at the size it is shown at, before it is seen.
    if (watched == window_ && type == QEvent::Show && !event->spontaneous() &&
        resizedSincePlaced()) {
      placeAgain();
      return false;
    }
    if (!framedSincePlaced()) return false;
    if (watched == window_) {
      // The window has taken its new place: put it right before the frame is seen there.
      placeAgain();
    } else {
      // The window's own events, and with them its frame, come after the window system's.
      QTimer::singleShot(0, this, [this] {
        if (!busy && framedSincePlaced()) placeAgain();
      });
    }
    return false;
  }

 private:
  void watchHandle() {
    QWindow* handle = window_ ? window_->windowHandle() : nullptr;
    if (!handle || handle == handle_) return;
    if (handle_) handle_->removeEventFilter(this);
    handle_ = handle;
    handle->installEventFilter(this);
  }

  // The frame came or changed since the window was placed, or moved it, and the user did not.
  bool framedSincePlaced() const {
    if (!window_ || !window_->isVisible() || MovedByUser(window_)) return false;
    const QVariant placed = window_->property(kPlacedAt);
    return placed.isValid() &&
           (window_->pos() != placed.toPoint() || MarginsAsRect(KnownFrameMargins(window_)) !=
                                                      window_->property(kPlacedMargins).toRect());
  }

  bool resizedSincePlaced() const {
    const QVariant placed = window_->property(kPlacedSize);
    return !MovedByUser(window_) && placed.isValid() && placed.toSize() != window_->size();
  }

  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
  QPointer<const QMdiArea> area_;
  QPoint preferred_;
  std::vector<QRect> alsoClear_;
  QSize least_;
};

PlaceAgainWhenFramed* PlacingOf(const QWidget* window) {
  for (QObject* child : window->children())
    if (auto* again = dynamic_cast<PlaceAgainWhenFramed*>(child)) return again;
  return nullptr;
}

// While it lives, the program itself moves the window: its re-placement leaves the moves alone.
class ProgramMove {
 public:
  explicit ProgramMove(PlaceAgainWhenFramed* again)
      : again_(again), wasBusy_(again && again->busy) {
    if (again_) again_->busy = true;
  }
  ~ProgramMove() {
    if (again_) again_->busy = wasBusy_;
  }
  ProgramMove(const ProgramMove&) = delete;
  ProgramMove& operator=(const ProgramMove&) = delete;

 private:
  PlaceAgainWhenFramed* again_;
  bool wasBusy_;
};

// The program moves the window so that its frame, once framed, lies at `frameAt`. Before a window
// manager framed it, the window system puts the inside where the frame was asked, and the frame
// then comes round it.
void MoveFrameTo(QWidget* window, const QPoint& frameAt) {
  const QMargins known = KnownFrameMargins(window);
  const QMargins coming = FrameMargins(window);
  window->move(known.isNull() ? frameAt + QPoint(coming.left(), coming.top()) : frameAt);
}

// A control shown or hidden a moment ago (the shot control as shot mode starts) moves the others
// only once the layouts it asked for have run.
void settleLayouts() {
  for (int round = 0; round < 4; ++round)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A window not shown yet takes the size show() will give it (its layout's), so that the place
// found for it is the place it is shown at.
void SizeAsShown(QWidget* window) {
  if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
}

// A window taller or wider than the room the main window's menus and toolbars leave under them
// on its screen (a small screen, a large scale) could only lie over them or past an edge: it is
// made as small as that room, where it can be.
void FitUnderMainControls(QWidget* window, const QMdiArea* area, const QRect& room) {
  int top = room.top();
  if (area && area->isVisible()) top = std::max(top, area->mapToGlobal(QPoint(0, 0)).y());
  const QMargins m = FrameMargins(window);
  const QSize frame(m.left() + m.right(), m.top() + m.bottom());
  const QSize most(room.width() - frame.width(), room.bottom() + 1 - top - frame.height());
  if (window->width() <= most.width() && window->height() <= most.height()) return;
  const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
  window->resize(window->size().boundedTo(most).expandedTo(smallest));
}

// A window larger than the room of its screen, frame and all, is made as small as that room, down
// to the least size its contents take.
void FitScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QMargins m = FrameMargins(window);
  const QSize most(room.width() - m.left() - m.right(), room.height() - m.top() - m.bottom());
  if (window->width() <= most.width() && window->height() <= most.height()) return;
  const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
  window->resize(window->size().boundedTo(most).expandedTo(smallest));
}

// How far the window's frame must move to lie within its screen; a frame larger than the screen
// keeps its top left corner in sight.
QPoint ShiftWithinScreen(const QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect room = screen->availableGeometry();
  const QRect frame = ComingFrame(window);
  return QPoint(std::max(room.left() - frame.left(), std::min(0, room.right() - frame.right())),
                std::max(room.top() - frame.top(), std::min(0, room.bottom() - frame.bottom())));
}

// Watches every window of the program: one placed by Qt itself (a dialog centred over its
// parent, clamped to the screen by a frame it did not have yet) or by a window's own code may be
// framed past the screen's edge. As the window is shown, when its frame comes (before any look at
// it there) and whenever it changes size, it is brought within the screen, until the user moves
// it.
class WindowsWithinScreen : public QObject {
 public:
  explicit WindowsWithinScreen(QObject* owner) : QObject(owner) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~WindowsWithinScreen() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (busy_ || (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize &&
                  type != QEvent::Expose))
      return false;
    if (watched->isWidgetType()) {
      auto* window = static_cast<QWidget*>(watched);
      if (type == QEvent::Expose || !window->isWindow()) return false;
      // Shown by the program (not restored by the window manager): where it lies now is the
      // program's doing, whatever the user did with it before it was hidden. The window places
      // itself as it is shown (Qt centres a dialog then): it is looked at as its handle shows.
      if (type == QEvent::Show) {
        // One the program placed keeps its placement, and the user's move of it.
        if (!event->spontaneous() && !PlacingOf(window)) forget(window);
      } else {
        keepWithin(window);
      }
    } else if (watched->isWindowType()) {
      auto* handle = static_cast<QWindow*>(watched);
      if (!handle->isTopLevel() || !handle->handle()) return false;
      QPointer<QWidget> window = QWidget::find(handle->winId());
      if (!window) return false;
      if (type == QEvent::Show) {
        // The window has taken the place it is shown at and is about to be mapped: moved now, the
        // window manager frames it within the screen.
        if (!event->spontaneous() && !PlacingOf(window)) forget(window);
        keepWithin(window);
        return false;
      }
      // The window's own events, with the geometry the window system now reports, come later:
      // until then the window's geometry is the one it had.
      QTimer::singleShot(0, this, [this, window] {
        if (window) keepWithin(window);
      });
    }
    return false;
  }

 private:
  static void forget(QWidget* window) {
    for (const char* name : {kPlacedAt, kPlacedInsideAt, kPlacedMargins, kPlacedSize})
      window->setProperty(name, QVariant());
  }

  void keepWithin(QWidget* window) {
    const Qt::WindowType type = window->windowType();
    // Menus, lists dropped down and tips are placed within the screen by Qt itself.
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return;
    if (!window->isVisible() ||
        (window->windowState() &
         (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) ||
        MovedByUser(window))
      return;
    const QPoint by = ShiftWithinScreen(window);
    if (PlacingOf(window)) {
      // Placed by the program: placed again by the same rule, within the screen.
      PlaceAgainWhenFramed* again = PlacingOf(window);
      if (!by.isNull() && !again->busy) {
        busy_ = true;
        again->placeAgain();
        busy_ = false;
      }
      return;
    }
    if (!by.isNull()) {
      busy_ = true;
      // As Qt's own placement of a dialog: not a position the program asked for, so the dialog
      // is placed afresh when shown again.
      const bool moved = window->testAttribute(Qt::WA_Moved);
      window->move(window->pos() + by);
      window->setAttribute(Qt::WA_Moved, moved);
      busy_ = false;
    }
    MarkPlaced(window);
  }

  bool busy_ = false;
};

// The windows shown beside the main window of `area`, but for `self`'s own.
void ForEachWindowBeside(const QMdiArea* area, const QWidget* self,
                         const std::function<void(const QWidget*)>& take) {
  if (!area || !area->isVisible()) return;
  const QWidget* main = area->window();
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w == main || sameWindow(w, self) || !w->isVisible() || w->isMinimized()) continue;
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    if (w->property(kPassingProperty).toBool()) continue;
    take(w);
  }
}

// `w` stays on top of `self` whatever comes forward.
bool staysAbove(const QWidget* w, const QWidget* self) {
  const auto onTop = [](const QWidget* x) {
    return x && x->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  };
  return onTop(w) && !onTop(self);
}

}  // namespace

namespace {

// What of a window shown beside the main window another window must leave uncovered: its whole
// frame, or, where no spot leaves every frame clear, only the controls the user works with in it.
enum class Beside { Frame, Controls };

// The controls of a window shown beside the main window, global, as much of each as lies inside
// the window.
void addControlsOf(const QWidget* w, std::vector<QRect>& keep) {
  const QRect inside = w->geometry();
  for (const QWidget* c : w->findChildren<QWidget*>()) {
    if (!c->isVisible() || !isControl(c)) continue;
    const QRect r = globalRect(c).intersected(inside);
    if (!r.isEmpty()) keep.push_back(r);
  }
}

std::vector<QRect> keepClearOf(const QMdiArea* area, const QWidget* self, Beside beside) {
  std::vector<QRect> keep;
  if (!area || !area->isVisible()) return keep;
  const QWidget* main = area->window();
  const QRect mainRect = main->geometry();
  const int areaTop = area->mapToGlobal(QPoint(0, 0)).y();
  if (areaTop > mainRect.top())
    keep.emplace_back(mainRect.left(), mainRect.top(), mainRect.width(), areaTop - mainRect.top());
  const QRect shownArea = globalRect(area->viewport());
  for (const QMdiSubWindow* sub : area->subWindowList()) {
    if (!sub->isVisible() || sub->isMinimized()) continue;
    for (const QWidget* b : sub->findChildren<QWidget*>()) {
      if (!b->isVisible() || !isControl(b)) continue;
      const QRect r = globalRect(b).intersected(shownArea);
      if (!r.isEmpty()) keep.push_back(r);
    }
  }
  // A window not framed yet by the window manager is counted with the frame it is about to get.
  ForEachWindowBeside(area, self, [&keep, self, beside](const QWidget* w) {
    if (staysAbove(w, self)) return;
    if (beside == Beside::Frame) {
      keep.push_back(ComingFrame(w));
    } else {
      addControlsOf(w, keep);
    }
  });
  return keep;
}

// The frames of the windows beside the main window that `self` may lie over, covering no control
// of theirs, where it has no clear spot.
std::vector<QRect> framesBeside(const QMdiArea* area, const QWidget* self) {
  std::vector<QRect> frames;
  ForEachWindowBeside(area, self, [&frames, self](const QWidget* w) {
    if (!staysAbove(w, self)) frames.push_back(ComingFrame(w));
  });
  return frames;
}

}  // namespace

std::vector<QRect> ControlsToKeepClear(const QMdiArea* area, const QWidget* self) {
  return keepClearOf(area, self, Beside::Frame);
}

std::vector<QRect> WindowsStayingAbove(const QMdiArea* area, const QWidget* self) {
  std::vector<QRect> above;
  ForEachWindowBeside(area, self, [&above, self](const QWidget* w) {
    if (staysAbove(w, self)) above.push_back(ComingFrame(w));
  });
  return above;
}

namespace {

// Each graph shown in the area's windows, with as much of it (global) as is in sight.
void ForEachGraphInSight(const QMdiArea* area,
                         const std::function<void(const QWidget*, const QRect&)>& take) {
  if (!area || !area->isVisible()) return;
  const QRect shownArea = globalRect(area->viewport());
  for (const QMdiSubWindow* sub : area->subWindowList()) {
    if (!sub->isVisible() || sub->isMinimized()) continue;
    for (const QWidget* w : sub->findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->property(kGraphProperty).toBool()) continue;
      const QRect r = globalRect(w).intersected(ShownFrame(sub)).intersected(shownArea);
      if (!r.isEmpty()) take(w, r);
    }
  }
}

}  // namespace

std::vector<QRect> GraphsInSight(const QMdiArea* area) {
  std::vector<QRect> graphs;
  ForEachGraphInSight(area, [&graphs](const QWidget*, const QRect& r) { graphs.push_back(r); });
  return graphs;
}

int SpectrumReachInto(const QMdiArea* area, const QRect& frame) {
  int reach = 0;
  ForEachGraphInSight(area, [&](const QWidget* w, const QRect& inSight) {
    if (!w->property(kSpectrumGraphProperty).toBool()) return;
    const auto* drawn = dynamic_cast<const DrawnData*>(w);
    const QRect under = inSight.intersected(frame);
    if (!drawn || under.isEmpty()) return;
    const std::optional<int> top = drawn->drawnTop(under.left(), under.right());
    if (top && *top <= under.bottom())
      reach = std::max(reach, under.bottom() + 1 - std::max(*top, under.top()));
  });
  return reach;
}

QMargins FrameMargins(const QWidget* window) {
  const QMargins known = KnownFrameMargins(window);
  if (!known.isNull() || Unframed(window)) return known;
  QMargins other;
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w == window || !w->isVisible() || Unframed(w)) continue;
    const QMargins theirs = KnownFrameMargins(w);
    if (theirs.isNull()) continue;
    if (framedAlike(w, window)) return theirs;
    if (other.isNull()) other = theirs;
  }
  return other;
}

QRect ComingFrame(const QWidget* window) {
  return window->geometry().marginsAdded(FrameMargins(window));
}

bool MovedByUser(const QWidget* window) {
  const QVariant placed = window->property(kPlacedAt);
  return placed.isValid() && placed.toPoint() != window->pos() &&
         window->property(kPlacedInsideAt).toPoint() != window->geometry().topLeft() &&
         window->property(kPlacedMargins).toRect() == MarginsAsRect(KnownFrameMargins(window));
}

void MarkPlaced(QWidget* window) {
  window->setProperty(kPlacedAt, window->pos());
  window->setProperty(kPlacedInsideAt, window->geometry().topLeft());
  window->setProperty(kPlacedMargins, MarginsAsRect(KnownFrameMargins(window)));
  window->setProperty(kPlacedSize, window->size());
}

QRect ShownFrame(const QMdiSubWindow* sub) {
  if (!sub || !sub->isVisible() || sub->isMinimized() || !sub->mdiArea()) return {};
  return globalRect(sub).intersected(globalRect(sub->mdiArea()->viewport()));
}

bool CoversControls(const QWidget* window, const QMdiArea* area, const QRect& alsoClear) {
  settleLayouts();
  const QRect frame = ComingFrame(window);
  if (frame.intersects(alsoClear)) return true;
  for (const QRect& r : ControlsToKeepClear(area, window))
    if (frame.intersects(r)) return true;
  return false;
}

bool PlaceClearOfControls(QWidget* window, const QMdiArea* area, const QPoint& preferred,
                          const std::vector<QRect>& alsoClear, const QSize& least) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return false;
  PlaceAgainWhenFramed* again = PlacingOf(window);
  if (again) {
    again->update(area, preferred, alsoClear, least);
  } else {
    again = new PlaceAgainWhenFramed(window, area, preferred, alsoClear, least);
  }
  const ProgramMove moving(again);
  settleLayouts();
  SizeAsShown(window);
  FitUnderMainControls(window, area, screen->availableGeometry());
  std::vector<QRect> keep = ControlsToKeepClear(area, window);
  for (const QRect& r : alsoClear)
    if (!r.isEmpty()) keep.push_back(r);
  const std::vector<QRect> above = WindowsStayingAbove(area, window);
  const WindowSpot spot =
      ClearSpot(screen->availableGeometry(), ComingFrame(window).size(), keep, preferred, above);
  if (!spot.clear && least.isValid()) {
    const QMargins m = FrameMargins(window);
    const QSize frame(m.left() + m.right(), m.top() + m.bottom());
    keep.insert(keep.end(), above.begin(), above.end());
    const QRect room = ClearRoom(screen->availableGeometry(), ComingFrame(window).size(),
                                 least.expandedTo(window->minimumSize()) + frame, keep, preferred);
    if (!room.isEmpty()) {
      window->resize(room.size() - frame);
      MoveFrameTo(window, room.topLeft());
      MarkPlaced(window);
      return true;
    }
  }
  QPoint at = spot.topLeft;
  if (!spot.clear) {
    // Over another window after all: where it can, over none of the controls the user works with
    // there (a running temperature control), and over as little of those windows as it can.
    std::vector<QRect> controls = keepClearOf(area, window, Beside::Controls);
    for (const QRect& r : alsoClear)
      if (!r.isEmpty()) controls.push_back(r);
    std::vector<QRect> rather = framesBeside(area, window);
    rather.insert(rather.end(), above.begin(), above.end());
    at = ClearSpot(screen->availableGeometry(), ComingFrame(window).size(), controls, preferred,
                   rather)
             .topLeft;
  }
  MoveFrameTo(window, at);
  MarkPlaced(window);
  return spot.clear;
}

void CentreOnScreen(QWidget* window) {
  if (!window) return;
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  settleLayouts();
  SizeAsShown(window);
  const QRect room = screen->availableGeometry();
  const QSize frame = ComingFrame(window).size();
  PlaceClearOfControls(window, nullptr,
                       room.topLeft() + QPoint((room.width() - frame.width()) / 2,
                                               (room.height() - frame.height()) / 2));
  if (PlaceAgainWhenFramed* again = PlacingOf(window)) again->centred = true;
}

void PutBack(QWidget* window, const QRect& before) {
  if (!window || !before.isValid()) return;
  const bool movedByUser = MovedByUser(window);
  const ProgramMove moving(PlacingOf(window));
  window->resize(before.size());
  FitScreen(window);
  if (!movedByUser) {
    window->move(before.topLeft());
    MarkPlaced(window);
  }
  KeepWithinScreen(window);
}

void KeepWithinScreen(QWidget* window) {
  const QPoint by = ShiftWithinScreen(window);
  if (by.isNull()) return;
  const bool placed = window->property(kPlacedAt).isValid() && !MovedByUser(window);
  const ProgramMove moving(PlacingOf(window));
  window->move(window->pos() + by);
  if (placed) MarkPlaced(window);
}

void WatchAreaWindows(QWidget* window, QMdiArea* area,
                      std::function<void(QMdiSubWindow* opened)> recheck) {
  if (!window || !area) return;
  QPointer<QWidget> watched(window);
  // The windows activated before: one not among them has just been opened.
  auto seen = std::make_shared<std::vector<QPointer<QMdiSubWindow>>>();
  for (QMdiSubWindow* sub : area->subWindowList()) seen->emplace_back(sub);
  QObject::connect(area, &QMdiArea::subWindowActivated, window,
                   [watched, seen, recheck = std::move(recheck)](QMdiSubWindow* sub) {
                     if (!sub) return;
                     std::erase_if(*seen,
                                   [](const QPointer<QMdiSubWindow>& p) { return p.isNull(); });
                     const bool opened = std::find(seen->begin(), seen->end(), sub) == seen->end();
                     if (opened) seen->emplace_back(sub);
                     // The new window lays out and takes its place first.
                     QPointer<QMdiSubWindow> activated(sub);
                     QTimer::singleShot(0, watched, [watched, recheck, activated, opened] {
                       if (watched && watched->isVisible())
                         recheck(opened ? activated.data() : nullptr);
                     });
                   });
}

namespace {

class WindowsChangedBeside : public QObject {
 public:
  WindowsChangedBeside(QWidget* window, const QMdiArea* area,
                       std::function<void(QWidget* changed)> changed)
      : QObject(window), window_(window), area_(area), changed_(std::move(changed)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~WindowsChangedBeside() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType())
      return false;
    if (type == QEvent::Show && event->spontaneous()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || !w->isVisible() || w->windowType() != Qt::Window || !window_ ||
        !area_ || w == area_->window() || w->property(kPassingProperty).toBool())
      return false;
    for (const QWidget* p = w; p; p = p->parentWidget())
      if (p == window_) return false;
    // A window that lays out in steps reports each: it is looked at once, as it ends.
    if (std::find(pending_.begin(), pending_.end(), w) != pending_.end()) return false;
    pending_.emplace_back(w);
    QPointer<QWidget> changed(w);
    QTimer::singleShot(0, this, [this, changed] {
      std::erase_if(pending_, [&changed](const QPointer<QWidget>& p) {
        return p.isNull() || p == changed;
      });
      if (changed && changed->isVisible() && window_ && window_->isVisible()) changed_(changed);
    });
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<const QMdiArea> area_;
  std::function<void(QWidget* changed)> changed_;
  std::vector<QPointer<QWidget>> pending_;
};

}  // namespace

void WatchWindowsBeside(QWidget* window, const QMdiArea* area,
                        std::function<void(QWidget* changed)> changed) {
  if (window && area && QCoreApplication::instance())
    new WindowsChangedBeside(window, area, std::move(changed));
}

void KeepClearOfControls(QWidget* window, QMdiArea* area) {
  if (!window) return;
  const bool showNow = !window->isVisible();
  if (!area || !area->isVisible()) {
    if (showNow) window->show();
    return;
  }
  QPointer<QMdiArea> watchedArea(area);
  auto place = [window, watchedArea] {
    if (watchedArea)
      PlaceClearOfControls(window, watchedArea, watchedArea->mapToGlobal(QPoint(0, 0)));
  };
  if (showNow) {
    // Placed at the size show() will give it, so that the place found is the place it keeps.
    place();
    window->show();
  }
  place();
  WatchAreaWindows(window, area, [window, watchedArea, place](QMdiSubWindow*) {
    if (watchedArea && !MovedByUser(window) && CoversControls(window, watchedArea)) place();
  });
}

bool LeaveTopLayer(QWidget* window, const QMdiArea* area) {
  if (!window) return false;
  SetWindowTopmost(false, window);
  const QRect frame = window->frameGeometry();
  for (const QRect& graph : GraphsInSight(area)) {
    if (frame.intersects(graph)) {
      window->lower();
      return true;
    }
  }
  window->raise();
  return false;
}

bool InSight(const QWidget* window) {
  const QWindow* handle = window ? window->windowHandle() : nullptr;
  if (!handle || !handle->isExposed() || !window->isVisible()) return false;
  // The middle of what the screen shows of it: past the screen's edge no window is found, and
  // one that covers all the rest would go unseen.
  const QScreen* screen = window->screen();
  const QRect shown = QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                          .intersected(screen ? screen->geometry() : QRect());
  if (shown.isEmpty()) return false;
  const QWidget* over = QApplication::topLevelAt(shown.center());
  // Nothing of the program there, or a menu or tip for a moment: nothing of it hides the window.
  return !over || over == window->window() || over->windowType() == Qt::Popup ||
         over->windowType() == Qt::ToolTip;
}

void BringForwardOrMinimise(QWidget* window, const CommandWays& ways) {
  if (!window) return;
  if (ways.setBack || window->isMaximized() || !InSight(window)) {
    window->showNormal();
    if (ways.comeForward) ways.comeForward();
    // Activating alone does not bring a window forward under every window manager.
    window->raise();
    window->activateWindow();
  } else {
    window->showMinimized();
    window->lower();
    if (ways.goAway) ways.goAway();
  }
}

void KeepShownWindowsWithinScreen(QObject* owner) {
  if (owner && QCoreApplication::instance()) new WindowsWithinScreen(owner);
}

}  // namespace core
