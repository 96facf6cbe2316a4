// Parts of the README's recipes that the whole walks pass by: the shot loaded for one shot, the
// chart recorder on the emission side, the Peltier's channel in an acquisition set-up, the diode
// array without one of its boot files, the J-810 in CD, the Cancel of the ZEL-450's motor speed
// measurement. Each checks what the README says shows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressDialog>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "bench_walk.h"
#include "data/trace_file.h"
#include "platform/ui/msgbox_widget.h"
#include "recipe_steps.h"

namespace walk {
namespace {

// The shot control's status, or "(hidden)" while it is not on the screen.
QString ShotStatus() {
  auto* l = qobject_cast<QLabel*>(Locate(Find::Named("status")));
  return l ? Plain(l->text()) : QStringLiteral("(hidden)");
}

bool Ticked(const char* name, const char* window) {
  auto* b = qobject_cast<QAbstractButton*>(Locate(Find::Named(name, window)));
  return b && b->isChecked();
}

bool RunOffered() {
  QWidget* run = Locate(Find::Named("bUCNRun"));
  return run && run->isEnabled();
}

// Shots > Single loads the program for one shot: Run fires it ("Running"), after which the shot
// control stays blank (no status, Run greyed) until End; the kinetics window records the shot, the
// rise to about 3.1 V.
TEST_F(BenchWalk, ShotSingle) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow"});
    SetUpKinetics(u, {"cTrigger"});
    u.tick(Named("cSingleShot", "Graph3"));
    u.click(Named("brun", "Graph3"));
    u.waitFor(
        [] {
          auto* l = qobject_cast<QLabel*>(Locate(Find::Named("AcqState", "Graph3")));
          return l && l->text() == "Waiting for Trigger";
        },
        "the kinetics window to wait for its trigger");

    LoadShotProgram(u, "bSingleShot");
    u.waitForControl(Named("bUCNRun"));
    u.click(Named("bUCNRun"));
    u.waitFor([] { return ShotStatus() == "Running"; }, "the shot control to read Running",
              Wait::Step);
    u.waitFor([] { return ShotStatus() == ""; }, "the shot control to go blank", Wait::Step);
    u.waitForControl(Named("Exitbutton"));
    EXPECT_FALSE(Gui<bool>(RunOffered)) << "Run offered after the single shot";

    const data::TraceData t = SaveActiveTrace(*this, u, "single.fxw");
    ASSERT_GT(t.Count, 20);
    EXPECT_NEAR(t.Y[1], 0.1, 0.1);
    EXPECT_NEAR(t.Y[t.Count], 3.1, 0.1);
    EXPECT_EQ(Gui<QString>(ShotStatus).toStdString(), "") << "the shot control before End";
    EXPECT_FALSE(Gui<bool>(RunOffered)) << "Run offered before End";

    u.click(Named("Exitbutton"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) == nullptr; }, "shot mode to end");
  });
}

// The message box shown now, or empty.
QString BoxShown() {
  const std::vector<platform::MessageDialog*> shown = ShownBoxes();
  return shown.empty() ? QString() : shown.front()->text();
}

// One chart record of three seconds, saved by Save As and read back: its last level. Run asks
// nothing: the record before, if any, was saved.
double RecordChart(BenchWalk& w, User& u, const std::string& name) {
  u.click(Named("brun", "Graph5"));
  u.waitFor(
      [] {
        QWidget* stop = Locate(Find::Named("bstop", "Graph5"));
        return (stop && stop->isEnabled()) || !BoxShown().isEmpty();
      },
      "the chart to record");
  if (const QString asked = Gui<QString>(BoxShown); !asked.isEmpty()) {
    ADD_FAILURE() << "Run asked about a saved record: " << asked.toStdString();
    u.answer("&Yes");
  }
  u.pause(3000);
  u.click(Named("bstop", "Graph5"));
  u.waitForControl(Named("brun", "Graph5"));
  const data::TraceData t = SaveActiveTrace(w, u, name, "Save As...");
  if (t.Count < 3) {
    ADD_FAILURE() << name << " holds " << t.Count << " points";
    return 0;
  }
  return t.Y[t.Count];
}

