#pragma once
// A user at the program's screen. The program runs on the main thread in its own event loop, as
// its main runs it; a walk runs on a thread of its own and acts only as a user does: it clicks
// menus, buttons and boxes and types keys (each posted to the program's thread, so that a click
// that opens a modal dialog leaves the walk free to answer it), and between its actions it looks
// at what the screen shows.
//
// A step that cannot be done (a control that never shows, a wait that runs out) throws
// WalkStopped: the walk's failures are test failures, and the walk ends there.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace walk {

struct WalkStopped : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
  static Find Named(QString n, QString w = {}) { return {std::move(n), {}, std::move(w)}; }
  static Find Captioned(QString c, QString w = {}) { return {{}, std::move(c), std::move(w)}; }
  std::string describe() const;
};
// The visible control (on the program's thread), or null.
QWidget* Locate(const Find& f);

class User {
 public:
  // Waits until pred (run on the program's thread) holds; throws after `ms` milliseconds.
  void waitFor(const std::function<bool()>& pred, const std::string& what, int ms = 20000);
  // Waits until the control is visible and enabled.
  void waitForControl(const Find& f, int ms = 20000);

  // Clicks through a menu of the main window's menu bar (or of the menu bar of `window`, a
  // window with menus of its own): its title, then each item in turn.
  void menu(const QStringList& path, const QString& window = {});
  // Clicks an item of a menu bar that opens no menu.
  void menuItem(const QString& item, const QString& window = {});
  void click(const Find& f);
  void doubleClick(const Find& f);
  // Ticks a check box (or a radio button) unless it is ticked already, or clears it.
  void tick(const Find& f, bool on = true);
  // Clicks, double-clicks, ticks and choices land only where the control lies under the point
  // clicked on the screen, under no other window; keys go where a click put the focus.
  // Types into a box: clicks it, selects what it holds (End, Shift+Home), types text, then Enter
  // when asked.
  void type(const Find& f, const QString& text, bool enter = false);
  void key(const Find& f, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
  // Chooses the item of a list box (combo box) by its text, with the keyboard.
  void choose(const Find& f, const QString& item);
  // A cell of a table: clicked, then text typed into it, then Enter.
  void typeCell(const Find& table, int row, int column, const QString& text);
  void doubleClickCell(const Find& table, int row, int column);
  // Asks to close the window (by object name or title) as its frame's close box does, through
  // the window manager. Without a window manager a window has no close box: the walk stops.
  void closeBox(const QString& window);
  // A window manager frames the windows (the walk's screen was started with one).
  static bool windowManaged();
  // Drags across a control with the left button held, from one of its points to another.
  void drag(const Find& f, QPoint from, QPoint to);

  // The message box that shows now or within `ms`: its text; `button` (its caption) is clicked.
  QString answer(const QString& button, int ms = 20000);
  // The texts of every message box shown so far.
  std::vector<QString> boxesShown() const;

  // Looks at a control: waits, a moment, until its middle lies in sight, inside the screen and
  // under no other window; throws, naming what lies over it, when it does not.
  void see(const Find& f);

  // The text of a control (a box, a label, a button), read off the screen.
  QString text(const Find& f);
  bool visible(const Find& f);

  // The windows shown, one a line: caption, object name, class, frame.
  std::string windows();
  // Waits until the program has run what the last step set off.
  void settle();
  // Lets an instrument record for `ms` of its own time.
  void pause(int ms);

 private:
  void menuOnce(const QStringList& path, const QString& window);
  void clickBarItem(const QString& item, const QString& window);
  void clickCell(const Find& table, int row, int column, bool twice);
  // Waits, a moment, until the point `at` of the control lies under nothing else on the screen
  // and inside it; throws, naming what lies there, when it does not.
  void reach(const std::function<QWidget*()>& control, const std::function<QPoint(QWidget*)>& at,
             const std::string& what);
};

// Keeps watch on the screen for the length of a walk: every window shown must lie inside the
// screen, its frame included; every message box shown is kept. Runs on the program's thread.
class ScreenWatch {
 public:
  ScreenWatch();
  ~ScreenWatch();
  // The windows seen beyond the screen, each once: caption and frame.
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
