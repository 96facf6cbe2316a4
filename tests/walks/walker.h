#pragma once
// A user at the program's screen. The program runs on the main thread in its own event loop, as
// its main runs it; a walk runs on a thread of its own and acts only as a user does: it clicks
// menus, buttons and boxes and types keys (each posted to the program's thread, so that a click
// that opens a modal dialog leaves the walk free to answer it), and between its actions it looks
// at what the screen shows.
//
// A step that cannot be done (a control that never shows, a wait that runs out) throws
// WalkStopped: the walk's failures are test failures, and the walk ends there. Its message names
// the line of the walk and the step it stopped at, and what it waited for.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <mutex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class QMenuBar;

namespace platform {
class MessageDialog;
}

namespace walk {

struct WalkStopped : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How long a user waits for what a step set off before calling the walk stuck. Every wait of a
// walk is one of these kinds; Allowance gives each its time, in this one place.
enum class Wait {
  Glance,      // a second look before trying again: a menu that did not open
  Moment,      // what a click sets off at once: a focus, a list that opens, a box that closes
  Step,        // a window or a control to show, a dialog to close, a file to be written
  Instrument,  // an instrument's work: a window that connects to one, a sweep, a recording
  Run,         // a whole run of an instrument: its shots, scans or lines
};
// The time allowed for a wait of that kind, in ms: generous for a machine busy with other work,
// and never past the walk's own end (WalkEnd), so that a walk that waits in vain says where
// before the test's runner stops it.
int Allowance(Wait kind);

// The walk's own end: the test runner's time for the walk (FLUXORA_WALK_SECONDS, from when the
// process started; 300 s, the walks' entries' time, when not given), less what the display's
// start, the program's end and a report need.
std::chrono::steady_clock::time_point WalkEnd();
// The test runner's end for the walk, less the display's start and the report's time: a walk
// still held there (the program's thread held, so that no wait of the walk's own ends) is
// reported and ended.
std::chrono::steady_clock::time_point Deadline();
// Brings the walk's end nearer (never further) for as long as it lives: a walk that shows how
// a wait ends.
class NearerEnd {
 public:
  explicit NearerEnd(std::chrono::milliseconds left);
  ~NearerEnd();
  NearerEnd(const NearerEnd&) = delete;
  NearerEnd& operator=(const NearerEnd&) = delete;

 private:
  std::chrono::steady_clock::time_point previous_;
};

// Where the walk is: the line of the walk, the step taken there, what it waits for, and since
// when. Kept for a guard that reports a walk held where no wait of its own ends it (the
// program's thread held).
std::string WhereTheWalkIs();

// Runs fn on the program's thread and waits for it. fn must not open a modal dialog.
void OnGui(const std::function<void()>& fn);
template <class T>
T Gui(const std::function<T()>& fn) {
  T value{};
  OnGui([&] { value = fn(); });
  return value;
}
// Queues fn on the program's thread without waiting: an action that may open a modal dialog.
void Post(std::function<void()> fn);

// The text of a control without its mnemonic marks and outer blanks.
QString Plain(const QString& text);

// Where a control is looked for: the visible windows, the active modal one first; by object
// name, or by the caption of a button, a box or a label; within a window of that object name or
// title when `window` is given.
struct Find {
  QString name;
  QString caption;
  QString window;
  // The one window to look in, where its name or title may be another's too (a message box
  // titled as the main window is).
  QPointer<QWidget> in;
  static Find Named(QString n, QString w = {}) { return {std::move(n), {}, std::move(w), {}}; }
  static Find Captioned(QString c, QString w = {}) { return {{}, std::move(c), std::move(w), {}}; }
  static Find NamedIn(QString n, QWidget* w) { return {std::move(n), {}, {}, w}; }
  static Find CaptionedIn(QString c, QWidget* w) { return {{}, std::move(c), {}, w}; }
  std::string describe() const;
};
// The visible control (on the program's thread), or null.
QWidget* Locate(const Find& f);
// The window a control stands in as a user sees it: a window of its own, or one in the main
// window's working area.
QWidget* WindowOf(QWidget* control);
// The menu bar a user sees (on the program's thread): the main window's (a graph window's menus
// show in it) for no window, else that of the window of its own of that object name or title.
QMenuBar* BarOf(const QString& window);

// The message boxes shown now (on the program's thread).
std::vector<platform::MessageDialog*> ShownBoxes();

class User {
 public:
  // Waits until pred (run on the program's thread) holds; throws when the allowance of its kind
  // runs out, naming the line `at` and `what`.
  void waitFor(const std::function<bool()>& pred, const std::string& what, Wait kind = Wait::Step,
               std::source_location at = std::source_location::current());
  // Waits until the control is visible and enabled.
  void waitForControl(const Find& f, Wait kind = Wait::Step,
                      std::source_location at = std::source_location::current());

