// A window kept clear of the main window's controls under a window manager: the frame the manager
// adds after the placement moves the frame or the inside, never both, and is no move of the
// user's; a move of the user's moves both, and the window then stays where the user put it.
// The manager is played by the window system's own geometry changes: the offscreen platform gives
// a window its frame of 2 pixels once the window no longer asks to go without one.

#include "core/ui/clear_placement.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Positions in the failures, not bytes.
void PrintTo(const QPoint& p, std::ostream* os) {
  *os << "(" << p.x() << ", " << p.y() << ")";
}
void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.width() << " x " << r.height() << " at (" << r.x() << ", " << r.y() << ")";
}

namespace core {
namespace {

class ClearPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* toolbar = main.addToolBar(QStringLiteral("Stopped flow"));
    toolbar->addWidget(new QPushButton(QStringLiteral("Shot")));
    area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(main.screen()->availableGeometry());
    main.show();
    QApplication::processEvents();
  }

  QPoint areaTopLeft() const { return area->mapToGlobal(QPoint(0, 0)); }

  // A window shown without a frame yet, as a window manager first maps it.
  std::unique_ptr<QWidget> unframedWindow() {
    auto w = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    w->resize(200, 100);
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->windowHandle()->frameMargins(), QMargins());
    return w;
  }

  // The window manager frames the window: the frame appears round the inside it keeps where it
  // was (the frame grows up and left), or the inside moves into the frame kept where it was put.
  static void frame(QWidget& w, bool keepInside) {
    QWindow* h = w.windowHandle();
    const QRect inside = h->geometry();
    h->setFlags(h->flags() & ~Qt::FramelessWindowHint);
    h->setGeometry(QRect(inside.topLeft(), inside.size() + QSize(0, 1)));
    const QMargins m = h->frameMargins();
    ASSERT_NE(m, QMargins()) << "the platform gave the window no frame";
    h->setGeometry(keepInside ? inside : inside.translated(m.left(), m.top()));
    settle();
  }

  // The events in hand, what they ask for after them (a placement again), and what that asks for.
  static void settle() {
    for (int round = 0; round < 4; ++round) QApplication::processEvents();
  }

  // The user drags the window by its title bar: frame and inside move together.
  static void drag(QWidget& w, const QPoint& by) {
    QWindow* h = w.windowHandle();
    h->setGeometry(h->geometry().translated(by));
    settle();
  }

  QMainWindow main;
  QMdiArea* area = nullptr;
};

