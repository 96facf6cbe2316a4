#pragma once
// Work the user has not saved yet (a mixing program, the titrator's lines, a temperature
// sequence, the curves of a graph window) lives in windows that the program's exit closes. Each
// such window holds one `UnsavedWork`: the question its own close asks, and, for a window that
// may refuse to close whatever the user answers (a run under way, a window another one depends
// on), what it says then. The program's exit goes through every one of them before it closes
// any window: first whether each would close at all, then the questions in the order the
// windows opened; only when each lets its work go does a window close.

#include <functional>
#include <optional>

#include "platform/msgbox.h"

namespace platform {

class UnsavedWork {
 public:
  // Why the window would not close now, found without asking or changing anything: the message
  // that tells the user why and what to do first. Nothing when it would close.
  using Refusal = std::function<std::optional<MsgRequest>()>;
  // `ask` asks about the work, when there is any, saves it when the user says so, and answers
  // false when the user keeps it (Cancel, or a save that did not happen).
  explicit UnsavedWork(std::function<bool()> ask, Refusal refusal = {});
  ~UnsavedWork();
  UnsavedWork(const UnsavedWork&) = delete;
  UnsavedWork& operator=(const UnsavedWork&) = delete;

  // The window's own close: true when the work may go. Work the exit has already let go is not
  // asked about again.
  bool mayGo();
  // The exit has let the work go: the window closes without asking.
  bool letGo() const { return letGo_; }
  // What the window says when it would not close now; nothing when it would.
  std::optional<MsgRequest> refusal() const;

 private:
  friend void LetAllUnsavedWorkGo();
  friend void KeepAllUnsavedWork();
  std::function<bool()> ask_;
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
