// File > Exit with work never saved (a mixing program, a ratio program, a temperature sequence),
// walked as a user walks it, and the walker's own promise: a click lands only where a user's
// would, on the control under that point of the screen, and only on a control a user could read
// and hit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <string>

#include "app/ui/main_window.h"
#include "bench_walk.h"
#include "recipe_steps.h"

namespace walk {
namespace {

bool ProgramEnds() {
  const app::startMDI* w = app::startMDI::instance();
  return !w || w->isUnloaded();
}

// A fresh folder, the External device and the stopped flow: Mixing Sequence, a phase of 200 ms
// with 50 µl on syringes 1 and 2 typed and never saved. File > Exit asks "Do you want to save
// program file ?"; Cancel keeps the program and the editor with what was typed; Exit again, No,
// ends it.
TEST_F(BenchWalk, ExitWithUnsavedProgram) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow"});
    u.click(Named("bsyringes"));
    u.waitFor([] { return Locate(Find::Named("Manual")) != nullptr; }, "the jog window");
    u.click(Named("bClose", "Manual"));
    u.click(Named("bsequence"));
    const Find grid = Named("Grid1", "Prgstd");
    u.waitForControl(grid);
    u.typeCell(grid, RowOf(u, grid, "time (ms)"), 0, "200");
    u.typeCell(grid, RowOf(u, grid, "Syr. 1 (µl)"), 0, "50");
    u.typeCell(grid, RowOf(u, grid, "Syr. 2 (µl)"), 0, "50");

    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("Cancel").toStdString(), "Do you want to save program file ?");
    u.settle();
    EXPECT_FALSE(Gui<bool>(ProgramEnds)) << "Cancel ended the program";
    EXPECT_TRUE(u.visible(grid));

    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("No").toStdString(), "Do you want to save program file ?");
    u.waitFor(ProgramEnds, "the program to end", Wait::Step);
  });
}

// A fresh folder, the External device and the stopped flow in its advanced mode (Option >
// Install > Stopped flow config): Mixing Sequence opens the ratio window, where syringe 1's ratio
// becomes 2, never saved. File > Exit asks "Do you want to save program file ?"; Cancel keeps
// the program and the ratio typed; Exit again, No, ends it.
TEST_F(BenchWalk, ExitWithUnsavedRatioProgram) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow"});
    u.menu({"&Option", "&Install", "S&topped flow config"});
    u.waitForControl(Named("OK", "ConfDev"));
    u.tick(Named("Optadvanced", "ConfDev"));
    u.click(Named("OK", "ConfDev"));
    u.waitFor([] { return !Locate(Find::Named("ConfDev")); }, "the configuration to close");
    u.click(Named("bsequence"));
    const Find ratio = Named("Textratio1", "mix1");
    u.waitForControl(ratio);
    u.type(ratio, "2", true);

    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("Cancel").toStdString(), "Do you want to save program file ?");
    u.settle();
    EXPECT_FALSE(Gui<bool>(ProgramEnds)) << "Cancel ended the program";
    EXPECT_EQ(u.text(ratio).toStdString(), "2");

    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("No").toStdString(), "Do you want to save program file ?");
    u.waitFor(ProgramEnds, "the program to end", Wait::Step);
  });
}

// A fresh folder, the External device and the Peltier controller: a ramp made by Sequence >
// Create in the Peltier window and never saved. File > Exit asks "Save sequence before exiting ?";
// No ends the program.
TEST_F(BenchWalk, ExitWithUnsavedSequence) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Peltier temperature controller"});
    u.menu({"&Device", "&Peltier temperature controller"});
    u.waitForControl(Named("tref", "TempReg"));
    u.menu({"&Sequence", "&Create"}, "TempReg");
    u.waitForControl(Named("tstart", "TempReg"));
    u.type(Named("tstart", "TempReg"), "20");
    u.type(Named("tstop", "TempReg"), "30");
    u.type(Named("tstep", "TempReg"), "2");
    u.type(Named("tdur", "TempReg"), "60");
    u.click(Named("Commandok", "TempReg"));
    // The ramp is made when its frame closes: Exit asked before would find nothing unsaved.
    u.waitFor([] { return Locate(Named("tstart", "TempReg")) == nullptr; },
              "the ramp made and its frame closed", Wait::Step);
    u.waitForControl(Named("brun", "TempReg"));

    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("No").toStdString(), "Save sequence before exiting ?");
    u.waitFor(ProgramEnds, "the program to end", Wait::Step);
  });
}

