#pragma once
// Work the user has not saved yet (a mixing program, the titrator's lines, a temperature
// sequence, the curves of a graph window) lives in windows that the program's exit closes. Each
// such window holds one `UnsavedWork`: the question its own close asks, and, for a window that
// may refuse to close whatever the user answers (a run under way, a window another one depends
// on), what it says then. The program's exit goes through every one of them before it closes
// any window: first whether each would close at all, then the questions in the order the
// windows opened; only when each lets its work go does a window close.
//
// A command of the window that puts other work in the place of this one (New, Load, a sequence
// or ramp made, a file opened from the main window) asks through the same object first
// (mayReplace), once its own checks have passed: no work goes without a question, and no Yes
// leads to a refusal.

#include <functional>
#include <optional>
#include <string_view>

#include "platform/msgbox.h"

namespace platform {

class UnsavedWork {
 public:
  // Why the window would not close now, found without asking or changing anything: the message
  // that tells the user why and what to do first. Nothing when it would close.
  using Refusal = std::function<std::optional<MsgRequest>()>;
  // Asks about the work, when there is any, before it goes: `replacing` names the command that
  // would put other work in its place, as the question names it ("load", "new sequence"), and is
  // empty for the window's close. Saves the work when the user says so; false when the user keeps
  // it (Cancel, or a save that did not happen).
  using Ask = std::function<bool(std::string_view replacing)>;
  explicit UnsavedWork(Ask ask, Refusal refusal = {});
  ~UnsavedWork();
  UnsavedWork(const UnsavedWork&) = delete;
  UnsavedWork& operator=(const UnsavedWork&) = delete;

  // The window's own close: true when the work may go. Work the exit has already let go is not
  // asked about again.
  bool mayGo();
  // Before `command` replaces the work: true when it may (nothing unsaved, No, or a Yes that
  // saved it). Asked every time: what the exit let go was about the close.
  bool mayReplace(std::string_view command);
  // The exit has let the work go: the window closes without asking.
  bool letGo() const { return letGo_; }
  // What the window says when it would not close now; nothing when it would.
  std::optional<MsgRequest> refusal() const;

 private:
  friend void LetAllUnsavedWorkGo();
  friend void KeepAllUnsavedWork();
  Ask ask_;
  Refusal refusal_;
  bool letGo_ = false;
};

// The exit's question to every window that holds work. First every window is asked whether it
// would close at all: the first that would not says why (nothing else is asked, nothing closes).
// Then each is asked about its work: false at the first the user keeps (the later ones are not
// asked). A question lets events run: the windows are asked again whether they would close
// before the answer is true. Nothing is let go yet.
bool MayAllUnsavedWorkGo();

// The exit goes on: the work asked about is given up, and no window asks about it again.
void LetAllUnsavedWorkGo();

// The exit was cancelled after all, by a window outside this road: each window asks about its
// work again at its next close.
void KeepAllUnsavedWork();

}  // namespace platform
