#include "platform/ui/key_filter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

#include "platform/beep.h"

namespace platform {

namespace {

class KeyFilter : public QObject {
 public:
  KeyFilter(QObject* parent, std::string allowed, bool beep)
      : QObject(parent), allowed_(std::move(allowed)), beep_(beep) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.size() != 1 || !text[0].isPrint()) return false;  // editing keys, Enter, Backspace
    char c = text[0].toLatin1();
    // A box that takes a decimal mark takes it as the user types it: "," as well as ".".
    if (c == ',') c = '.';
    if ((c >= '0' && c <= '9') || (c != 0 && allowed_.find(c) != std::string::npos)) return false;
    if (beep_) Beep();
    return true;
  }

 private:
  std::string allowed_;
  bool beep_;
};

}  // namespace

void InstallKeyFilter(QLineEdit* box, const std::string& allowed, bool beep) {
  box->installEventFilter(new KeyFilter(box, allowed, beep));
}

}  // namespace platform
