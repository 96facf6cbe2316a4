// main() of the window tests: one QApplication for the whole program, on the offscreen platform
// unless a display was chosen (tests of the 3-D surface run under Xvfb). A message box that no
// test expected fails the test instead of waiting for a click. Every test starts on the process
// as it started, and a test that leaves a window open fails.

#include <gtest/gtest.h>
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "process_guard.h"

namespace {

// The windows still shown once the test is over, which are then taken away: left open, the next
// test that looks among the windows would find them.
std::vector<std::string> WindowsLeftOpen() {
  std::vector<std::string> open;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() == Qt::ToolTip) continue;
    std::string name = std::string("a window open: ") + w->metaObject()->className();
    if (!w->objectName().isEmpty()) name += " \"" + w->objectName().toStdString() + "\"";
    if (!w->windowTitle().isEmpty()) name += " titled \"" + w->windowTitle().toStdString() + "\"";
    open.push_back(name);
    w->hide();
    if (!w->parentWidget()) w->deleteLater();
  }
  if (!open.empty()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return open;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  platform::SetMsgHandler([](const platform::MsgRequest& r) {
    ADD_FAILURE() << "unexpected message box: [" << r.title << "] " << r.text;
    return platform::DefaultAnswer(r);
  });
  ::testing::InitGoogleTest(&argc, argv);
  // Windows closed by the test are deleted before anything is checked.
  fxtest::InstallProcessGuard(
      [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); },
      &WindowsLeftOpen);
  return RUN_ALL_TESTS();
}