  // Clicks through a menu of the main window's menu bar (or of the menu bar of `window`, a
  // window with menus of its own): its title, then each item in turn.
  void menu(const QStringList& path, const QString& window = {},
            std::source_location at = std::source_location::current());
  // Clicks an item of a menu bar that opens no menu.
  void menuItem(const QString& item, const QString& window = {},
                std::source_location at = std::source_location::current());
  void click(const Find& f, std::source_location at = std::source_location::current());
  void doubleClick(const Find& f, std::source_location at = std::source_location::current());
  // Ticks a check box (or a radio button) unless it is ticked already, or clears it.
  void tick(const Find& f, bool on = true,
            std::source_location at = std::source_location::current());
  // Clicks, double-clicks, ticks and choices land only where the control lies under the point
  // clicked on the screen, under no other window; keys go where a click put the focus. A control
  // whose caption (or what its box shows) its width cuts, or that is smaller than a user can hit,
  // stops the walk.
  // Types into a box: clicks it, selects what it holds (End, Shift+Home), types text, then Enter
  // when asked.
  void type(const Find& f, const QString& text, bool enter = false,
            std::source_location at = std::source_location::current());
  void key(const Find& f, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
           std::source_location at = std::source_location::current());
  // Chooses the item of a list box (combo box) by its text, with the keyboard.
  void choose(const Find& f, const QString& item,
              std::source_location at = std::source_location::current());
  // A cell of a table: clicked, then text typed into it, then Enter.
  void typeCell(const Find& table, int row, int column, const QString& text,
                std::source_location at = std::source_location::current());
  void doubleClickCell(const Find& table, int row, int column,
                       std::source_location at = std::source_location::current());
  // Asks to close the window (by object name or title) as its frame's close box does, through
  // the window manager. Without a window manager a window has no close box: the walk stops.
  void closeBox(const QString& window, std::source_location at = std::source_location::current());
  // Clicks the control as a hand does that comes to it from elsewhere and clicks at once. Under a
  // window manager whose focus follows the pointer the program loses the focus on the way, and
  // on a busy machine the click reaches it together with the focus the window manager then gives
  // the window clicked: the walk has the display deliver the click and that focus together (the
  // click through the display, not to the control). Without a window manager, a click.
  void clickArriving(const Find& f, std::source_location at = std::source_location::current());
  // The close box of that very window (another may have its title).
  void closeBox(const QPointer<QWidget>& window,
                std::source_location at = std::source_location::current());
  // Gives the focus to the window (by object name or title, or that very window), as a user's
  // click on it does, and waits until the program has given it there.
  void focus(const QString& window, std::source_location at = std::source_location::current());
  void focus(const QPointer<QWidget>& window,
             std::source_location at = std::source_location::current());
  // Opens a menu of the menu bar (the main window's, or that of `window`) by its title, and
  // closes it again with Escape.
  void glanceAtMenu(const QString& title, const QString& window = {},
                    std::source_location at = std::source_location::current());
  // Gives the window the focus and presses Escape there: the key goes where its focus is.
  void escape(const QPointer<QWidget>& window,
              std::source_location at = std::source_location::current());
  // A window manager frames the windows (the walk's screen was started with one).
  static bool windowManaged();
  // Drags across a control with the left button held, from one of its points to another.
  void drag(const Find& f, QPoint from, QPoint to,
            std::source_location at = std::source_location::current());

  // The message box that shows now or within the allowance: its text; `button` (its caption) is
  // clicked.
  QString answer(const QString& button, Wait kind = Wait::Step,
                 std::source_location at = std::source_location::current());
  // The texts of every message box shown so far.
  std::vector<QString> boxesShown() const;

  // Looks at a control: waits, a moment, until its middle lies in sight, inside the screen and
  // under no other window; throws, naming what lies over it, when it does not.
  void see(const Find& f, std::source_location at = std::source_location::current());

  // The text of a control (a box, a label, a button), read off the screen.
  QString text(const Find& f, std::source_location at = std::source_location::current());
  bool visible(const Find& f);

  // The windows shown, one a line: caption, object name, class, frame.
  std::string windows();
  // Waits until the program has run what the last step set off, and the window manager what the
  // program asked of it (a window minimised gone from the screen). Then looks at every window
  // shown that it has not looked at yet, as it opened, before any step of the walk changes it: a
  // caption its control cuts, or two controls over one another, stop the walk; for a window in
  // the main window's working area, the main window's toolbars too, which change with the window
  // shown. A wait for a control, a look at one or a reading of one settles first when its window
  // is new, so no window is acted on before it is looked at.
  void settle(std::source_location at = std::source_location::current());
  // Lets an instrument record for `ms` of its own time.
  void pause(int ms, std::source_location at = std::source_location::current());

 private:
  void menuOnce(const QStringList& path, const QString& window);
  void clickBarItem(const QString& item, const QString& window);
  void clickCell(const Find& table, int row, int column, bool twice);
  // Waits until the window manager has taken off the screen every window the program asked to
  // minimise (at once without one).
  void awaitWindowManager();
  // Waits, a moment, until the point `at` of the control lies under nothing else on the screen
  // and inside it; throws, naming what lies there, when it does not.
  // Settles, and so looks at the window of the control, the first time the walk meets it.
  void lookAtWindowOf(const Find& f);
  // Looks at each window shown that the walk has not looked at yet, as it opened.
  void lookAtNewWindows();
  void reach(const std::function<QWidget*()>& control, const std::function<QPoint(QWidget*)>& at,
             const std::string& what);
};

// Keeps watch on the screen for the length of a walk: every window shown must lie inside the
// screen, its frame included; every message box shown is kept. Runs on the program's thread.
class ScreenWatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `now` gives the time of each look (the steady clock unless a test gives its own).
  explicit ScreenWatch(Clock now = {});
  ~ScreenWatch();
  // How long a window stays beyond the screen before it counts: under a window manager a window
  // the program moves and sizes passes, between the two, through a frame that neither asked for
  // (at its old place at its new size), gone again at the next notice. A user meets a window
  // that stays there, not that passing frame: only a window seen back inside the screen within
  // kStays passed through it.
  static constexpr std::chrono::milliseconds kStays{1000};
  // The windows seen beyond the screen for kStays (whatever their titles meanwhile), beyond it
  // still at the last look, or beyond it when they were closed or hidden, each once: caption and
  // frame.
  std::vector<std::string> outside() const;
  // In a session whose decimal mark is the comma: the numbers seen written with it, each once.
  std::vector<std::string> decimalCommas() const;
  void look();

 private:
  void lookForDecimalCommas();
  struct Impl;
  Impl* impl_;
};

}  // namespace walk
