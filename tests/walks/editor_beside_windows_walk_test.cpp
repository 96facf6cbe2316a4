// The program editor, kept above the main window, beside the windows a user opens while it is up:
// each of them opens where the user can reach its controls, and the editor stays in reach too.

#include <gtest/gtest.h>

#include "bench_walk.h"
#include "recipe_steps.h"

namespace walk {
namespace {

// Mixing Sequence first, then Device > Peltier temperature controller: the temperature control
// opens in reach beside the editor already up, and the editor's grid and buttons stay in reach;
// so do the window's sequence boxes, and the jog window opened from Syringes meanwhile; locked
// for shots and after End the set-point still takes a value.
TEST_F(BenchWalk, PeltierAfterProgramEditor) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow", "Peltier temperature controller"});
    u.click(Named("bsyringes"));
    u.waitFor([] { return Locate(Find::Named("Manual")) != nullptr; }, "the jog window");
    u.click(Named("bClose", "Manual"));
    u.click(Named("bsequence"));
    const Find grid = Named("Grid1", "Prgstd");
    u.waitForControl(grid);

    u.menu({"&Device", "&Peltier temperature controller"});
    const Find reference = Named("tref", "TempReg");
    u.waitForControl(reference);
    u.settle();
    u.type(reference, "30", true);
    u.see(Named("brun", "TempReg"));
    // Neither lies over the other: the editor's grid and buttons stay in reach as well.
    u.see(grid);
    u.see(Named("bMultipleShots", "Prgstd"));

    u.menu({"&Sequence", "&Create"}, "TempReg");
    u.waitForControl(Named("tstart", "TempReg"));
    u.settle();
    for (const char* box : {"tstart", "tstop", "tstep", "tdur"}) u.see(Named(box, "TempReg"));
    u.see(Named("Commandok", "TempReg"));

    u.click(Named("bsyringes"));
    u.waitFor([] { return Locate(Find::Named("Manual")) != nullptr; }, "the jog window");
    u.settle();
    u.see(Named("bClose", "Manual"));
    u.click(Named("bClose", "Manual"));

    u.typeCell(grid, RowOf(u, grid, "time (ms)"), 0, "200");
    u.typeCell(grid, RowOf(u, grid, "Syr. 1 (µl)"), 0, "50");
    u.typeCell(grid, RowOf(u, grid, "Syr. 2 (µl)"), 0, "50");
    u.doubleClickCell(grid, RowOf(u, grid, "Synchro 1"), 0);
    u.click(Named("bMultipleShots", "Prgstd"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) != nullptr; }, "the shot control");
    u.settle();
    u.see(Named("bUCNRun"));
    u.type(reference, "35", true);
    u.see(Named("brun", "TempReg"));

    u.click(Named("Exitbutton"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) == nullptr; }, "shot mode to end");
    u.settle();
    u.type(reference, "25", true);
    u.see(Named("brun", "TempReg"));
  });
}

// The Peltier window open first, the editor beside it, then the window's Sequence > Create: the
// window grows to show the sequence boxes, and they come in reach with the editor's grid.
TEST_F(BenchWalk, PeltierSequenceBesideProgramEditor) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow", "Peltier temperature controller"});
    u.menu({"&Device", "&Peltier temperature controller"});
    u.waitForControl(Named("tref", "TempReg"));
    u.click(Named("bsequence"));
    const Find grid = Named("Grid1", "Prgstd");
    u.waitForControl(grid);
    u.settle();

    u.menu({"&Sequence", "&Create"}, "TempReg");
    u.waitForControl(Named("tstart", "TempReg"));
    u.settle();
    for (const char* box : {"tstart", "tstop", "tstep", "tdur"}) u.see(Named(box, "TempReg"));
    u.see(Named("Commandok", "TempReg"));
    u.see(Named("tref", "TempReg"));
    u.see(grid);
    u.see(Named("bMultipleShots", "Prgstd"));
  });
}

// The Peltier window opened while Shots > Multiple locks the editor: its set-point, Run and
// sequence boxes stay in reach with the shot control, and after End, as the editor takes back the
// place and size it had before shot mode.
TEST_F(BenchWalk, PeltierOpenedWhileProgramEditorLocked) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow", "Peltier temperature controller"});
    LoadShotProgram(u);
    u.settle();
    u.menu({"&Device", "&Peltier temperature controller"});
    const Find reference = Named("tref", "TempReg");
    u.waitForControl(reference);
    u.settle();
    u.type(reference, "35", true);
    u.see(Named("brun", "TempReg"));
    u.see(Named("bUCNRun"));
    u.menu({"&Sequence", "&Create"}, "TempReg");
    u.waitForControl(Named("tstart", "TempReg"));
    u.settle();
    for (const char* box : {"tstart", "tstop", "tstep", "tdur"}) u.see(Named(box, "TempReg"));
    u.see(Named("bUCNRun"));

    u.click(Named("Exitbutton"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) == nullptr; }, "shot mode to end");
    u.settle();
    u.type(reference, "25", true);
    u.see(Named("tstart", "TempReg"));
    u.see(Named("brun", "TempReg"));
  });
}

// Mixing Sequence sends the editor behind, the Peltier window opens meanwhile, and Mixing
// Sequence brings the editor back above the others: the window's set-point and Run stay in reach
// beside it.
TEST_F(BenchWalk, PeltierWhileProgramEditorBehind) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow", "Peltier temperature controller"});
    u.click(Named("bsequence"));
    const Find grid = Named("Grid1", "Prgstd");
    u.waitForControl(grid);
    u.settle();
    u.click(Named("bsequence"));
    u.settle();

    u.menu({"&Device", "&Peltier temperature controller"});
    const Find reference = Named("tref", "TempReg");
    u.waitForControl(reference);
    u.settle();

    u.click(Named("bsequence"));
    u.waitForControl(grid);
    u.settle();
    u.see(grid);
    u.see(Named("bMultipleShots", "Prgstd"));
    u.type(reference, "30", true);
    u.see(Named("brun", "TempReg"));
  });
}

}  // namespace
}  // namespace walk
