/*
 * Turns Qt key events into key codes and shift bits and hands them to a window's handler ahead of
 * the focused control. Install puts one filter object on a root and its child widgets; Filter then
 * translates each key press through KeyCodeOf and ShiftState before calling the handler. It
 * remembers the last key event and its target between calls, so that a key passed up to parent
 * widgets is not handled twice.
 */
#include "graph/ui/window_keys.h"
#include "platform/ui/key_filter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace graph {

int ShiftState(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? kShiftBit : 0) | ((m & Qt::ControlModifier) ? kCtrlBit : 0) |
         ((m & Qt::AltModifier) ? kAltBit : 0);
}

namespace {

// A punctuation character takes the code of the key that types it on a US keyboard: the shifted
// digits that of their digit (Shift is in the shift bits), the others the codes from 186 up. So
// "." or "%" never reads as Delete or an arrow key, whatever the character's own code.
int PunctuationKeyCode(int ch) {
  static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
  // The position in the string is the digit: '%' at index 5 gives '5', code 53, rather than its
  // own 37.
  for (int d = 0; d < 10; ++d) {
    if (ch == kShiftedDigits[d]) return '0' + d;
  }
  struct Key {
    const char* chars;
    int code;
  };
  static constexpr Key kKeys[] = {{";:", 186},  {"=+", 187}, {",<", 188}, {"-_", 189},
                                  {".>", 190},  {"/?", 191}, {"`~", 192}, {"[{", 219},
                                  {"\\|", 220}, {"]}", 221}, {"'\"", 222}};
  for (const Key& k : kKeys) {
    if (ch == k.chars[0] || ch == k.chars[1]) return k.code;
  }
  return 0;
}

}  // namespace

int KeyCodeOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return kKeyLeft;
    case Qt::Key_Up:
      return kKeyUp;
    case Qt::Key_Right:
      return kKeyRight;
    case Qt::Key_Down:
      return kKeyDown;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return kKeyDelete;
    default:
      break;
  }
  // The function keys take consecutive codes, so F5 gives 112 + 4 = 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16) return 112 + (qtKey - Qt::Key_F1);
  if (qtKey >= 'a' && qtKey <= 'z') return qtKey - 'a' + 'A';
  if ((qtKey >= 'A' && qtKey <= 'Z') || (qtKey >= '0' && qtKey <= '9') || qtKey == ' ') {
    return qtKey;
  }
  // Letters, digits and the space have returned by now, so just punctuation is left in this range.
  if (qtKey > ' ' && qtKey <= Qt::Key_AsciiTilde) return PunctuationKeyCode(qtKey);
  return 0;
}

bool IsLetter(int code, char upper) {
  return code == upper || code == upper - 'A' + 'a';
}

void PressIfEnabled(QAbstractButton* button) {
  if (button && button->isEnabled()) button->click();
}

void KeyPreview::Install(QObject* filter, QWidget* root) {
  if (!filter || !root) return;
  root->installEventFilter(filter);
  // findChildren goes through all levels but sees just the widgets that exist now; a control
  // created later needs the filter installed on it too.
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (qobject_cast<QMenuBar*>(child) || qobject_cast<QMenu*>(child)) continue;
    child->installEventFilter(filter);
  }
}

bool KeyPreview::Filter(QObject* watched, QEvent* event, const KeyDown& keyDown) {
  // The text shortcuts typed into a box are the box's, before the window's keys.
  if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
      platform::IsShortcutOfTheBox(watched, *static_cast<QKeyEvent*>(event))) {
    // Accepting the override makes Qt deliver the key as a KeyPress instead of running a shortcut.
    // Returning false lets the box receive it, and keyDown is not called.
    event->accept();
    return false;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    if (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier) {
      event->accept();
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  auto* target = qobject_cast<QWidget*>(watched);
  if (!target) return false;
  // An ancestor of the focus widget gets a key when the focused child has left it unused, so it is
  // skipped here. With no focus widget, the remembered event and target do the same job; the event
  // pointer is compared, never dereferenced.
  if (QWidget* focus = QApplication::focusWidget()) {
    if (focus != target && target->isAncestorOf(focus)) return false;
  } else if (key == previewedKey_ && previewedTarget_ && previewedTarget_ != target &&
             target->isAncestorOf(previewedTarget_)) {
    return false;
  }
  previewedKey_ = key;
  previewedTarget_ = target;
  const int code = KeyCodeOf(key->key());
  const int shift = ShiftState(key->modifiers());
  if (keyDown(code, shift)) return true;
  // Ctrl+K has code 75 and stops here even when its text is empty. Ctrl+Left has no text and a
  // code outside A to Z, so it goes on to the control.
  const bool character = !key->text().isEmpty() || (code >= 'A' && code <= 'Z');
  return (shift & kCtrlBit) != 0 && character;
}

}  // namespace graph
