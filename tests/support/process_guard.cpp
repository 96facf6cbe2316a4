#include "process_guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"

extern char** environ;

QT_BEGIN_NAMESPACE
// The table through which Qt tells tools of every object made and destroyed (Qt's qhooks_p.h):
// its version, its size, then the two callbacks used here.
extern quintptr Q_CORE_EXPORT qtHookData[];
QT_END_NAMESPACE

namespace fxtest {
namespace {

// Every object alive, with the number of its making: what a test made is told from what was
// there before it started by that number, whatever the object.
class Objects {
 public:
  static Objects& instance() {
    // Never destroyed: objects die after main() returns.
    static Objects* objects = new Objects;
    return *objects;
  }

  std::uint64_t nextSerial() {
    std::lock_guard lock(mutex_);
    return next_;
  }
  bool madeSince(const QObject* object, std::uint64_t serial) {
    std::lock_guard lock(mutex_);
    auto it = made_.find(object);
    return it != made_.end() && it->second >= serial;
  }
  // The objects of this thread made since `serial` and alive now.
  std::vector<QObject*> madeSince(std::uint64_t serial) {
    std::lock_guard lock(mutex_);
    std::vector<QObject*> found;
    for (const auto& [object, number] : made_) {
      auto* o = const_cast<QObject*>(object);
      if (number >= serial && o->thread() == QThread::currentThread()) found.push_back(o);
    }
    return found;
  }
  bool watching() const { return watching_; }

 private:
  enum Hook { kVersion = 0, kSize = 1, kAdded = 3, kRemoved = 4 };
  using Callback = void (*)(QObject*);

  Objects() {
    if (qtHookData[kSize] <= kRemoved) return;
    previousAdded_ = reinterpret_cast<Callback>(qtHookData[kAdded]);
    previousRemoved_ = reinterpret_cast<Callback>(qtHookData[kRemoved]);
    qtHookData[kAdded] = reinterpret_cast<quintptr>(&Added);
    qtHookData[kRemoved] = reinterpret_cast<quintptr>(&Removed);
    watching_ = true;
  }
  static void Added(QObject* object) {
    Objects& self = instance();
    {
      std::lock_guard lock(self.mutex_);
      self.made_[object] = self.next_++;
    }
    if (self.previousAdded_) self.previousAdded_(object);
  }
  static void Removed(QObject* object) {
    Objects& self = instance();
    {
      std::lock_guard lock(self.mutex_);
      self.made_.erase(object);
    }
    if (self.previousRemoved_) self.previousRemoved_(object);
  }

