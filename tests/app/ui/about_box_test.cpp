/*
 * Drives the About box with synthetic mouse, key and focus events and checks whether it stays open
 * or closes. The fixture shows a new box for each test and swaps the page opener for one that
 * records addresses, so following the link opens no real page. Clicks, keys and loss of focus
 * close the box only while core::gStartupDone is true, so the tests of these set the flag
 * themselves. The last test does without the fixture and watches a topmost tool window during the
 * box's lifetime.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "app/instrument_bench.h"
#include "app/ui/about_box.h"
#include "app/ui/window_handlers.h"
#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "core_app.h"
#include "platform/process_reset.h"

namespace {

using namespace app;

// Sends straight to the widget, at its centre: a 453 by 295 box is hit at (226.5, 147.5).
// sendEvent is synchronous, so the handlers have run when this returns.
void click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  if (w) QApplication::sendEvent(w, &release);
}

// Qt drops a move with no button held for a widget without mouse tracking, so the label under test
// needs tracking on.
void moveOver(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

// Sends no release, so whatever a test expects of the key must happen on the press.
void key(QWidget* w, int code, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}

class AboutBoxTest : public ::testing::Test {
 protected:
  std::vector<QString> opened;
  // Put back in TearDown, because the test's opener captures this fixture and must not outlive it.
  std::function<void(const QString&)> previousOpener;
  // Becomes null when the box is destroyed. The tests therefore accept either a null pointer or a
  // hidden box as closed.
  QPointer<AboutFlx> box;

  void SetUp() override {
    previousOpener = AboutFlx::setPageOpener([this](const QString& a) {
      // The box is closed before the page opens.
      EXPECT_TRUE(!box || !box->isVisible());
      opened.push_back(a);
    });
    box = new AboutFlx(nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
  }
  void TearDown() override {
    // Does nothing if closing has already destroyed the box, as the pointer is then null.
    delete box.data();
    AboutFlx::setPageOpener(previousOpener);
  }
  QLabel* label(const char* name) { return box->findChild<QLabel*>(name); }
};

TEST_F(AboutBoxTest, ShowsVersionReleaseAndSupportPage) {
  EXPECT_EQ(label("label_version")->text(), "V 1.08");
  EXPECT_EQ(label("Label_release")->text(), "Released on September 10, 2014.");
  EXPECT_EQ(label("Label1")->text(), "Fluxora");
  EXPECT_EQ(label("Label4")->text(), "Free software upgrade available");
  EXPECT_EQ(label("Labelweb")->text(), "Here");
  EXPECT_EQ(label("Labelweb")->toolTip(), kSupportPageAddress);
  EXPECT_FALSE(label("Image1")->pixmap().isNull());
  EXPECT_FALSE(label("Image3")->pixmap().isNull());
  EXPECT_FALSE(label("Image4")->pixmap().isNull());
  EXPECT_EQ(box->size(), QSize(453, 295));
  EXPECT_FALSE(box->Timer1()->isActive());  // an About box does not close by itself
}

TEST_F(AboutBoxTest, ClicksAndKeysCloseItOnlyOnceStartUpIsOver) {
  core::gStartupDone = core::kFalse;
  click(label("Label1"));
  click(box);
  key(box->findChild<QLineEdit*>("FalseText"), Qt::Key_Escape);
  key(box->findChild<QLineEdit*>("FalseText"), Qt::Key_A, "a");
  key(box, Qt::Key_Escape);
  // Stops the test here if the box is gone, since the next check dereferences it.
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  core::gStartupDone = core::kTrue;
  // A click on a text label other than the title does nothing.
  click(label("label_version"));
  ASSERT_TRUE(box);
  click(label("Image3"));
  QApplication::processEvents();
  EXPECT_TRUE(!box || !box->isVisible());
}

TEST_F(AboutBoxTest, KeyClosesOnceStarted) {
  core::gStartupDone = core::kTrue;
  key(box->findChild<QLineEdit*>("FalseText"), Qt::Key_Space, " ");
  EXPECT_TRUE(!box || !box->isVisible());
}

TEST_F(AboutBoxTest, LosingTheFocusClosesItOnlyOnceStartUpIsOver) {
  QEvent deactivate(QEvent::WindowDeactivate);
  core::gStartupDone = core::kFalse;
  QApplication::sendEvent(box, &deactivate);
  ASSERT_TRUE(box && box->isVisible());
  core::gStartupDone = core::kTrue;
  QApplication::sendEvent(box, &deactivate);
  EXPECT_TRUE(!box || !box->isVisible());
}

TEST_F(AboutBoxTest, TimerClosesTheSplash) {
  box->startCloseTimer();
  EXPECT_EQ(box->Timer1()->interval(), 5000);
  EXPECT_TRUE(box->Timer1()->isActive());
  // Cuts the wait from 5000 ms to 1 ms, after the real interval has been checked.
  box->Timer1()->setInterval(1);
  box->Timer1()->start();
  // Until the timer has fired, however fast the loop turns.
  fxtest::RunEventsUntil([this] { return !box || !box->isVisible(); }, 5000);
  EXPECT_TRUE(!box || !box->isVisible());
}

TEST_F(AboutBoxTest, FollowingTheLinkClosesTheBoxFirst) {
  core::gStartupDone = core::kFalse;  // the link works whatever the start-up state
  click(label("Labelweb"));
  // Matches exactly one address, so a page opened twice would fail too.
  EXPECT_THAT(opened, ::testing::ElementsAre(QString(kSupportPageAddress)));
  EXPECT_TRUE(!box || !box->isVisible());
}

TEST_F(AboutBoxTest, LinkColourFollowsTheMouse) {
  moveOver(label("Labelweb"));
  EXPECT_THAT(label("Labelweb")->styleSheet().toStdString(), ::testing::HasSubstr("#0000ff"))
      << label("Labelweb")->styleSheet().toStdString();
  // The colour goes back on a move over another label; no leave event is sent.
  moveOver(label("Label4"));
  EXPECT_THAT(label("Labelweb")->styleSheet().toStdString(), ::testing::HasSubstr("black"));
}

TEST(AboutBoxLayers, ToolWindowsLeaveTheTopLayerWhileTheBoxIsOpen) {
  InstrumentBench bench;
  InstallWindowHandlers(bench);
  core::gMainWindowLoaded = core::kTrue;
  QWidget tool;
  tool.show();
  core::SetToolWindow(core::ToolWindow::Simplex, &tool);
  core::SetWindowTopmost(true, &tool);
  {
    // Never shown: constructing the box is enough to lower the tool window, and its destruction at
    // the end of the block raises it again.
    AboutFlx box;
    EXPECT_FALSE(tool.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  }
  EXPECT_TRUE(tool.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Unregisters the local widget before it goes out of scope, so no dangling pointer stays behind.
  core::SetToolWindow(core::ToolWindow::Simplex, nullptr);
  platform::RemoveInstalledParts();
}

}  // namespace
