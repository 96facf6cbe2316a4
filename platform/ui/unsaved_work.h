#pragma once
// Work the user has not saved yet (a mixing program, the titrator's lines, a temperature
// sequence) lives in windows that stand beside the main window. Each such window holds one
// `UnsavedWork`: the question its own close asks. The program's exit asks every one of them the
// same question, in the order the windows opened, and ends only when each lets its work go.

#include <functional>

namespace platform {

class UnsavedWork {
 public:
  // `ask` asks about the work, when there is any, saves it when the user says so, and answers
  // false when the user keeps it (Cancel, or a save that did not happen).
  explicit UnsavedWork(std::function<bool()> ask);
  ~UnsavedWork();
  UnsavedWork(const UnsavedWork&) = delete;
  UnsavedWork& operator=(const UnsavedWork&) = delete;

  // The window's own close: true when the work may go. Work the exit has already let go is not
  // asked about again.
  bool mayGo();

 private:
  friend bool MayAllUnsavedWorkGo();
  friend void LetAllUnsavedWorkGo();
  std::function<bool()> ask_;
  bool letGo_ = false;
};

// The exit's question to every window that holds work: true when each may let it go, false at
// the first the user keeps (the later ones are not asked). Nothing is let go yet: the exit may
// still be cancelled by another window.
bool MayAllUnsavedWorkGo();

// The exit goes on: the work asked about is given up, and no window asks about it again.
void LetAllUnsavedWorkGo();

}  // namespace platform
