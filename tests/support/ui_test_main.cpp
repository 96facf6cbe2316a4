// main() of the window tests: one QApplication for the whole program, on the offscreen platform
// unless a display was chosen (tests of the 3-D surface run under Xvfb). A message box that no
// test expected fails the test instead of waiting for a click.

#include <gtest/gtest.h>
#include <QApplication>

#include "platform/msgbox.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  platform::SetMsgHandler([](const platform::MsgRequest& r) {
    ADD_FAILURE() << "unexpected message box: [" << r.title << "] " << r.text;
    return platform::DefaultAnswer(r);
  });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
