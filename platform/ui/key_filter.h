#pragma once
// Key filters of the number boxes: digits, Backspace, Enter and the editing keys pass, with the
// characters a box allows; any other character is dropped, with a beep when asked. A box that
// allows "." takes "," too: both are the decimal mark of a typed number.
//
// A box for whole numbers refuses the decimal mark, and then the digits typed straight after
// it, with a beep even when its other keys are dropped silently: they are the decimals of the
// number meant, and glued to its whole part they would make another number ("7,3" would read
// 73). Any other key, a click or double-click in the box, leaving it, or a caret or text changed
// by anything but those refused keys ends that refusal.

#include <string>

class QKeyEvent;
class QLineEdit;
class QObject;

namespace platform {

inline constexpr const char* kSignedNumberKeys = ".-+Ee";  // and the digits

void InstallKeyFilter(QLineEdit* box, const std::string& allowed, bool beep = true);

// For a whole-number box that filters its keys on its own (a validator, its dialog's filter):
// the decimal mark and the digits typed after it are refused, with a beep. Install it after the
// box's own filter, so that it sees the keys first.
void InstallWholeNumberGuard(QLineEdit* box);

// The shortcuts every text box keeps for its text: select all, copy, cut, paste, undo and redo.
// A filter of a box's keys lets them through.
bool IsTextEditingShortcut(const QKeyEvent& key);

// One of them, typed into a text box the user sees and can edit: the box has it, before any
// shortcut of its window. (The out-of-sight box that holds a window's focus is not one: its keys
// are the window's.)
bool IsShortcutOfTheBox(const QObject* target, const QKeyEvent& key);

}  // namespace platform