// The chart recorder with the ZEL-450's emission monochromator in use: the level follows both
// wavelength boxes of the main window, about 3.1 V at 350 and 450 nm; the boxes are locked while
// it records, so Stop, type 400 in Em, Run again: about 0.85 V.
TEST_F(BenchWalk, ChartEmission) {
  run({}, [&](User& u) {
    InstallZel450(u);
    u.menu({"&Option", "&Install", "&Spectrometer advanced settings"});
    u.waitForControl(Named("OK", "ConfigZEL450"));
    u.tick(Named("Checkmono", "ConfigZEL450"));
    u.click(Named("OK", "ConfigZEL450"));
    u.waitFor([] { return !Locate(Find::Named("ConfigZEL450")); }, "the advanced settings to close",
              Wait::Instrument);
    u.type(Named("TextWave_0", "Framespectro"), "350", true);
    u.type(Named("TextWave_1", "Framespectro"), "450", true);
    u.menu({"&Device", "&Chart Recorder"});
    u.waitForControl(Named("brun", "Graph5"), Wait::Instrument);
    EXPECT_NEAR(RecordChart(*this, u, "chart-450.fxw"), 3.1, 0.15) << "at 350 and 450 nm";

    u.type(Named("TextWave_1", "Framespectro"), "400", true);
    // The hourglass goes when the monochromator is there.
    u.waitFor([] { return QApplication::overrideCursor() == nullptr; }, "the move to 400 nm");
    EXPECT_NEAR(RecordChart(*this, u, "chart-400.fxw"), 0.85, 0.1) << "at 350 and 400 nm";
  });
}

// With the Peltier controller beside the External device, the kinetics set-up reads its
// temperature as channel 4: the box reads "4 (°C)"; confirmed ticked, it is ticked when the set-up
// opens again, and again in the next kinetics window, which reads the set-up its window wrote
// when it closed.
TEST_F(BenchWalk, PeltierChannelInSetUp) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Peltier temperature controller"});
    const Find channel = Named("CN_4", "SetUp3");
    const auto openSetUp = [&] {
      u.click(Named("scanbutton"));
      u.waitForControl(channel);
      EXPECT_EQ(u.text(channel).toStdString(), "4 (°C)");
    };
    const auto confirm = [&] {
      u.click(Captioned("OK", "SetUp3"));
      u.waitFor([] { return !Locate(Find::Named("SetUp3")); }, "the set-up to close");
    };
    u.menu({"&Device", "&Transient Recorder (kinetics)"});
    u.waitForControl(Named("brun", "Graph3"));
    openSetUp();
    u.tick(channel);
    confirm();

    openSetUp();
    EXPECT_TRUE(Gui<bool>([] { return Ticked("CN_4", "SetUp3"); })) << "on opening again";
    confirm();

    u.menu({"&Windows", "Cl&ose"});
    u.waitFor([] { return !Locate(Find::Named("Graph3")); }, "the kinetics window to close");
    u.menu({"&Device", "&Transient Recorder (kinetics)"});
    u.waitForControl(Named("brun", "Graph3"));
    openSetUp();
    EXPECT_TRUE(Gui<bool>([] { return Ticked("CN_4", "SetUp3"); })) << "in the next window";
    confirm();
  });
}

// One of the diode array's boot files gone from the folder the program started in: Device > Diode
// Array Spectrometer names it in the "Error initializing diode array" message, and the window
// opens all the same.
TEST_F(BenchWalk, DiodeArrayMissingBootFile) {
  run({}, [&](User& u) {
    Install(u, {"ORVEX diode array"}, false);
    u.click(Named("OK", "ConfigDAD"));
    u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
    ASSERT_TRUE(std::filesystem::remove(file("luv4-500.btl")));
    u.menu({"&Device", "&Diode Array Spectrometer"});
    EXPECT_EQ(u.answer("OK", Wait::Instrument).toStdString(),
              "Error initializing diode array\nBoot file not found: " + file("luv4-500.btl"));
    u.waitFor([] { return Locate(Find::Named("GraphDAD")) != nullptr; }, "the window",
              Wait::Instrument);
    EXPECT_EQ(u.boxesShown().size(), 1U);
  });
}

// The measured points of a J-810 record (its later points, never measured, hold none).
int MeasuredPoints(const data::TraceData& t) {
  int measured = 0;
  for (int i = 1; i <= t.Count; ++i)
    if (std::abs(t.Y[i]) > 1e-100) ++measured;
  return measured;
}

