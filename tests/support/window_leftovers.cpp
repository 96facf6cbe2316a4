/*
 * Names the leftover top-level windows first and only then hides and deletes them, so that the
 * report is complete before any window goes.
 */
#include "window_leftovers.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "process_guard.h"

namespace fxtest {

std::vector<std::string> WindowsLeft() {
  std::vector<std::string> left;
  std::vector<QPointer<QWidget>> taken;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowType() == Qt::ToolTip) continue;
    const bool shown = w->isVisible();
    // A hidden window the test did not make is left alone.
    if (!shown && !MadeByTest(w)) continue;
    std::string name =
        std::string(shown ? "a window open: " : "a hidden window: ") + w->metaObject()->className();
    if (!w->objectName().isEmpty()) name += " \"" + w->objectName().toStdString() + "\"";
    if (!w->windowTitle().isEmpty()) name += " titled \"" + w->windowTitle().toStdString() + "\"";
    left.push_back(name);
    taken.emplace_back(w);
  }
  for (const QPointer<QWidget>& w : taken) {
    // Hiding or deleting one window may destroy another, which its QPointer then shows as null.
    if (!w) continue;
    w->hide();
    if (!w->parentWidget()) w->deleteLater();
  }
  // deleteLater() only posts an event; sending it here deletes the windows before returning.
  if (!left.empty()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return left;
}

}  // namespace fxtest
