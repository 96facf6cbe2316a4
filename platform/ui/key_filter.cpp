#include "platform/ui/key_filter.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QObject>

#include "platform/beep.h"

namespace platform {

namespace {

// The decimals of a whole-number box: refused from the decimal mark on, while the box stays as
// the refused key left it. A caret moved or text edited by anything else (a click, a selection, an
// editing key, the program) ends the refusal: the digits typed then are a new part of the number.
class DecimalRefusal {
 public:
  // True when the key is refused.
  bool refuses(char c, const QLineEdit* box) {
    if (c == '.' || c == ',') {
      start(box);
      return true;
    }
    if (c >= '0' && c <= '9') {
      if (refusing_ && box && state(box) != at_) refusing_ = false;
      return refusing_;
    }
    refusing_ = false;
    return false;
  }
  void end() { refusing_ = false; }

 private:
  struct State {
    QString text;
    int caret = 0;
    int selectionStart = -1;
    int selectionLength = 0;
    bool operator==(const State&) const = default;
  };
  static State state(const QLineEdit* box) {
    return {box->text(), box->cursorPosition(), box->selectionStart(),
            static_cast<int>(box->selectedText().size())};
  }
  void start(const QLineEdit* box) {
    refusing_ = true;
    if (box) at_ = state(box);
  }

  bool refusing_ = false;
  State at_;
};

class KeyFilter : public QObject {
 public:
  // decimalsOnly: a box that filters its other keys on its own; only the decimals are refused.
  KeyFilter(QObject* parent, std::string allowed, bool beep, bool decimalsOnly = false)
      : QObject(parent),
        allowed_(std::move(allowed)),
        beep_(beep),
        whole_(allowed_.find('.') == std::string::npos),
        decimalsOnly_(decimalsOnly) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusOut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        decimals_.end();
        break;
      default:
        break;
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.size() != 1 || !text[0].isPrint()) {  // editing keys, Enter, Backspace
      decimals_.end();
      return false;
    }
    char c = text[0].toLatin1();
    // The decimals of a whole number are refused with a beep in every box, also one that drops
    // its other keys silently: the user meant a number the box cannot take.
    if (whole_ && decimals_.refuses(c, qobject_cast<QLineEdit*>(watched))) return refuse(true);
    if (decimalsOnly_) return false;
    // A box that takes a decimal mark takes it as the user types it: "," as well as ".".
    if (c == ',') c = '.';
    if ((c >= '0' && c <= '9') || (c != 0 && allowed_.find(c) != std::string::npos)) return false;
    return refuse();
  }

 private:
  bool refuse(bool beep = false) {
    if (beep || beep_) Beep();
    return true;
  }

  std::string allowed_;
  bool beep_;
  bool whole_;
  bool decimalsOnly_;
  DecimalRefusal decimals_;
};

}  // namespace

void InstallKeyFilter(QLineEdit* box, const std::string& allowed, bool beep) {
  box->installEventFilter(new KeyFilter(box, allowed, beep));
}

void InstallWholeNumberGuard(QLineEdit* box) {
  box->installEventFilter(new KeyFilter(box, "", true, true));
}

bool IsTextEditingShortcut(const QKeyEvent& key) {
  for (const QKeySequence::StandardKey k :
       {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
        QKeySequence::Undo, QKeySequence::Redo}) {
    if (key.matches(k)) return true;
  }
  return false;
}

bool IsShortcutOfTheBox(const QObject* target, const QKeyEvent& key) {
  const auto* box = qobject_cast<const QLineEdit*>(target);
  return box && box->isEnabled() && !box->isReadOnly() && !box->visibleRegion().isEmpty() &&
         IsTextEditingShortcut(key);
}

}  // namespace platform
