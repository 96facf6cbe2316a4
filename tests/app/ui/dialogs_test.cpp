/*
 * Exercises the shared dialog helpers and the new-profile dialog on real widgets: switching the
 * top-most flag, showing messages over tool windows, centring, shortening captions and typing a
 * profile name. The fixture installs the window handlers and a counting beep handler before each
 * test, then takes them out again and clears the registered tool windows, since all of these are
 * process-wide. Messages are answered by a handler, so no test waits for a user.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/instrument_bench.h"
#include "app/ui/profile_chooser.h"
#include "app/ui/window_handlers.h"
#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/process_reset.h"
#include "test_paths.h"

namespace {

using namespace app;

bool topmost(QWidget* w) {
  return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

class DialogsTest : public ::testing::Test {
 protected:
  int beeps = 0;
  std::function<void()> previousBeep;
  InstrumentBench bench;
  void SetUp() override {
    InstallWindowHandlers(bench);
    // The lambda holds this fixture's address, so TearDown must put the previous handler back
    // before the object is destroyed.
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
  }
  void TearDown() override {
    platform::SetBeepHandler(previousBeep);
    // Tests register widgets that live on their own stack and are gone by now; clearing the
    // entries keeps later code from reaching them.
    for (auto w :
         {core::ToolWindow::Comments, core::ToolWindow::Simplex, core::ToolWindow::TempReg}) {
      core::SetToolWindow(w, nullptr);
    }
    platform::RemoveInstalledParts();
  }
};

TEST_F(DialogsTest, TopmostChangeKeepsAModalDialogOpen) {
  QDialog dialog;
  bool stillRunning = false;
  // A zero timer fires once exec has started its event loop, so the flags change while the dialog
  // is modal. Qt hides a window whose flags change, and hiding a modal dialog ends exec, which the
  // helper has to prevent.
  QTimer::singleShot(0, &dialog, [&] {
    core::SetWindowTopmost(true, &dialog);
    stillRunning = dialog.isVisible();
    EXPECT_TRUE(topmost(&dialog));
    core::SetWindowTopmost(false, &dialog);
    EXPECT_FALSE(topmost(&dialog));
    dialog.accept();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);  // not ended by the flag changes
  EXPECT_TRUE(stillRunning);
}

TEST_F(DialogsTest, MessagesAreInFrontOfOpenToolWindows) {
  QWidget fit, comments;
  fit.show();
  core::SetToolWindow(core::ToolWindow::Simplex, &fit);
  core::SetToolWindow(core::ToolWindow::Comments,
                      &comments);  // registered but its flag is changed too
  bool fitOnTopDuringMessage = true;
  auto previous = platform::SetMsgHandler([&](const platform::MsgRequest& r) {
    fitOnTopDuringMessage = topmost(&fit);
    return platform::DefaultAnswer(r);
  });
  // Before the main window has loaded nothing moves.
  core::ShowMessage("early", core::kMsgOkOnly, "");
  EXPECT_FALSE(topmost(&fit));
  core::gMainWindowLoaded = core::kTrue;
  core::SetWindowTopmost(true, &fit);
  core::ShowMessage("Note", core::kMsgInformation, "");
  EXPECT_FALSE(fitOnTopDuringMessage);
  EXPECT_TRUE(topmost(&fit));
  EXPECT_TRUE(topmost(&comments));  // every open tool window is top-most afterwards
  platform::SetMsgHandler(previous);
}

TEST_F(DialogsTest, CentreAndFit) {
  QWidget form;
  form.resize(200, 100);
  core::CentreOnScreen(&form);
  const QRect screen = form.screen()->geometry();
  EXPECT_NEAR(form.frameGeometry().center().x(), screen.center().x(), 2);
  EXPECT_NEAR(form.frameGeometry().center().y(), screen.center().y(), 2);

  QLabel label(&form);
  const int wide = QFontMetrics(form.font()).horizontalAdvance("A quite long caption text");
  label.resize(wide, 20);
  core::FitLabelCaption("A quite long caption text", &label, &form);
  EXPECT_EQ(label.text(), "A quite long caption text");
  label.resize(wide / 2, 20);
  core::FitLabelCaption("A quite long caption text", &label, &form);
  EXPECT_TRUE(label.text().endsWith("...")) << label.text().toStdString();
  EXPECT_LE(QFontMetrics(form.font()).horizontalAdvance(label.text()), wide / 2);
  // Lower limit of the shortening: the first letter and the dots remain even where they cannot fit
  // in one pixel.
  label.resize(1, 20);
  core::FitLabelCaption("Wide", &label, &form);
  EXPECT_EQ(label.text(), "W...");
}

// Sends key presses one by one because setText would bypass the dialog's key handling and its
// beeps.
void type(QLineEdit* edit, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

TEST_F(DialogsTest, NewProfileDialog) {
  fxtest::TempDir dir;
  core::gSettingsFolder = dir.path().string();
  core::gSystemSettingsPath = dir.file("fxsys.ini");
  core::gProfileName = "fluxora.ini";
  core::gProfilePath = dir.file("fluxora.ini");
  fxtest::WriteBytes(core::gProfilePath, "[Files]\r\n");
  User dialog;
  EXPECT_EQ(dialog.windowTitle(), " Create new user's profile");
  auto* tFile = dialog.findChild<QLineEdit*>("tFile");
  EXPECT_EQ(tFile->text(), "fluxora");
  tFile->clear();
  // The slash, the full stop and the space are refused with a beep each, so ten characters typed
  // leave seven and three beeps.
  type(tFile, "la/b.-_9 x");
  EXPECT_EQ(tFile->text(), "lab-_9x");
  EXPECT_EQ(beeps, 3);
  tFile->setText("lab");
  tFile->insert("../");  // pasted: the validator keeps it to a profile name
  EXPECT_EQ(tFile->text(), "lab");
  tFile->setText("lab2");
  dialog.show();
  // Accepting makes lab2.ini the current profile and creates it with the contents of the profile
  // in use before.
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(core::gProfileName, "lab2.ini");
  EXPECT_EQ(fxtest::ReadBytes(dir.file("lab2.ini")), "[Files]\r\n");
}

}  // namespace
