// The dialogs the program places, on the screen the test runs on: within the screen, clear of
// the main window's menus, toolbars and shot control (everything of it above its window area),
// and where they were, at their size, when hidden and shown again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QScreen>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/about_box.h"
#include "app/ui/main_window.h"
#include "core/installed_devices.h"
#include "daq/ui/special_setup.h"
#include "data/ui/setup_dialogs.h"
#include "graph/ui/load_dialog.h"
#include "program_session.h"

namespace app {
namespace {

class DialogPlacesTest : public fxtest::ProgramSessionTest {};

std::string Shown(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
         std::to_string(r.x()) + "," + std::to_string(r.y());
}

TEST_F(DialogPlacesTest, EachDialogLandsWithinTheScreenClearOfTheMenusAndComesBackWhereItWas) {
  startMDI& main = start();
  const QRect room = main.screen()->availableGeometry();
  // The main window above its area: menus, toolbars, the shot control.
  const QPoint areaTop = main.mdiArea()->mapToGlobal(QPoint(0, 0));
  const QRect menus(main.frameGeometry().topLeft(),
                    QPoint(main.frameGeometry().right(), areaTop.y() - 1));
  struct Case {
    const char* what;
    std::function<QDialog*()> make;
  };
  const std::vector<Case> cases = {
      {"About", [&] { return new AboutFlx(&main); }},
      {"Load", [&] { return new data::LoadFile("Load", true, &main, &main); }},
      {"Load error", [&] { return new data::LoadFileErr({"a.fxw"}, &main); }},
      {"Temporary files set-up", [&] { return new data::SetupTmp(&main); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QDialog> d(c.make());
    d->show();
    QApplication::processEvents();
    const QRect frame = d->frameGeometry();
    EXPECT_TRUE(room.contains(frame)) << Shown(frame) << " on " << Shown(room);
    EXPECT_FALSE(frame.intersects(menus))
        << Shown(frame) << " over the menus " << Shown(menus) << " on " << Shown(room);
    d->hide();
    QApplication::processEvents();
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->frameGeometry(), frame) << "shown again at " << Shown(d->frameGeometry());
  }
}

// A dialog the program centres on its screen is centred at the size it is shown at.
TEST_F(DialogPlacesTest, ACentredDialogIsCentredAtTheSizeItIsShownAt) {
  startMDI& main = start();
  const QRect room = main.screen()->availableGeometry();
  daq::Special d(core::Installation{}, &main);
  d.show();
  QApplication::processEvents();
  const QRect frame = d.frameGeometry();
  EXPECT_TRUE(room.contains(frame)) << Shown(frame) << " on " << Shown(room);
  EXPECT_NEAR(frame.center().x(), room.center().x(), 2) << Shown(frame) << " on " << Shown(room);
  EXPECT_NEAR(frame.center().y(), room.center().y(), 2) << Shown(frame) << " on " << Shown(room);
}

}  // namespace
}  // namespace app
