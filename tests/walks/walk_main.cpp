// main() of the walks: the application as the program's own main makes it (message boxes on the
// screen, the board's back end), on the display it is given. Each walk starts the program from
// its arguments in a fresh folder and drives it as a user does; one walk runs per process.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/board_back_end.h"
#include "platform/ui/msgbox_widget.h"
#include "platform/ui/program_application.h"

int main(int argc, char** argv) {
  // A home of its own: what the program keeps in the user's home by default (the folder of Save +,
  // of the file dialogs) neither reaches the user's nor meets what another walk left there. Short,
  // as a home's name is: the print dialog shows a file name in it.
  QTemporaryDir home(QStringLiteral("/tmp/fxh-XXXXXX"));
  if (!home.isValid() || ::setenv("HOME", home.path().toLocal8Bit().constData(), 1) != 0) return 1;
  platform::ProgramApplication application(argc, argv);
  QApplication::setApplicationName("fluxora");
  QApplication::setQuitOnLastWindowClosed(false);
  platform::InstallWidgetMsgHandler();
  app::InstallBoardBackEnd();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