// Each window is placed at the top left of the area before the window manager framed it, then
// framed, dragged, or both. Taken for the user's, a frame's move would leave the title bar over
// the toolbar and stop the placement for good.
TEST_F(ClearPlacementTest, AFramesMoveIsNotTheUsers) {
  enum Act { FrameRoundInside, FrameRoundFrame, Drag, DragByTheFrame };
  const struct {
    const char* what;
    std::vector<Act> acts;
    bool movedByUser;
  } cases[] = {
      {"placed", {}, false},
      {"framed round the inside it kept", {FrameRoundInside}, false},
      {"framed where it was put", {FrameRoundFrame}, false},
      {"dragged by the user", {Drag}, true},
      {"dragged by as much as its frame is wide", {DragByTheFrame}, true},
      {"framed, then dragged", {FrameRoundInside, Drag}, true},
      {"framed where it was put, then dragged", {FrameRoundFrame, DragByTheFrame}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<QWidget> w = unframedWindow();
    PlaceClearOfControls(w.get(), area, areaTopLeft());
    QApplication::processEvents();
    ASSERT_EQ(w->frameGeometry().topLeft(), areaTopLeft());
    QPoint draggedTo;
    for (const Act act : c.acts) {
      if (act == FrameRoundInside || act == FrameRoundFrame) frame(*w, act == FrameRoundInside);
      if (act == Drag || act == DragByTheFrame) {
        drag(*w, act == Drag ? QPoint(30, 20) : QPoint(2, 2));
        draggedTo = w->pos();
      }
    }
    QApplication::processEvents();
    EXPECT_EQ(MovedByUser(w.get()), c.movedByUser);
    if (c.movedByUser) {
      EXPECT_EQ(w->pos(), draggedTo) << "the window left the spot the user dragged it to";
    } else {
      // Where the placement puts it with its frame: the title bar clear of the toolbar, the
      // frame at the area's top left.
      EXPECT_EQ(w->frameGeometry().topLeft(), areaTopLeft());
      EXPECT_FALSE(CoversControls(w.get(), area));
    }
  }
}

// A window that keeps clear of the controls (the syringe jog window, the Peltier window) and that
// the window manager framed after it was placed still steps off the buttons of a window opened
// later under it; once the user dragged it, it stays.
TEST_F(ClearPlacementTest, AFramedWindowStillStepsOffAWindowOpenedUnderIt) {
  for (const bool dragged : {false, true}) {
    SCOPED_TRACE(dragged ? "dragged by the user" : "framed only");
    const std::unique_ptr<QWidget> w = unframedWindow();
    KeepClearOfControls(w.get(), area);
    frame(*w, true);
    ASSERT_FALSE(MovedByUser(w.get()));
    if (dragged) drag(*w, QPoint(30, 20));
    const QRect before = w->frameGeometry();

    // Opened where the window lies, its buttons under it.
    auto* run = new QWidget;
    for (const char* text : {"Run", "Stop"}) new QPushButton(QString::fromLatin1(text), run);
    QMdiSubWindow* sub = area->addSubWindow(run);
    const QPoint at = area->viewport()->mapFromGlobal(before.topLeft());
    sub->setGeometry(QRect(at, QSize(240, 120)));
    sub->show();
    area->setActiveSubWindow(sub);
    settle();

    if (dragged) {
      EXPECT_EQ(w->frameGeometry(), before);
      EXPECT_TRUE(CoversControls(w.get(), area));
    } else {
      EXPECT_FALSE(CoversControls(w.get(), area)) << "the framed window stayed over the buttons";
      EXPECT_FALSE(MovedByUser(w.get()));
    }
    area->closeAllSubWindows();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A window shown beside the main window, over the area from its top down to the screen's bottom,
// `width` wide from the screen's left, framed; its buttons at `buttons` (inside the window).
std::unique_ptr<QWidget> windowBeside(const QMdiArea* area, int width,
                                      const std::vector<QPoint>& buttons) {
  auto w = std::make_unique<QWidget>();
  for (const QPoint& at : buttons)
    (new QPushButton(QStringLiteral("Run"), w.get()))->setGeometry(QRect(at, QSize(60, 24)));
  const QRect screen = area->screen()->availableGeometry();
  const int top = area->mapToGlobal(QPoint(0, 0)).y();
  w->setGeometry(screen.left() + 2, top + 2, width - 4, screen.bottom() + 1 - top - 4);
  w->show();
  QApplication::processEvents();
  EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(screen.left(), top));
  return w;
}

// A window with room to work in beside another window only at a smaller size takes that room
// before the window manager framed it: once framed, it no longer fits there, and it takes the room
// again, at the size the room leaves it with its frame, not over the other window.
TEST_F(ClearPlacementTest, AWindowFramedAfterItTookTheRoomBesideAnotherTakesItAgain) {
  for (const bool keepInside : {true, false}) {
    SCOPED_TRACE(keepInside ? "framed round the inside it kept" : "framed where it was put");
    const QRect screen = main.screen()->availableGeometry();
    const std::unique_ptr<QWidget> beside = windowBeside(area, screen.width() - 300, {});
    const std::unique_ptr<QWidget> w = unframedWindow();
    w->resize(500, 100);
    PlaceClearOfControls(w.get(), area, areaTopLeft(), {}, QSize(150, 80));
    QApplication::processEvents();
    ASSERT_EQ(w->frameGeometry().width(), 300) << "not in the room beside the window";

    frame(*w, keepInside);
    const QRect placed = w->frameGeometry();
    EXPECT_FALSE(placed.intersects(beside->frameGeometry()))
        << "over the window beside: " << placed.x() << "," << placed.y() << " " << placed.width()
        << "x" << placed.height();
    EXPECT_TRUE(screen.contains(placed));
    EXPECT_GE(w->width(), 150);
    EXPECT_FALSE(MovedByUser(w.get()));
  }
}

// Where every spot of the screen lies over another window shown beside the main window, a window
// the program places lies over that window but not over its buttons, wherever they are, nor over
// the main window's toolbar.
TEST_F(ClearPlacementTest, AWindowWithNoClearSpotLeavesTheButtonsOfTheWindowUnderIt) {
  const QRect screen = main.screen()->availableGeometry();
  const std::vector<QPoint> buttons{QPoint(4, 4), QPoint(300, 4), QPoint(4, 200)};
  const std::unique_ptr<QWidget> beside = windowBeside(area, screen.width(), buttons);
  QWidget w(nullptr, Qt::Tool);
  w.resize(200, 100);
  w.show();
  QApplication::processEvents();
  EXPECT_FALSE(PlaceClearOfControls(&w, area, areaTopLeft()));
  QApplication::processEvents();
  const QRect placed = w.frameGeometry();
  EXPECT_TRUE(screen.contains(placed));
  EXPECT_GE(placed.top(), areaTopLeft().y()) << "over the toolbar";
  for (const QPushButton* b : beside->findChildren<QPushButton*>()) {
    const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
    EXPECT_FALSE(placed.intersects(button))
        << "over the button at " << button.x() << "," << button.y() << ": " << placed.x() << ","
        << placed.y() << " " << placed.width() << "x" << placed.height();
  }
}

// A window kept above the others hears of the windows of the program's own shown beside the main
// window, and of each change of their size, once as each settles: not of a dialog, of a window it
// owns, nor of the main window.
TEST_F(ClearPlacementTest, AWindowHearsOfWindowsShownOrGrownBesideIt) {
  QWidget editor(nullptr, Qt::Tool);
  editor.show();
  std::vector<const QWidget*> heard;
  WatchWindowsBeside(&editor, area, [&heard](QWidget* changed) { heard.push_back(changed); });
  settle();

  struct Case {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    bool heard;
  } const cases[] = {
      {"a window of its own", [] { return std::make_unique<QWidget>(); }, true},
      {"a dialog", [] { return std::make_unique<QDialog>(); }, false},
      {"a window the editor owns",
       [&editor] { return std::make_unique<QWidget>(&editor, Qt::Window); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    const std::unique_ptr<QWidget> w = c.make();
    w->resize(200, 100);
    w->show();
    settle();
    EXPECT_EQ(heard, c.heard ? std::vector<const QWidget*>{w.get()}
                             : std::vector<const QWidget*>{});
    heard.clear();
    // Grown in two steps within one turn (a frame shown, then its layout): heard of once.
    w->resize(300, 100);
    w->resize(400, 150);
    settle();
    EXPECT_EQ(heard, c.heard ? std::vector<const QWidget*>{w.get()}
                             : std::vector<const QWidget*>{});
  }
  heard.clear();
  main.resize(main.width() - 10, main.height());
  settle();
  EXPECT_TRUE(heard.empty()) << "heard of the main window";
}

// What the window system reports of a window, each time, once the program has taken it in: the
// frames seen past the edge of `screen`.
struct Watch : QObject {
  QRect screen;
  std::vector<QRect> outside;
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show) {
      const QRect frame = static_cast<QWidget*>(o)->frameGeometry();
      if (!screen.contains(frame)) outside.push_back(frame);
    }
    return false;
  }
};

// Placed flush with the screen's bottom right corner before the window manager framed it, the
// window is placed again as soon as its frame shows: at no geometry it gets does its frame lie
// past the screen's edge, not even until the events in hand have run (the screen shows it so).
TEST_F(ClearPlacementTest, AFrameThatComesLaterNeverLiesPastTheScreensEdge) {
  for (const bool keepInside : {true, false}) {
    SCOPED_TRACE(keepInside ? "framed round the inside it kept" : "framed where it was put");
    const std::unique_ptr<QWidget> w = unframedWindow();
    const QRect screen = w->screen()->availableGeometry();
    // Watching before the placement does: it sees what the placement left of each event.
    Watch watch;
    watch.screen = screen;
    w->installEventFilter(&watch);
    PlaceClearOfControls(w.get(), area, screen.bottomRight());
    QApplication::processEvents();
    ASSERT_EQ(w->frameGeometry().bottomRight(), screen.bottomRight());

    frame(*w, keepInside);
    EXPECT_EQ(watch.outside, std::vector<QRect>())
        << "seen past the edge of " << screen.width() << " x " << screen.height();
    EXPECT_EQ(w->frameGeometry().bottomRight(), screen.bottomRight());
    EXPECT_FALSE(MovedByUser(w.get()));
    w->removeEventFilter(&watch);
  }
}

// Windows the program shows without placing them itself: Qt centres a dialog over its parent and
// keeps it on the screen by a frame it guesses (one side's), or the window's own code puts it at an
// edge; the window manager then frames it round the place it was given or where it was put. Once
// framed, none lies past the screen's edge, at no moment; a window the user dragged past it stays
// there.
TEST_F(ClearPlacementTest, AShownWindowFramedPastTheScreensEdgeIsBroughtWithin) {
  enum Placed { ByQtOverAParentAtTheRightEdge, AtTheBottomRightCorner };
  const struct {
    const char* what;
    Placed placed;
    bool keepInside;
    bool dragged;
  } cases[] = {
      {"dialog centred by Qt, framed round its inside", ByQtOverAParentAtTheRightEdge, true, false},
      {"dialog centred by Qt, framed where it was put", ByQtOverAParentAtTheRightEdge, false,
       false},
      {"window at the corner, framed round its inside", AtTheBottomRightCorner, true, false},
      {"window at the corner, framed where it was put", AtTheBottomRightCorner, false, false},
      {"dialog framed, then dragged past the edge by the user", ByQtOverAParentAtTheRightEdge, true,
       true},
  };
  QObject program;
  KeepShownWindowsWithinScreen(&program);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<QWidget> parent = unframedWindow();
    const QRect screen = parent->screen()->availableGeometry();
    parent->move(screen.right() + 1 - parent->width(), screen.center().y());
    QApplication::processEvents();
    std::unique_ptr<QWidget> w;
    if (c.placed == ByQtOverAParentAtTheRightEdge) {
      w = std::make_unique<QDialog>(parent.get(), Qt::Dialog | Qt::FramelessWindowHint);
    } else {
      w = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
      w->move(screen.bottomRight() - QPoint(299, 199));
    }
    w->resize(300, 200);
    Watch watch;
    watch.screen = screen;
    w->installEventFilter(&watch);
    w->show();
    QApplication::processEvents();
    ASSERT_TRUE(screen.contains(w->frameGeometry())) << "placed past the edge before the frame";
    // Qt keeps a dialog on the screen by the frame of one side only.
    ASSERT_GE(w->frameGeometry().right(), screen.right() - 2) << "not placed at the edge";

    frame(*w, c.keepInside);
    EXPECT_EQ(watch.outside, std::vector<QRect>())
        << "seen past the edge of " << screen.width() << " x " << screen.height();
    EXPECT_TRUE(screen.contains(w->frameGeometry()));
    EXPECT_FALSE(MovedByUser(w.get()));
    if (c.dragged) {
      drag(*w, QPoint(screen.right() + 40 - w->frameGeometry().right(), 0));
      EXPECT_GT(w->frameGeometry().right(), screen.right() + 30)
          << "a window the user dragged past the edge was moved back";
    }
    w->removeEventFilter(&watch);
  }
}

// A window given back the place it had before the program moved it (the editor after shot
// mode) lands within the screen it is on now, whether the user moved it meanwhile or not, and
// whatever screen the place was taken on.
TEST_F(ClearPlacementTest, AWindowPutBackLandsWithinItsScreenAndKeepsTheUsersPlace) {
  const QRect room = main.screen()->availableGeometry();
  struct Case {
    const char* what;
    QRect before;  // the place and size it had, as pos() and size()
    bool movedByUser;
  };
  for (const Case& c : {
           Case{"its own place", QRect(room.x() + 40, room.y() + 60, 300, 200), false},
           Case{"taken on a larger screen, past the edges",
                QRect(room.right() - 100, room.bottom() - 50, 300, 200), false},
           Case{"larger than the screen now",
                QRect(room.x() + 10, room.y() + 10, room.width() + 200, room.height() + 150),
                false},
           Case{"moved by the user meanwhile", QRect(room.x() + 40, room.y() + 60, 300, 200), true},
           Case{"moved by the user, its old size past the edge now",
                QRect(room.x() + 40, room.y() + 60, room.width() / 2, room.height() / 2), true},
       }) {
    SCOPED_TRACE(c.what);
    QWidget w(nullptr, Qt::Tool);
    w.resize(180, 120);
    w.show();
    QApplication::processEvents();
    PlaceClearOfControls(&w, area, areaTopLeft());
    QApplication::processEvents();
    QPoint userPlace;
    if (c.movedByUser) {
      userPlace = QPoint(room.right() - 200, room.bottom() - 150);
      w.move(userPlace);
      QApplication::processEvents();
      ASSERT_TRUE(MovedByUser(&w));
    }
    PutBack(&w, c.before);
    QApplication::processEvents();
    const QRect frame = w.frameGeometry();
    EXPECT_TRUE(room.contains(frame)) << "frame " << frame.width() << "x" << frame.height()
                                      << " at " << frame.x() << "," << frame.y() << " on "
                                      << room.width() << "x" << room.height();
    if (c.movedByUser) {
      EXPECT_TRUE(MovedByUser(&w)) << "the user's move forgotten";
      if (room.contains(QRect(userPlace, w.frameGeometry().size()))) {
        EXPECT_EQ(w.pos(), userPlace) << "the user's place not kept";
      }
    } else if (room.contains(QRect(c.before.topLeft(), frame.size()))) {
      EXPECT_EQ(w.pos(), c.before.topLeft());
      EXPECT_EQ(w.size(), c.before.size());
    }
  }
}

// A window centred on its screen that is larger than the screen keeps its title bar and its
// top-left in reach.
TEST_F(ClearPlacementTest, AWindowCentredOnItsScreenKeepsItsTopInReach) {
  const QRect room = main.screen()->availableGeometry();
  for (const QSize size : {QSize(300, 200), QSize(room.width() + 100, room.height() + 100)}) {
    SCOPED_TRACE(size.width());
    QDialog d;
    d.resize(size);
    CentreOnScreen(&d);
    d.show();
    QApplication::processEvents();
    const QRect frame = d.frameGeometry();
    EXPECT_GE(frame.top(), room.top());
    EXPECT_GE(frame.left(), room.left());
    if (size.width() < room.width()) {
      EXPECT_NEAR(frame.center().x(), room.center().x(), 2);
      EXPECT_NEAR(frame.center().y(), room.center().y(), 2);
    }
  }
}

// A dialog centred in its constructor, before its layout has given it its size, is within the
// screen once shown at that size.
TEST_F(ClearPlacementTest, ADialogCentredBeforeItsLayoutSizedItIsWithinTheScreenWhenShown) {
  const QRect room = main.screen()->availableGeometry();
  // As in the program: every window shown past an edge is brought within the screen.
  QObject watching;
  KeepShownWindowsWithinScreen(&watching);
  QDialog d;
  auto* column = new QVBoxLayout(&d);
  auto* contents = new QWidget;
  contents->setMinimumSize(room.width() * 7 / 8, room.height() * 7 / 8);
  column->addWidget(contents);
  CentreOnScreen(&d);
  d.show();
  QApplication::processEvents();
  const QRect frame = d.frameGeometry();
  EXPECT_TRUE(room.contains(frame)) << frame.width() << "x" << frame.height() << " at "
                                    << frame.x() << "," << frame.y();
}

// A window's own command, pressed while it is open, judges the window by what the user sees,
// never by its state alone: the offscreen platform, like a screen with no window manager, leaves
// a minimised window where it was, in sight.
TEST_F(ClearPlacementTest, AWindowsCommandBringsForwardWhatTheUserCannotSeeAndSendsAwayTheRest) {
  const struct {
    const char* name;
    std::function<void(QWidget&)> before;
    bool setBack;
    bool forward;
    // The window's middle past the screen's right edge: what counts is the part on the screen.
    bool middlePastTheEdge = false;
  } cases[] = {
      {"normal and in sight", [](QWidget&) {}, false, false},
      {"maximised, in sight", [](QWidget& w) { w.showMaximized(); }, false, true},
      {"a minimise left it in sight", [](QWidget& w) { w.showMinimized(); }, false, false},
      {"set back by its own doing", [](QWidget&) {}, true, true},
      {"covered by a window shown over it", {}, false, true},
      {"in sight, its middle past the edge", [](QWidget&) {}, false, false, true},
      {"its part on the screen covered, its middle past the edge", {}, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget w(nullptr, Qt::Window);
    const QRect screen = w.screen()->geometry();
    w.setGeometry(c.middlePastTheEdge ? QRect(screen.right() - 80, 300, 240, 120)
                                      : QRect(300, 300, 240, 120));
    w.show();
    settle();
    QWidget cover(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    if (c.before) {
      c.before(w);
    } else {
      cover.setGeometry(w.frameGeometry().adjusted(-20, -20, 20, 20).intersected(screen));
      cover.show();
    }
    settle();
    int cameForward = 0;
    int wentAway = 0;
    BringForwardOrMinimise(&w, {.setBack = c.setBack,
                                .comeForward = [&] { ++cameForward; },
                                .goAway = [&] { ++wentAway; }});
    settle();
    if (c.forward) {
      EXPECT_FALSE(w.isMinimized());
      EXPECT_FALSE(w.isMaximized());
      EXPECT_TRUE(w.isVisible());
    } else {
      EXPECT_TRUE(w.isMinimized());
    }
    EXPECT_EQ(cameForward, c.forward ? 1 : 0);
    EXPECT_EQ(wentAway, c.forward ? 0 : 1);
  }
}

}  // namespace
}  // namespace core