// A window planted over the installation's OK button: the walk stops there, naming the window
// that lies over it, as a user could not click the button; once the plant goes, OK is clicked.
TEST_F(BenchWalk, PlantedWindowStopsAClick) {
  run({}, [&](User& u) {
    u.menu({"&Option", "&Install", "&Device..."});
    const Find ok = Named("OK", "InstallDevice");
    u.waitForControl(ok);
    QPointer<QWidget> plant;
    OnGui([&] {
      QWidget* button = Locate(Find::Named("OK", "InstallDevice"));
      if (!button) return;
      plant = new QWidget(nullptr, Qt::Window);
      plant->setWindowTitle(QStringLiteral("Planted"));
      plant->setAttribute(Qt::WA_DeleteOnClose);
      // Wide enough round the button that a window manager's title bar leaves it covered.
      const QPoint middle = button->mapToGlobal(button->rect().center());
      plant->setGeometry(QRect(middle - QPoint(120, 80), QSize(240, 160)));
      plant->show();
      plant->raise();
    });
    // Over the button's middle on the screen, wherever a window manager first put it.
    u.waitFor(
        [&] {
          QWidget* button = Locate(Find::Named("OK", "InstallDevice"));
          if (!plant || !button) return false;
          const QPoint middle = button->mapToGlobal(button->rect().center());
          if (QApplication::widgetAt(middle) == plant) return true;
          plant->move(plant->pos() + middle - plant->geometry().center());
          plant->raise();
          return false;
        },
        "the planted window over the button", Wait::Step);
    bool stopped = false;
    try {
      u.click(ok);
    } catch (const WalkStopped& e) {
      stopped = true;
      const std::string why = e.what();
      EXPECT_NE(why.find("out of the user's reach"), std::string::npos) << why;
      EXPECT_NE(why.find("Planted"), std::string::npos) << why;
    }
    EXPECT_TRUE(stopped) << "a click landed on a button under another window";
    OnGui([&] {
      if (plant) plant->close();
    });
    u.click(ok);
    u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
  });
}

// The installation's OK button squeezed so that a user could not read it, or could not hit it:
// the walk stops there, saying why; given back its width, OK is clicked.
TEST_F(BenchWalk, UnfitControlStopsAClick) {
  run({}, [&](User& u) {
    u.menu({"&Option", "&Install", "&Device..."});
    const Find ok = Named("OK", "InstallDevice");
    u.waitForControl(ok);
    // A width of 0 gives the button back the width its layout gives it.
    const auto squeeze = [](int width) {
      OnGui([width] {
        QWidget* button = Locate(Find::Named("OK", "InstallDevice"));
        if (!button) return;
        button->setMinimumWidth(width);
        button->setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
      });
    };
    const struct {
      const char* what;
      int width;
      const char* said;
    } cases[] = {
        {"its caption cut", 14, " px, has "},
        {"a sliver", 6, "a user can hit"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      squeeze(c.width);
      bool stopped = false;
      try {
        u.click(ok);
      } catch (const WalkStopped& e) {
        stopped = true;
        const std::string why = e.what();
        EXPECT_NE(why.find("unfit for a user's click"), std::string::npos) << why;
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
      }
      EXPECT_TRUE(stopped) << "a click landed on a button " << c.width << " px wide";
      EXPECT_TRUE(Gui<bool>([] { return Locate(Find::Named("InstallDevice")) != nullptr; }))
          << "the installation closed";
    }
    squeeze(0);
    u.click(ok);
    u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
  });
}

}  // namespace
}  // namespace walk
