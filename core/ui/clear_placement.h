#pragma once
// The window side of core/window_spot: what a window kept above the main window must leave
// uncovered, and moving it clear of that.
//
// Every window the program places goes through here (PlaceClearOfControls, CentreOnScreen,
// PutBack), never by a move or a geometry of its own: placed by hand, it may land beyond the
// screen or over the controls it must leave uncovered. The main window's first place (the
// screen's room) and platform::HiddenWhile, which shows a window again where it was, are the
// exceptions. A window is judged in the user's sight by InSight alone (one another covers reads
// as shown).

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QObject;
class QWidget;

namespace core {

// The global rectangles `self` must leave uncovered: all of the main window above its MDI area
// `area` (menus, toolbars, the shot control), the visible buttons and boxes of the windows shown
// in that area, and the other windows shown beside the main window, but for those that stay on
// top where `self` does not (WindowsStayingAbove), each with the frame it has or, not framed yet,
// is about to get. Nothing while there is no area.
std::vector<QRect> ControlsToKeepClear(const QMdiArea* area, const QWidget* self);

// The frames of the windows shown beside the main window that stay on top of `self`: `self`
// lying under one hides part of itself and nothing of the other, so it had rather leave them
// clear, but before it covers any control. Nothing while there is no area.
std::vector<QRect> WindowsStayingAbove(const QMdiArea* area, const QWidget* self);

// The part of a window of the area that is in sight, global; empty when there is none.
QRect ShownFrame(const QMdiSubWindow* sub);

// The property (true) that marks a window that goes by itself in a moment (the splash while the
// program starts): a window placed meanwhile need not leave it clear.
inline constexpr const char* kPassingProperty = "fxPassing";

// The property (true) that marks a widget as a graph: what a window shown in the area displays,
// which a window kept above it should leave in sight where it can.
inline constexpr const char* kGraphProperty = "fxGraph";

// The graphs of the windows shown in the area, global, as much of each as is in sight.
std::vector<QRect> GraphsInSight(const QMdiArea* area);

// How far up into `frame` (global) the data drawn by the spectra in sight reach from its bottom,
// in pixels; 0 where they stay below it or no spectrum lies under it.
int SpectrumReachInto(const QMdiArea* area, const QRect& frame);

// Whether the window's frame lies over one of them, or over `alsoClear` (global) when not empty.
bool CoversControls(const QWidget* window, const QMdiArea* area, const QRect& alsoClear = {});

// Moves the window to the spot of its screen nearest `preferred` (global) that covers none of
// them nor any of `alsoClear`; false when every spot covers something: the window then lies over
// the windows beside the main window but, where it can, over none of their buttons and boxes, and
// covers as little as it can. Given its `least` size (a window whose contents scroll), a window
// that fits no clear spot at its size is first made as large as the room between them lets it,
// down to that size, and placed there. A window not shown yet is first given the size it will be
// shown at (its layout's); one shown at another size than it was placed at is placed again as it
// shows. Placed again once its frame comes, it takes that room again: the window manager may
// report it at the size it was mapped with.
bool PlaceClearOfControls(QWidget* window, const QMdiArea* area, const QPoint& preferred,
                          const std::vector<QRect>& alsoClear, const QSize& least = {});
inline bool PlaceClearOfControls(QWidget* window, const QMdiArea* area, const QPoint& preferred,
                                 const QRect& alsoClear = {}) {
  return PlaceClearOfControls(window, area, preferred, std::vector<QRect>{alsoClear});
}

// Places a window that the program centres on its screen (a dialog of its own that no window's
// controls call for) at the spot nearest the middle, within the screen: as PlaceClearOfControls
// with nothing to keep clear.
void CentreOnScreen(QWidget* window);

// Gives the window back the place and size of `before` (its frame's place, as pos(), and its
// size) that it had before the program moved it, within its screen, at a size no larger than the
// screen's room (down to the least its contents take); a window the user has moved meanwhile keeps
// the user's place and takes back only its size.
void PutBack(QWidget* window, const QRect& before);

// The frame round the window, each side: the one the window system knows, or, while a window
// manager has yet to frame a window shown a moment ago, the one it gave another window of its
// kind (a window owned by another may get no title bar), else any other window's.
QMargins FrameMargins(const QWidget* window);
// The window's frame (global), as FrameMargins has it.
QRect ComingFrame(const QWidget* window);

// The window is no longer where PlaceClearOfControls put it: a window manager let the user move it.
bool MovedByUser(const QWidget* window);
// The program itself put the window where it is now (not the user): MovedByUser stays false.
void MarkPlaced(QWidget* window);

// Calls `recheck` on the shown window, after the events in hand, whenever another window of the
// area becomes the active one: what the window must leave uncovered may have changed. It is given
// that window when it has just been opened (its first activation), null when an older one came
// forward. `recheck` runs even once the user has moved the window (MovedByUser): a window the
// user moved stays where the user put it. Ends with the window or the area.
void WatchAreaWindows(QWidget* window, QMdiArea* area,
                      std::function<void(QMdiSubWindow* opened)> recheck);

// Calls `changed` with each window of the program's own (not a dialog, a tool window, a menu or
// a passing one) beside the main window of `area`, but for `window` and those it owns, as it is
// shown and whenever it changes size (it grew to show a frame of its own), once the events in
// hand have run: the window has taken its place and size. Ends with the window.
void WatchWindowsBeside(QWidget* window, const QMdiArea* area,
                        std::function<void(QWidget* changed)> changed);

// Moves a window that has grown past an edge of its screen back within it (a panel it shows at
// its side would be out of reach, for good without a window manager). A window the program placed
// stays the program's to place: the move is not the user's.
void KeepWithinScreen(QWidget* window);

// From now until `owner` ends, every window the program shows whose frame lies past an edge of
// its screen (a dialog that Qt centred over a window near the edge, then framed by the window
// manager round the place it was given) is moved within the screen: as it is shown, and again
// as its frame comes or changes, until the user moves it. Maximised and full-screen windows are
// the window manager's; windows PlaceClearOfControls placed are placed again by their own rule.
void KeepShownWindowsWithinScreen(QObject* owner);

// Places the window clear of the controls, nearest the area's top-left corner, and again
// whenever a window of the area becoming active leaves it over one, until the user moves it.
// A window not shown yet is placed at its own size, then shown there: the window system and its
// manager first see it at its place, and no late report of a first place it had a moment
// earlier can pass for a move of the user's.
void KeepClearOfControls(QWidget* window, QMdiArea* area);

// A window kept above the others while shot mode ran leaves the top-most layer as it ends: the
// shot just recorded and what the user opens to look at it come first. Where it lies over a graph
// of the area in sight it goes behind the main window (true), else it stays in front of it.
bool LeaveTopLayer(QWidget* window, const QMdiArea* area);

// The window is in sight: mapped on the screen and the middle of its part on the screen under no
// other window of the program. A window manager that keeps no window above the others (twm) lets any raise of the
// main window cover one kept on top, though its state still reads normal.
bool InSight(const QWidget* window);

// What a window adds to the two ways its own command takes, and what it knows of its sight that
// its state cannot tell.
struct CommandWays {
  // Set back by the window's own doing where the screen may not show it: stepped behind the main
  // window, or out of the layer it is kept in.
  bool setBack = false;
  // After it is shown at its normal size, before it is raised: back in its layer, say.
  std::function<void()> comeForward;
  // After it is minimised and lowered.
  std::function<void()> goAway;
};

// A window's own command pressed while the window is open: out of the user's sight (minimised,
// covered by another window of the program, or set back) or maximised, it comes forward at its
// normal size; in sight it is minimised and lowered, so that where no window manager hides a
// minimised window it goes behind the others and the next press finds it out of sight. Its state
// alone tells neither: a window another covers reads normal, one a minimise left in sight reads
// minimised.
void BringForwardOrMinimise(QWidget* window, const CommandWays& ways = {});

}  // namespace core
