#pragma once
// Every command a window of the program offers, taken one at a time as a user takes it: read
// from the program's own menus, toolbars and buttons when the window is open (so that a command
// added to the program is walked without a line of walk), opened, used, and closed again by
// each way a user closes what it opened. A command left out is left out by name, with why, in
// one table (command_walk.cpp).
//
// For each command that opens a window or a dialog (a message box counts), and for each way of
// closing that window:
// - the command is taken (its menu item or its button clicked);
// - its graph, or else its first box or list, is clicked; where it has neither, the graph of the
//   window walked (a tool window is used on that graph);
// - the focus goes to the main window and back to it (not for a modal dialog: the program does
//   not let it go);
// - a menu is opened and closed (the main window's first, or the dialog's own);
// - it is closed: by its own Close, Cancel or Exit (a message box: its No, Cancel or OK; a
//   window with a menu bar and no such button: its menu's Close), the hand arriving at the
//   button from elsewhere (User::clickArriving); by Escape where the window takes it; by its
//   frame's close box under a window manager (the main window's area: the area's frame of it,
//   with or without one). With FLUXORA_WALK_WAYS=one, by the first of those ways alone.
// After each the program lives and the walk goes on; the walk's screen watch holds every window
// shown inside the screen, and the sanitizers stop the program at a freed window still reached.
// A command that opens nothing is taken once; a toggle it changed is put back as it was.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "bench_walk.h"
#include "walker.h"

namespace walk {

// A command as the program offers it: an item of a menu bar, found by the captions that lead to
// it from the bar, or a button (of a toolbar or of the window walked).
struct Command {
  QString name;      // its object name
  QStringList path;  // a menu item: the captions from the bar's title to it; a button: its caption
  bool button = false;
  QString bar;  // the window whose own menu bar holds the item; empty for the main window's
  std::string describe() const;
};

// A window the program opens, and a user's way to it from a fresh folder.
struct WindowKind {
  std::vector<std::string> options;                        // after fxqtr200 --sim-bench
  std::function<void(const std::string& folder)> prepare;  // files put into the folder first
  std::function<void(User&, const std::string& folder)> open;
  QString window;  // the window walked, by object name
};

// The commands the window offers now: those of its menu bar (the main window's for a window of
// the main window's area), its toolbars (the main window's for a window of its area), and its own
// buttons.
std::vector<Command> CommandsOffered(const QString& window);

// Opens the window of `kind` and walks its commands: all, or with FLUXORA_WALK_SHARE=k/n (entries
// that split the list among them) the k-th of every n in the list read from the program.
void WalkCommands(BenchWalk& w, const WindowKind& kind);

}  // namespace walk
