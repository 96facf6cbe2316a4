#include "platform/ui/deleted_when_closed.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <utility>
#include <vector>

#include "platform/process_reset.h"

namespace platform {
namespace {

// Set on a window whose deletion the outermost event loop asks for: that one is let through.
constexpr char kDeletionDue[] = "fluxoraDeletionDue";

// Holds back the deletion Qt asks for when a window closes, and asks for it again where nothing
// is being delivered.
class ClosedWindows final : public QObject {
 public:
  static ClosedWindows& instance() {
    // Made once and kept for the process: the windows it watches may outlive any owner.
    static ClosedWindows* const windows = new ClosedWindows;
    return *windows;
  }

  void watch(QWidget& window) {
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.installEventFilter(this);
  }

  // Deletes the windows still waiting (a test's end: nothing is being delivered there).
  void deleteWaiting() {
    for (const QPointer<QObject>& window : std::exchange(waiting_, {})) delete window.data();
    follow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::DeferredDelete) return false;
    if (watched->property(kDeletionDue).toBool()) return false;
    // No event loop runs: the events are run by their caller, not by a handler under way.
    if (QThread::currentThread()->loopLevel() == 0) return false;
    for (const QPointer<QObject>& window : waiting_)
      if (window == watched) return true;
    waiting_.emplace_back(watched);
    follow();
    return true;
  }

 private:
  // Listens for the event loop's idle only while a window waits.
  void follow() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher) return;
    if (waiting_.empty()) {
      disconnect(idle_);
    } else if (!idle_) {
      idle_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                      [this] { askForDeletions(); });
    }
  }

  // The event loop has run what it had and is about to wait for more.
  void askForDeletions() {
    const int level = QThread::currentThread()->loopLevel();
    // A modal dialog's loop runs inside a handler of the outermost one: after it, then.
    if (level > 1) return;
    std::vector<QPointer<QObject>> still;
    for (const QPointer<QObject>& window : std::exchange(waiting_, {})) {
      if (!window) continue;
      if (level == 0) {
        // The program's loop has ended: deleted with the next posted events, as Qt does.
        window->setProperty(kDeletionDue, true);
        window->deleteLater();
        continue;
      }
      // Qt runs a deletion asked for here at once only where no event is being delivered: the
      // outermost loop itself, between its events. A handler waiting for more events (a wait
      // under way in it) leaves it asked for, to be held back again: the window waits on.
      window->setProperty(kDeletionDue, true);
      window->deleteLater();
      QCoreApplication::sendPostedEvents(window, 0);
      if (!window) continue;
      window->setProperty(kDeletionDue, false);
      still.push_back(window);
    }
    waiting_ = std::move(still);
    follow();
  }

  std::vector<QPointer<QObject>> waiting_;
  QMetaObject::Connection idle_;
};

const bool kResetRegistered = RegisterResettable("windows closed, their deletion held back",
                                                 kResetPlatform,
                                                 [] { ClosedWindows::instance().deleteWaiting(); });

}  // namespace

void DeleteWhenClosed(QWidget& window) {
  ClosedWindows::instance().watch(window);
}

}  // namespace platform
