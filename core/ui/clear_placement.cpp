#include "core/ui/clear_placement.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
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

// Where the placement last put a window, its frame and its inside: a window found with both
// elsewhere was moved by the user (there is a window manager), and stays where the user put it.
// A window manager that frames the window after it was placed moves only one of them.
constexpr const char* kPlacedAt = "fxPlacedAt";
constexpr const char* kPlacedInsideAt = "fxPlacedInsideAt";

// A window placed before its window manager framed it was placed by a frame it did not have yet:
// the title bar added may lie over what it was to leave clear. Once the frame shows, the
// placement runs again, with the frame.
class PlaceAgainWhenFramed : public QObject {
 public:
  PlaceAgainWhenFramed(QWidget* window, const QMdiArea* area, const QPoint& preferred,
                       std::vector<QRect> alsoClear)
      : QObject(window->windowHandle()),
        window_(window),
        area_(area),
        preferred_(preferred),
        alsoClear_(std::move(alsoClear)) {}

  void update(const QMdiArea* area, const QPoint& preferred, std::vector<QRect> alsoClear) {
    area_ = area;
    preferred_ = preferred;
    alsoClear_ = std::move(alsoClear);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize) return false;
    if (!framedSincePlaced()) return false;
    // After the events in hand: the frame's size comes with them.
    QTimer::singleShot(0, this, [this] {
      if (framedSincePlaced()) PlaceClearOfControls(window_, area_, preferred_, alsoClear_);
    });
    return false;
  }

 private:
  // The frame moved the window from where it was placed, and the user did not.
  bool framedSincePlaced() const {
    return window_ && area_ && !MovedByUser(window_) &&
           window_->pos() != window_->property(kPlacedAt).toPoint();
  }

  QPointer<QWidget> window_;
  QPointer<const QMdiArea> area_;
  QPoint preferred_;
  std::vector<QRect> alsoClear_;
};

// A control shown or hidden a moment ago (the shot control as shot mode starts) moves the others
// only once the layouts it asked for have run.
void settleLayouts() {
  for (int round = 0; round < 4; ++round)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A window taller or wider than the room the main window's menus and toolbars leave under them
// on its screen (a small screen, a large scale) could only lie over them or past an edge: it is
// made as small as that room, where it can be.
void FitUnderMainControls(QWidget* window, const QMdiArea* area, const QRect& room) {
  int top = room.top();
  if (area && area->isVisible()) top = std::max(top, area->mapToGlobal(QPoint(0, 0)).y());
  const QSize frame = window->frameGeometry().size() - window->size();
  const QSize most(room.width() - frame.width(), room.bottom() + 1 - top - frame.height());
  if (window->width() <= most.width() && window->height() <= most.height()) return;
  const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
  window->resize(window->size().boundedTo(most).expandedTo(smallest));
}

}  // namespace

std::vector<QRect> ControlsToKeepClear(const QMdiArea* area, const QWidget* self) {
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
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w == main || sameWindow(w, self) || !w->isVisible() || w->isMinimized()) continue;
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    keep.push_back(w->frameGeometry());
  }
  return keep;
}

std::vector<QRect> GraphsInSight(const QMdiArea* area) {
  std::vector<QRect> graphs;
  if (!area || !area->isVisible()) return graphs;
  const QRect shownArea = globalRect(area->viewport());
  for (const QMdiSubWindow* sub : area->subWindowList()) {
    if (!sub->isVisible() || sub->isMinimized()) continue;
    for (const QWidget* w : sub->findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->property(kGraphProperty).toBool()) continue;
      const QRect r = globalRect(w).intersected(ShownFrame(sub)).intersected(shownArea);
      if (!r.isEmpty()) graphs.push_back(r);
    }
  }
  return graphs;
}

bool MovedByUser(const QWidget* window) {
  const QVariant placed = window->property(kPlacedAt);
  return placed.isValid() && placed.toPoint() != window->pos() &&
         window->property(kPlacedInsideAt).toPoint() != window->geometry().topLeft();
}

void MarkPlaced(QWidget* window) {
  window->setProperty(kPlacedAt, window->pos());
  window->setProperty(kPlacedInsideAt, window->geometry().topLeft());
}

QRect ShownFrame(const QMdiSubWindow* sub) {
  if (!sub || !sub->isVisible() || sub->isMinimized() || !sub->mdiArea()) return {};
  return globalRect(sub).intersected(globalRect(sub->mdiArea()->viewport()));
}

bool CoversControls(const QWidget* window, const QMdiArea* area, const QRect& alsoClear) {
  settleLayouts();
  const QRect frame = window->frameGeometry();
  if (frame.intersects(alsoClear)) return true;
  for (const QRect& r : ControlsToKeepClear(area, window))
    if (frame.intersects(r)) return true;
  return false;
}

bool PlaceClearOfControls(QWidget* window, const QMdiArea* area, const QPoint& preferred,
                          const std::vector<QRect>& alsoClear) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return false;
  settleLayouts();
  FitUnderMainControls(window, area, screen->availableGeometry());
  std::vector<QRect> keep = ControlsToKeepClear(area, window);
  for (const QRect& r : alsoClear)
    if (!r.isEmpty()) keep.push_back(r);
  const WindowSpot spot =
      ClearSpot(screen->availableGeometry(), window->frameGeometry().size(), keep, preferred);
  window->move(spot.topLeft);
  MarkPlaced(window);
  if (QWindow* handle = window->windowHandle()) {
    if (auto* again =
            handle->findChild<PlaceAgainWhenFramed*>(QString(), Qt::FindDirectChildrenOnly)) {
      again->update(area, preferred, alsoClear);
    } else {
      handle->installEventFilter(new PlaceAgainWhenFramed(window, area, preferred, alsoClear));
    }
  }
  return spot.clear;
}

void KeepWithinScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  const int dx = std::max(room.left() - frame.left(), std::min(0, room.right() - frame.right()));
  const int dy = std::max(room.top() - frame.top(), std::min(0, room.bottom() - frame.bottom()));
  if (dx == 0 && dy == 0) return;
  const bool placed = window->property(kPlacedAt).isValid() && !MovedByUser(window);
  window->move(window->pos() + QPoint(dx, dy));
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

void KeepClearOfControls(QWidget* window, QMdiArea* area) {
  if (!window || !area || !area->isVisible()) return;
  QPointer<QMdiArea> watchedArea(area);
  auto place = [window, watchedArea] {
    if (watchedArea)
      PlaceClearOfControls(window, watchedArea, watchedArea->mapToGlobal(QPoint(0, 0)));
  };
  place();
  WatchAreaWindows(window, area, [window, watchedArea, place](QMdiSubWindow*) {
    if (watchedArea && !MovedByUser(window) && CoversControls(window, watchedArea)) place();
  });
}

}  // namespace core
