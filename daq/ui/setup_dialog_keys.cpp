/*
 * Decides which key presses and focus changes the set-up boxes act on. Both refusal functions
 * reduce the key to one character code through TypedChar, and a true result tells the caller to
 * drop the key.
 */
#include "daq/ui/setup_dialog_keys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <cstdint>

#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "platform/beep.h"

namespace daq {

bool IsEnterKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

int TypedChar(const QKeyEvent* key) {
  const QString text = key->text();
  if (text.isEmpty()) return 0;
  const char16_t c = text.at(0).unicode();
  // Backspace must be tested before the control characters, or it would come back as 0. Ctrl+C,
  // which carries code 3, does give 0.
  if (c == 8) return 8;
  if (c < 32) return 0;
  return text.size() == 1 && c <= 255 ? c : 255;
}

bool FocusLeftBox(const QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool RefuseTimeBaseKey(const QKeyEvent* key, bool decimals) {
  const int c = TypedChar(key);
  if (c == 0 || c == 8 || (c >= '0' && c <= '9') || (decimals && core::IsDecimalMark(c)))
    return false;
  platform::Beep();
  return true;
}

bool RefuseReferenceKey(const QKeyEvent* key) {
  // Enter has to be caught first: its carriage return counts as no character in TypedChar and
  // would pass below.
  if (IsEnterKey(key)) return true;
  const int c = TypedChar(key);
  if (c == 0) return false;
  auto keyAscii = static_cast<std::int16_t>(c);
  core::FilterKeyAscii(keyAscii, true, true, true, true, true, true, false, false);
  // The filter works on the code in place, and a code set to 0 means that the character was
  // refused.
  return keyAscii == 0;
}

}  // namespace daq
