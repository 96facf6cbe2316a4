// main() of the walks: the application as the program's own main makes it (message boxes on the
// screen, the board's back end), on the display it is given. Each walk starts the program from
// its arguments in a fresh folder and drives it as a user does; one walk runs per process.

#include <gtest/gtest.h>

#include <QApplication>

#include "app/board_back_end.h"
#include "platform/ui/msgbox_widget.h"
#include "platform/ui/program_application.h"

int main(int argc, char** argv) {
  platform::ProgramApplication application(argc, argv);
  QApplication::setApplicationName("fluxora");
  QApplication::setQuitOnLastWindowClosed(false);
  platform::InstallWidgetMsgHandler();
  app::InstallBoardBackEnd();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