// J-810 kinetics in CD on set 1: the set-up's "1" box takes the tick ("2", the fluorescence
// input, clear); back to fluorescence and to CD again the ticks follow; OK, and Run draws the
// instrument's points within a second; opened again, the set-up shows CD with "1" ticked.
TEST_F(BenchWalk, J810Cd) {
  run({"--sim-bench-j810"}, [&](User& u) {
    Install(u, {"J-810 ( serial acquisition )"});
    u.menu({"&Device", "&Transient Recorder (kinetics)"});
    u.waitForControl(Named("brun", "Graph3"));
    u.click(Named("scanbutton"));
    u.waitForControl(Named("SetUp3"));
    const auto ticks = [] {
      return std::make_pair(Ticked("CN_1", "SetUp3"), Ticked("CN_2", "SetUp3"));
    };
    using Ticks = std::pair<bool, bool>;
    EXPECT_EQ(Gui<Ticks>(ticks), Ticks(false, true)) << "a fresh set-up in fluorescence";
    u.choose(Named("ComboMode_1", "SetUp3"), "CD");
    EXPECT_EQ(Gui<Ticks>(ticks), Ticks(true, false)) << "in CD";
    u.choose(Named("ComboMode_1", "SetUp3"), "Fluorescence/Volts");
    EXPECT_EQ(Gui<Ticks>(ticks), Ticks(false, true)) << "back in fluorescence";
    u.choose(Named("ComboMode_1", "SetUp3"), "CD");
    EXPECT_EQ(Gui<Ticks>(ticks), Ticks(true, false)) << "in CD again";
    u.click(Captioned("OK", "SetUp3"));
    u.waitFor([] { return !Locate(Find::Named("SetUp3")); }, "the set-up to close");

    u.click(Named("brun", "Graph3"));
    u.waitForControl(Named("bstopnow", "Graph3"));
    u.pause(1500);
    u.click(Named("bstopnow", "Graph3"));
    u.waitForControl(Named("brun", "Graph3"), Wait::Moment);
    EXPECT_GT(MeasuredPoints(SaveActiveTrace(*this, u, "j810-cd.fxw")), 0);

    u.click(Named("scanbutton"));
    u.waitForControl(Named("SetUp3"));
    EXPECT_EQ(u.text(Named("ComboMode_1", "SetUp3")).toStdString(), "CD");
    EXPECT_EQ(Gui<Ticks>(ticks), Ticks(true, false)) << "opened again";
    u.click(Captioned("OK", "SetUp3"));
    u.waitFor([] { return !Locate(Find::Named("SetUp3")); }, "the set-up to close");
  });
}

// A value of the [Spectrometer] section of the system settings file, as written.
std::string SpectrometerSetting(const BenchWalk& w, const std::string& key) {
  std::ifstream in(w.file("FXSYS/fxsys.ini"));
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') inSection = line == "[Spectrometer]";
    if (inSection && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "(none)";
}

// The ZEL-450 installed in a fresh folder: the advanced configuration that opens measures the
// motor speed, its progress window reading "Initialization in progress"; Cancel stops it and
// keeps the factor in use (a fresh folder's 10), which the configuration's OK writes.
TEST_F(BenchWalk, Zel450SpeedCancel) {
  run({}, [&](User& u) {
    Install(u, {"ZEL-450"}, false);
    const Find cancel = Captioned("Cancel", "MotorSpeedProgress");
    u.waitForControl(cancel, Wait::Instrument);
    EXPECT_EQ(Gui<QString>([] {
                auto* box = qobject_cast<QProgressDialog*>(
                    Locate(Find::Named("MotorSpeedProgress")));
                return box ? box->labelText() : QString();
              }).toStdString(),
              "Initialization in progress");
    u.click(cancel);
    u.waitFor([] { return !Locate(Find::Named("MotorSpeedProgress")); }, "the measurement to stop",
              Wait::Step);
    u.click(Named("OK", "ConfigZEL450"));
    u.waitFor([] { return !Locate(Find::Named("ConfigZEL450")); }, "the configuration to close");
    u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
    EXPECT_EQ(SpectrometerSetting(*this, "Speedmotor"), "10");
  });
}

}  // namespace
}  // namespace walk
