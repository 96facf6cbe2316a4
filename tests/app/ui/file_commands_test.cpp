// The main window's File commands in the program as a user starts it: each reaches its dialog
// through what the start-up installs, before any graph window has been opened.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <string>
#include <utility>

#include "program_session.h"

namespace {

class FileCommandsTest : public fxtest::ProgramSessionTest {};

TEST_F(FileCommandsTest, EachCommandOpensItsDialogWithNoWindowOpen) {
  app::startMDI& main = start();
  ASSERT_EQ(core::gOpenWindowCount, 0);
  const std::pair<const char*, const char*> commands[] = {{"mload", "LoadFile"},
                                                          {"mTextFile", "ImportFile"},
                                                          {"mSavePlusSetup", "SavePlusSetup"},
                                                          {"mTmpSetup", "SetupTmp"}};
  for (const auto& [item, dialog] : commands) {
    std::string shown;
    QTimer::singleShot(0, [&shown] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        shown = modal->objectName().toStdString();
        modal->close();
      }
    });
    main.findChild<QAction*>(QString::fromLatin1(item))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(shown, dialog) << item;
  }
}

}  // namespace