  std::mutex mutex_;
  std::unordered_map<const QObject*, std::uint64_t> made_;
  std::uint64_t next_ = 1;
  Callback previousAdded_ = nullptr;
  Callback previousRemoved_ = nullptr;
  bool watching_ = false;
};

// Watching starts before main(), so that every object the tests see is known.
const bool kObjectsWatched = Objects::instance().watching();

// The variables through which tests steer the program, its libraries and its simulators.
bool IsOurs(const std::string& name) {
  for (const char* prefix : {"FLUXORA_", "PTX2LIB_", "PTX2_"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return name == "TMPDIR" || name == "HOME";
}

std::map<std::string, std::string> OurEnvironment() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = entry.substr(0, eq);
    if (IsOurs(name)) vars[name] = entry.substr(eq + 1);
  }
  return vars;
}

std::string Describe(const QObject* object) {
  std::string text = object->metaObject()->className();
  if (!object->objectName().isEmpty()) text += " \"" + object->objectName().toStdString() + "\"";
  return text;
}

bool IsQtMachinery(const QObject* object) {
  const std::string name = object->metaObject()->className();
  return name == "QAnimationTimer" || name == "QUnifiedTimer";
}

// Work left for the event loop: a call queued for it (a zero-delay single shot, a queued signal)
// or a timer of no delay still running. Left there, it would run in the next test, after its
// reset, and fail that test instead. Each is named and taken away without running.
class PendingWork : public QObject {
 public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    // Qt's own machinery (the timer of its animations, started by a style) runs as it would.
    if (IsQtMachinery(receiver)) return false;
    if (event->type() == QEvent::MetaCall) {
      found.push_back("a queued call (a zero-delay timer or a queued signal) to " +
                      Describe(receiver));
      return true;
    }
    if (event->type() == QEvent::Timer) {
      auto* timer = qobject_cast<QTimer*>(receiver);
      if (timer && timer->interval() == 0) {
        timer->stop();
        found.push_back("a running zero-delay timer " + Describe(timer));
        return true;
      }
    }
    return false;
  }
  std::vector<std::string> found;
};

std::vector<std::string> PendingEventLoopWork() {
  // Without an application, nothing is queued: its end dropped what was.
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return {};
  PendingWork work;
  application->installEventFilter(&work);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  application->removeEventFilter(&work);
  return std::move(work.found);
}

// The number of the first object made since the test started.
std::uint64_t& StartMark() {
  static std::uint64_t serial = 0;
  return serial;
}

// An object in a program's or library's own storage (a static, such as a library's cache made
// on its first use) lives as long as the process, whichever test made it first.
bool InStaticStorage(const QObject* object) {
  Dl_info info{};
  return ::dladdr(object, &info) != 0;
}

// A pending QTimer::singleShot keeps its context object (if given) to itself, in an object Qt
// parents to the event dispatcher, and only looks at it when the time is up: one whose context
// died with the test stays pending but calls nothing. Qt has no call to read that context, so
// its fields are read as Qt 6 lays them out, behind the object's own, and trusted only when
// the timer id there is the one the dispatcher runs; otherwise the single shot counts as live.
struct SingleShotFields {
  int timerId;
  unsigned char hasContext;
  QPointer<const QObject> context;
  void* call;
};

// QObject keeps isSignalConnected() to itself and its kind; its address is reached through one.
struct SignalPeek : QObject {
  using QObject::isSignalConnected;
};

// The fields of a pending single shot, or null when they are not laid out as expected.
const SingleShotFields* FieldsOf(const QObject* timer, int timerId) {
  const auto* fields = reinterpret_cast<const SingleShotFields*>(
      reinterpret_cast<const char*>(timer) + sizeof(QObject));
  return fields->timerId == timerId && fields->hasContext <= 1 ? fields : nullptr;
}

bool SingleShotCallsNothing(const QObject* timer, int timerId) {
  const SingleShotFields* fields = FieldsOf(timer, timerId);
  if (!fields) return false;
  if (!fields->call) {
    // Given a slot by name, it calls through its signal, which a dead context no longer holds.
    const QMetaObject* meta = timer->metaObject();
    const int signal = meta->indexOfSignal("timeout()");
    return signal >= 0 && !(timer->*(&SignalPeek::isSignalConnected))(meta->method(signal));
  }
  return fields->hasContext && fields->context.isNull();
}

std::string DescribeTimer(const QObject* object, const QAbstractEventDispatcher::TimerInfo& t,
                          bool singleShot) {
  const std::string ms = std::to_string(t.interval) + " ms";
  if (singleShot) {
    const SingleShotFields* fields = FieldsOf(object, t.timerId);
    const bool noContext = fields && fields->call && !fields->hasContext;
    return "a pending QTimer::singleShot of " + ms +
           (noContext ? " with no context object" : " whose context object lives");
  }
  if (const auto* timer = qobject_cast<const QTimer*>(object)) {
    std::string text = std::string("a running ") +
                       (timer->isSingleShot() ? "single-shot timer of " : "timer every ") + ms +
                       " (" + Describe(timer);
    if (const QObject* parent = timer->parent()) text += " of " + Describe(parent);
    return text + ")";
  }
  return "a running timer every " + ms + " of " + Describe(object);
}

}  // namespace

void MarkTestStart() {
  StartMark() = Objects::instance().nextSerial();
}

bool MadeByTest(const QObject* object) {
  return Objects::instance().madeSince(object, StartMark()) && !InStaticStorage(object);
}

