#pragma once
// Keys of the graph windows as their handlers compare them: the key code (letters and digits as
// their upper-case character, the moving and editing keys by their platform numbers), the shift
// bits of graph/measuring_cursor.h, and the preview that lets a window see every key before the
// control that has the focus.

#include <QPointer>
#include <Qt>
#include <cstdint>
#include <functional>

#include "graph/measuring_cursor.h"

class QAbstractButton;
class QEvent;
class QKeyEvent;
class QObject;
class QWidget;

namespace graph {

// Shift bits 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(Qt::KeyboardModifiers m);
// The key code of a Qt key; 0 for a key without one. Punctuation never takes the code of a
// moving or editing key ("." is not Delete, "%" not Left).
int KeyCodeOf(int qtKey);
// Whether the key code is the letter (either case).
bool IsLetter(int code, char upper);
// Clicks the button as the user would, only while it (and its frame) is enabled.
void PressIfEnabled(QAbstractButton* button);

// A window's view of every key typed in it. Install makes the window the event filter of the
// root and all its controls but the menus; Filter, called from the window's eventFilter, hands
// each key to keyDown once, where it first arrives (the focused control, or the window), and not
// again while a control that leaves it unused passes it up to its frames. A key that keyDown
// takes (returns true) goes no further; the character of a Ctrl combination reaches no control.
// Ctrl combinations are kept from the main window's shortcuts.
class KeyPreview {
 public:
  using KeyDown = std::function<bool(int keyCode, int shift)>;

  static void Install(QObject* filter, QWidget* root);
  // True when the event goes no further.
  bool Filter(QObject* watched, QEvent* event, const KeyDown& keyDown);

 private:
  const QKeyEvent* previewedKey_ = nullptr;
  QPointer<QWidget> previewedTarget_;
};

}  // namespace graph
