// The program editor beside the other windows a user works with while writing and firing a
// program: it stays above the main window, but never over a window the user still needs.

#include <gtest/gtest.h>

#include <QTableWidget>

#include "bench_walk.h"
#include "recipe_steps.h"

namespace walk {
namespace {

// The Peltier window open first, then Mixing Sequence: the editor leaves the temperature control
// in reach while the program is typed, once Shots > Multiple locks the editor, and after End.
TEST_F(BenchWalk, ProgramEditorBesidePeltier) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow", "Peltier temperature controller"});
    u.menu({"&Device", "&Peltier temperature controller"});
    const Find reference = Named("tref", "TempReg");
    u.waitForControl(reference);
    u.click(Named("bsyringes"));
    u.waitFor([] { return Locate(Find::Named("Manual")) != nullptr; }, "the jog window");
    u.click(Named("bClose", "Manual"));
    u.click(Named("bsequence"));
    const Find grid = Named("Grid1", "Prgstd");
    u.waitForControl(grid);
    u.type(reference, "30", true);
    u.see(Named("brun", "TempReg"));

    u.typeCell(grid, RowOf(u, grid, "time (ms)"), 0, "200");
    u.typeCell(grid, RowOf(u, grid, "Syr. 1 (µl)"), 0, "50");
    u.typeCell(grid, RowOf(u, grid, "Syr. 2 (µl)"), 0, "50");
    u.doubleClickCell(grid, RowOf(u, grid, "Synchro 1"), 0);
    u.click(Named("bMultipleShots", "Prgstd"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) != nullptr; }, "the shot control");
    u.settle();
    u.type(reference, "35", true);
    u.see(Named("brun", "TempReg"));

    u.click(Named("Exitbutton"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) == nullptr; }, "shot mode to end");
    u.settle();
    u.type(reference, "25", true);
    u.see(Named("brun", "TempReg"));
    EXPECT_EQ(u.text(reference).toStdString(), "25");
  });
}

}  // namespace
}  // namespace walk
