// main() of the window tests: one application for the whole program, made as the program makes
// it, on the offscreen platform unless a display was chosen (tests of the 3-D surface run under
// Xvfb). A message box that no
// test expected fails the test instead of waiting for a click. Every test starts on the process
// as it started, and a test that leaves a window (shown or not) or a timer of its own fails.

#include <gtest/gtest.h>
#include <QApplication>
#include <QEvent>

#include "platform/msgbox.h"
#include "platform/ui/program_application.h"
#include "process_guard.h"
#include "window_leftovers.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::ProgramApplication application(argc, argv);
  platform::SetMsgHandler([](const platform::MsgRequest& r) {
    ADD_FAILURE() << "unexpected message box: [" << r.title << "] " << r.text;
    return platform::DefaultAnswer(r);
  });
  ::testing::InitGoogleTest(&argc, argv);
  // Windows closed by the test are deleted before anything is checked.
  fxtest::InstallProcessGuard(
      [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); },
      &fxtest::WindowsLeft);
  return RUN_ALL_TESTS();
}
