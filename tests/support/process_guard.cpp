#include "process_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"

extern char** environ;

namespace fxtest {
namespace {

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

  void OnTestStart(const ::testing::TestInfo&) override { restore(); }

  void OnTestEnd(const ::testing::TestInfo&) override {
    if (settle_) settle_();
    for (const std::string& item : PendingEventLoopWork()) {
      ADD_FAILURE() << "The test left this pending: " << item;
    }
    if (leftovers_) {
      for (const std::string& item : leftovers_()) ADD_FAILURE() << "The test left " << item;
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
