// Work the user has not saved, kept until the user lets it go, walked as a user walks it: a
// temperature sequence typed by hand, a ramp whose save was cancelled, and File > Exit while a fit
// window holds an analysis window open.

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "app/ui/main_window.h"
#include "bench_walk.h"
#include "recipe_steps.h"
#include "test_paths.h"

namespace walk {
namespace {

bool ProgramEnds() {
  const app::startMDI* w = app::startMDI::instance();
  return !w || w->isUnloaded();
}

// The file dialog a save opens: Cancel.
void CancelFileDialog(User& u) {
  u.waitForControl(Named("fileNameEdit"));
  u.click(Captioned("Cancel"));
  u.waitFor([] { return !Locate(Find::Named("fileNameEdit")); }, "the file dialog to close");
}

// The Peltier window opened with the External device.
void OpenPeltierWindow(User& u) {
  Install(u, {"External device", "Peltier temperature controller"});
  u.menu({"&Device", "&Peltier temperature controller"});
  u.waitForControl(Named("tref", "TempReg"));
}

// 35 typed into phase 1's Temp, then Enter: phase 2 appears. The window's File > Close asks
// "Save sequence before exiting ?"; Yes, then Cancel in the file dialog, keeps the window and the
// phases. File > Exit asks again; No ends the program.
TEST_F(BenchWalk, PeltierTypedSequenceIsAskedAbout) {
  run({}, [&](User& u) {
    OpenPeltierWindow(u);
    u.type(Named("Temper_0", "TempReg"), "35", true);
    u.waitFor([&] { return u.text(Named("phnb_1", "TempReg")) == "2"; }, "phase 2 to appear");

    u.menu({"&File", "&Close"}, "TempReg");
    EXPECT_EQ(u.answer("Yes").toStdString(), "Save sequence before exiting ?");
    CancelFileDialog(u);
    u.settle();
    EXPECT_EQ(u.text(Named("Temper_0", "TempReg")).toStdString(), "35");
    EXPECT_EQ(u.text(Named("phnb_1", "TempReg")).toStdString(), "2");

    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("No").toStdString(), "Save sequence before exiting ?");
    u.waitFor(ProgramEnds, "the program to end", Wait::Step);
  });
}

// A ramp made by Sequence > Create, never saved. File > Exit asks "Save sequence before exiting
// ?"; Yes, then Cancel in the file dialog: the program stays, with the ramp. Exit again, Yes, a
// name: the ramp is written and the program ends.
TEST_F(BenchWalk, ExitKeepsARampWhoseSaveWasCancelled) {
  run({}, [&](User& u) {
    OpenPeltierWindow(u);
    u.menu({"&Sequence", "&Create"}, "TempReg");
    u.waitForControl(Named("tstart", "TempReg"));
    u.type(Named("tstart", "TempReg"), "20");
    u.type(Named("tstop", "TempReg"), "30");
    u.type(Named("tstep", "TempReg"), "2");
    u.type(Named("tdur", "TempReg"), "60");
    u.click(Named("Commandok", "TempReg"));
    u.waitFor([] { return Locate(Named("tstart", "TempReg")) == nullptr; },
              "the ramp made and its frame closed", Wait::Step);

    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("Yes").toStdString(), "Save sequence before exiting ?");
    CancelFileDialog(u);
    u.settle();
    EXPECT_FALSE(Gui<bool>(ProgramEnds)) << "a cancelled save ended the program";
    EXPECT_EQ(u.text(Named("Temper_5", "TempReg")).toStdString(), "30");

    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("Yes").toStdString(), "Save sequence before exiting ?");
    u.waitForControl(Named("fileNameEdit"));
    u.type(Named("fileNameEdit"), "ramp.tpr", true);
    u.waitFor(ProgramEnds, "the program to end", Wait::Step);
    const std::string written = fxtest::ReadBytes(file("ramp.tpr"));
    EXPECT_EQ(written.rfind("Temperature Regulator File\r\n60\t20\r\n", 0), 0u) << written;
  });
}

// A chart recorded, sent to an analysis window, whose Simplex fit window stays open. File > Exit
// says first that the fit window must be closed, asking nothing and closing nothing: the chart
// window keeps its record. Once the fit window is closed and the analysis window's trace saved,
// Exit asks about the chart's record; No keeps the program and its windows, Yes ends it.
TEST_F(BenchWalk, ExitWithAFitWindowOpen) {
  run({}, [&](User& u) {
    Install(u, {"External device"});
    u.menu({"&Device", "&Chart Recorder"});
    u.waitForControl(Named("brun", "Graph5"), Wait::Instrument);
    u.click(Named("brun", "Graph5"));
    u.pause(2000);
    u.click(Named("bstop", "Graph5"));
    u.waitForControl(Named("brun", "Graph5"));
    u.menuItem("&Analysis");
    u.waitForControl(Named("Graph1"));
    u.menu({"&Tools", "&Multi-Exponential", "&Simplex"});
    u.waitForControl(Named("bFit", "Simplex"));

    u.menu({"&File", "E&xit"});
    const QString said = u.answer("OK");
    EXPECT_TRUE(said.contains("close the fit window")) << said.toStdString();
    u.settle();
    EXPECT_EQ(u.boxesShown().size(), 1u) << "asked before it was known the exit cannot go on";
    EXPECT_FALSE(Gui<bool>(ProgramEnds));
    EXPECT_TRUE(u.visible(Named("brun", "Graph5"))) << "the chart window closed";

    u.click(Named("bClose", "Simplex"));
    u.waitFor([] { return !Locate(Find::Named("Simplex")); }, "the fit window to close");
    SaveActiveTrace(*this, u, "fit.fxw", "Sa&ve As...");
    u.menu({"&File", "E&xit"});
    EXPECT_TRUE(u.answer("No").contains("Do you still want to exit ?"));
    u.settle();
    EXPECT_FALSE(Gui<bool>(ProgramEnds));
    EXPECT_TRUE(u.visible(Named("brun", "Graph5"))) << "the chart window closed";
    EXPECT_TRUE(u.visible(Named("FilesName_1", "Graph1"))) << "the analysis window closed";
    u.menu({"&File", "E&xit"});
    EXPECT_TRUE(u.answer("Yes").contains("Do you still want to exit ?"));
    u.waitFor(ProgramEnds, "the program to end", Wait::Step);
  });
}

}  // namespace
}  // namespace walk
