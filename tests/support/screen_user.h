#pragma once
// A user at the screen for tests that open modal windows: each step waits until its condition
// holds (a window shown, one gone), then acts, from the event loop of whatever window is open at
// the time.

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace fxtest {

class ScreenUser {
 public:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  explicit ScreenUser(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      if (done() || !steps_[next_].ready()) return;
      // The act may open a modal window, from whose loop the next step runs: it runs apart from
      // the timer, which does not fire again while its own call is under way.
      QMetaObject::invokeMethod(&poll_, steps_[next_++].act, Qt::QueuedConnection);
    });
    poll_.start(1);
  }
  bool done() const { return next_ == steps_.size(); }

  // The visible top-level window of that name, or null.
  static QWidget* shown(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
  }
  template <class T>
  static T* control(const char* window, const char* name) {
    QWidget* w = shown(window);
    return w ? w->findChild<T*>(name) : nullptr;
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QTimer poll_;
};

}  // namespace fxtest
