#pragma once
// The keys the acquisition set-up dialogs take in their time-base and reference-level boxes.

class QFocusEvent;
class QKeyEvent;

namespace daq {

bool IsEnterKey(const QKeyEvent* key);

// The typed character of a key press: 8 for Backspace, 255 for anything beyond one
// Windows-1252 character, 0 for keys that carry none (arrows, Delete, Tab ...).
int TypedChar(const QKeyEvent* key);

// True when the focus really leaves a box: a message box or another window taking it is not
// leaving.
bool FocusLeftBox(const QFocusEvent* event);

// A key other than Enter in a points box (whole numbers) or a time box (decimals allowed):
// digits, Backspace and keys without a character pass, with "." or "," in a time box; anything
// else beeps and is refused (true).
bool RefuseTimeBaseKey(const QKeyEvent* key, bool decimals);

// A key in a reference-level box: Enter is swallowed (true), keys without a character pass, and
// a character passes when it can be part of a number (digits, "." or ",", signs, "E"); anything
// else beeps and is refused (true).
bool RefuseReferenceKey(const QKeyEvent* key);

}  // namespace daq
