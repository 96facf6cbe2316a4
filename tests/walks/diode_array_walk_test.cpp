// The README's untriggered diode-array series, walked as a user walks it: in ADC counts Run asks
// nothing and the spectra show; in transmittance, without a dark spectrum, Run asks first, and
// without a reference it asks nothing and says why it cannot run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_walk.h"
#include "diodearray/spectra_run.h"
#include "diodearray/ui/diode_array_window.h"
#include "recipe_steps.h"

namespace walk {
namespace {

// What the diode-array window shows: the spectra it holds and the trace of its 2-D view.
struct Shown {
  int spectra = 0;
  std::vector<double> x, y;
};
// On the program's thread.
Shown ReadShown() {
  auto* w = dynamic_cast<diodearray::GraphDAD*>(Locate(Find::Named("GraphDAD")));
  if (!w) return Shown{};
  const data::DataSet& d = w->state().Plots.Slot[1];
  Shown s;
  s.spectra = w->Data().SpectraCount;
  for (int i = 1; i <= d.PointCount && i < static_cast<int>(d.Y.size()); ++i) {
    s.x.push_back(d.X[i]);
    s.y.push_back(d.Y[i]);
  }
  return s;
}
Shown ShownSpectra() {
  return Gui<Shown>(ReadShown);
}

bool BoxVisible() {
  return !ShownBoxes().empty();
}

bool Running() {
  QWidget* run = Locate(Find::Named("brun", "GraphDAD"));
  return run && !run->isEnabled();
}

// The set-up: the unit chosen and a number of measurements typed, then OK.
void SetUpSeries(User& u, const char* unit, const char* measurements) {
  u.click(Named("scanbutton"));
  u.waitForControl(Named("SetupDAD"));
  u.choose(Named("combomode", "SetupDAD"), unit);
  u.type(Named("Textmeas_1", "SetupDAD"), measurements);
  u.click(Named("bOK", "SetupDAD"));
  u.waitFor([] { return !Locate(Find::Named("SetupDAD")); }, "the set-up to close");
}

// The end of the series that Run started.
void RunSeries(User& u) {
  u.waitFor(Running, "the series to start", Wait::Step);
  u.waitFor([] { return !Running(); }, "the series to end", Wait::Instrument);
}

// The ORVEX diode array installed alone and its window opened, in the 2-D view where the dark
// and reference spectra are recorded.
void OpenDiodeArrayIn2D(User& u) {
  Install(u, {"ORVEX diode array"}, false);
  // The spectrometer's configuration opens after the installation: its defaults are the bench's.
  u.click(Named("OK", "ConfigDAD"));
  u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
  u.menu({"&Device", "&Diode Array Spectrometer"});
  u.waitForControl(Named("brun", "GraphDAD"), Wait::Instrument);
  u.click(Named("CommandD", "GraphDAD"));
  u.waitForControl(Named("CommandRdark", "GraphDAD"), Wait::Moment);
}

// The ORVEX diode array without a trigger, in the 2-D view where a dark spectrum can be
// recorded: in ADC counts (the set-up's default unit) Run asks no question and the series of 10
// spectra shows; in transmittance Run asks whether to go on without a dark spectrum: No starts
// nothing, Yes runs, and the spectra show against the reference just recorded (about 100 %).
TEST_F(BenchWalk, DiodeArray) {
  run({}, [&](User& u) {
    OpenDiodeArrayIn2D(u);

    // A fresh folder's set-up: ADC Counts, and its OK takes what it opens with.
    u.click(Named("scanbutton"));
    u.waitForControl(Named("SetupDAD"));
    EXPECT_EQ(u.text(Named("combomode", "SetupDAD")), "ADC Counts") << "the default unit";
    u.click(Named("bOK", "SetupDAD"));
    u.waitFor([] { return BoxVisible() || !Locate(Find::Named("SetupDAD")); },
              "the set-up to close");
    ASSERT_TRUE(u.boxesShown().empty())
        << "the set-up refused its own defaults: " << u.boxesShown().front().toStdString();

    // ADC counts: no question, the spectra show.
    SetUpSeries(u, "ADC Counts", "10");
    u.click(Named("brun", "GraphDAD"));
    u.waitFor([] { return Running() || BoxVisible(); }, "the series to start", Wait::Step);
    ASSERT_TRUE(u.boxesShown().empty())
        << "asked in ADC counts: \"" << u.boxesShown().front().toStdString() << "\"";
    RunSeries(u);
    Shown counts = ShownSpectra();
    EXPECT_EQ(counts.spectra, 10);
    ASSERT_FALSE(counts.y.empty()) << "no spectrum drawn";
    // The bench's lamp through the sample, over the detector's first 256 pixels: about 1000
    // counts at 200 nm rising to about 2500 at 349 nm.
    EXPECT_NEAR(counts.x.front(), 200, 1);
    EXPECT_NEAR(counts.x.back(), 349, 1);
    EXPECT_NEAR(counts.y.front(), 1017, 60);
    EXPECT_NEAR(counts.y.back(), 2530, 60);

    // Transmittance: a reference recorded, no dark. Run asks first; No starts nothing.
    u.click(Named("Commandrref", "GraphDAD"));
    u.waitForControl(Named("Commandshref", "GraphDAD"), Wait::Step);
    SetUpSeries(u, "Transmittance", "10");
    u.click(Named("brun", "GraphDAD"));
    EXPECT_EQ(u.answer("No").toStdString(), diodearray::kNoDarkQuestion);
    u.settle();
    EXPECT_FALSE(Gui<bool>(Running)) << "No started the series";
    EXPECT_EQ(ShownSpectra().spectra, 10) << "No dropped the series in counts";
    // Yes runs the series (the one in counts, never saved, given up), shown against the
    // reference: about 100 %.
    u.click(Named("brun", "GraphDAD"));
    EXPECT_EQ(u.answer("Yes").toStdString(), diodearray::kNoDarkQuestion);
    EXPECT_TRUE(u.answer("Yes").startsWith("WARNING : Spectrum not saved."));
    RunSeries(u);
    const Shown transmittance = ShownSpectra();
    EXPECT_EQ(transmittance.spectra, 10);
    ASSERT_EQ(transmittance.y.size(), counts.y.size());
    double sum = 0, worst = 0;
    for (double t : transmittance.y) {
      sum += t;
      worst = std::max(worst, std::abs(t - 100));
    }
    EXPECT_NEAR(sum / transmittance.y.size(), 100, 2) << "the mean transmittance";
    EXPECT_LT(worst, 10) << "a point far from 100 %";
  });
}

// Transmittance with neither a dark nor a reference spectrum: Run says at once that it cannot
// run without the reference, and asks nothing about the dark, whose Yes would lead to that same
// refusal. Once a reference is recorded, the question about the dark is asked.
TEST_F(BenchWalk, DiodeArrayRunWithoutReferenceAsksNothing) {
  run({}, [&](User& u) {
    OpenDiodeArrayIn2D(u);
    SetUpSeries(u, "Transmittance", "10");
    u.click(Named("brun", "GraphDAD"));
    EXPECT_EQ(u.answer("OK").toStdString(), diodearray::kNoReferenceMessage);
    u.settle();
    EXPECT_EQ(u.boxesShown().size(), 1u) << "asked before the refusal, or told twice";
    EXPECT_FALSE(Gui<bool>(Running)) << "the run started without a reference";

    u.click(Named("Commandrref", "GraphDAD"));
    u.waitForControl(Named("Commandshref", "GraphDAD"), Wait::Step);
    u.click(Named("brun", "GraphDAD"));
    EXPECT_EQ(u.answer("No").toStdString(), diodearray::kNoDarkQuestion);
    u.settle();
    EXPECT_FALSE(Gui<bool>(Running)) << "No started the series";
  });
}

}  // namespace
}  // namespace walk