std::vector<std::string> TimersLeftRunning() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return {};
  struct Left {
    QPointer<QObject> object;
    int timerId;
    bool singleShot;
  };
  std::vector<Left> left;
  std::vector<std::string> found;
  for (QObject* object : Objects::instance().madeSince(StartMark())) {
    if (InStaticStorage(object)) continue;
    const bool singleShot = object->parent() == dispatcher;
    for (const auto& t : dispatcher->registeredTimers(object)) {
      if (singleShot && SingleShotCallsNothing(object, t.timerId)) continue;
      found.push_back(DescribeTimer(object, t, singleShot));
      left.push_back({object, t.timerId, singleShot});
    }
  }
  // Taken away without running: a single shot goes, a timer stops.
  for (const Left& l : left) {
    if (!l.object) continue;
    if (l.singleShot) {
      delete l.object.data();
    } else if (auto* timer = qobject_cast<QTimer*>(l.object.data())) {
      timer->stop();
    } else {
      l.object->killTimer(l.timerId);
    }
  }
  return found;
}

namespace {

class ProcessGuard : public ::testing::EmptyTestEventListener {
 public:
  ProcessGuard(std::function<void()> settle, std::function<std::vector<std::string>()> leftovers)
      : settle_(std::move(settle)),
        leftovers_(std::move(leftovers)),
        msgHandler_(platform::SetMsgHandler(nullptr)),
        directory_(std::filesystem::current_path()),
        environment_(OurEnvironment()) {
    platform::SetMsgHandler(msgHandler_);
  }

  void OnTestStart(const ::testing::TestInfo&) override {
    restore();
    MarkTestStart();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    if (settle_) settle_();
    // Windows first: the timers of a window left behind go with it.
    if (leftovers_) {
      for (const std::string& item : leftovers_()) ADD_FAILURE() << "The test left " << item;
    }
    for (const std::string& item : TimersLeftRunning()) {
      ADD_FAILURE() << "The test left " << item;
    }
    for (const std::string& item : PendingEventLoopWork()) {
      ADD_FAILURE() << "The test left this pending: " << item;
    }
    for (const std::string& item : platform::ProcessLeftovers()) {
      ADD_FAILURE() << "The test left this installed: " << item;
    }
    platform::MsgHandler handler = platform::SetMsgHandler(msgHandler_);
    if (handler.target_type() != msgHandler_.target_type()) {
      ADD_FAILURE() << "The test left a message-box answerer installed";
    }
    if (std::filesystem::current_path() != directory_) {
      ADD_FAILURE() << "The test left the working directory at " << std::filesystem::current_path();
    }
    const auto environment = OurEnvironment();
    for (const auto& [name, value] : environment) {
      auto it = environment_.find(name);
      if (it == environment_.end() || it->second != value) {
        ADD_FAILURE() << "The test left the environment variable " << name << "=" << value;
      }
    }
    for (const auto& [name, value] : environment_) {
      if (!environment.count(name)) ADD_FAILURE() << "The test removed " << name;
    }
    restore();
  }

 private:
  void restore() {
    std::filesystem::current_path(directory_);
    for (const auto& entry : OurEnvironment()) {
      if (!environment_.count(entry.first)) unsetenv(entry.first.c_str());
    }
    for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
    platform::SetMsgHandler(msgHandler_);
    platform::ResetProcessParts();
  }

  std::function<void()> settle_;
  std::function<std::vector<std::string>()> leftovers_;
  // What the program started with.
  platform::MsgHandler msgHandler_;
  std::filesystem::path directory_;
  std::map<std::string, std::string> environment_;
};

}  // namespace

void InstallProcessGuard(std::function<void()> settle,
                         std::function<std::vector<std::string>()> leftovers) {
  // A call through a seam the test did not install fails it, where the program only logs.
  platform::SetMissingSeamHandler(
      [](const std::string& seam) { ADD_FAILURE() << "Called with nothing installed: " << seam; });
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new ProcessGuard(std::move(settle), std::move(leftovers)));
}

}  // namespace fxtest
