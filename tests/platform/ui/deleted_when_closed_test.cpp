// Windows that go when they close: inside the event loop a closed window stays (hidden) through
// the events a handler runs itself while another event is being delivered, and goes once the
// outermost loop has nothing left to run; outside any loop it goes with the next posted events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/ui/deleted_when_closed.h"

namespace {

// An object that runs `act` when an event is sent to it: one level of event delivery deeper
// than its sender, as a button's click is inside the mouse event that carried it.
class Deeper : public QObject {
 public:
  explicit Deeper(std::function<void()> act) : act_(std::move(act)) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    act_();
    return true;
  }

 private:
  std::function<void()> act_;
};

QWidget* ToolWithClose() {
  auto* window = new QWidget(nullptr, Qt::Tool);
  platform::DeleteWhenClosed(*window);
  auto* close = new QPushButton(QStringLiteral("Close"), window);
  QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
  window->show();
  return window;
}

// The crash's shape: the window closes from its own button, and a handler of the next event
// (an activation, in the program) runs the events itself before the delivery it is part of has
// ended. The window must still be there for that delivery, then go.
TEST(DeletedWhenClosedTest, InsideTheLoopTheWindowOutlivesAHandlersOwnEvents) {
  QPointer<QWidget> window = ToolWithClose();
  auto* button = window->findChild<QPushButton*>();
  bool hiddenThrough = false;
  bool closedAtAll = false;
  QEventLoop loop;
  Deeper click([&] { button->click(); });
  QTimer::singleShot(0, &loop, [&] {
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&click, &e);
    closedAtAll = window && window->isHidden();
    // What a DoEvents in an activation handler does while the window system's event is still
    // being delivered.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    hiddenThrough = window && window->isHidden();
  });
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  // A window never deleted ends the wait with the failure below, not with the test's time-out.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(closedAtAll) << "its Close did not close it";
  EXPECT_TRUE(hiddenThrough) << "deleted inside the handler's own events";
  EXPECT_TRUE(window.isNull()) << "not deleted once the loop had nothing left to run";
  delete window.data();
}

// Without a running loop (a test, the program's start or end), as Qt does: gone with the next
// posted events, whichever way it was closed.
TEST(DeletedWhenClosedTest, OutsideTheLoopTheWindowGoesWithThePostedEvents) {
  const std::function<void(QWidget*)> ways[] = {
      [](QWidget* w) { w->findChild<QPushButton*>()->click(); },
      [](QWidget* w) { w->close(); },
  };
  for (const auto& closeIt : ways) {
    QPointer<QWidget> window = ToolWithClose();
    closeIt(window);
    EXPECT_TRUE(window && window->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    delete window.data();
  }
}

}  // namespace
