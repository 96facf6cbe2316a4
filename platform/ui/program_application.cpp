#include "platform/ui/program_application.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace platform {

namespace {

// A box whose value the wheel would change: a list box, a spin box, a slider. A scroll bar
// scrolls, which is what the wheel is for.
bool WheelChangesValueOf(const QWidget* control) {
  if (!control) return false;
  if (qobject_cast<const QComboBox*>(control) || qobject_cast<const QAbstractSpinBox*>(control))
    return true;
  return qobject_cast<const QAbstractSlider*>(control) && !qobject_cast<const QScrollBar*>(control);
}

class WheelToChosenBoxes : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::Polish && type != QEvent::Wheel) return false;
    auto* box = qobject_cast<QWidget*>(watched);
    if (!WheelChangesValueOf(box)) return false;
    if (type == QEvent::Polish) {
      // The wheel would give it the focus, and so the next turn of the wheel.
      if (box->focusPolicy() == Qt::WheelFocus) box->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == box || box->isAncestorOf(focus))) return false;
    // Not the box's: ignored, it goes on to the widgets that hold the box.
    event->ignore();
    return true;
  }
};

}  // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {
  installEventFilter(new WheelToChosenBoxes(this));
}

ProgramApplication::~ProgramApplication() = default;

}  // namespace platform
