// The README's titration on the bench, walked as a user walks it: the lines editor's automatic
// sequence, Ready, the kinetics window in titration mode recording one point per line, Stop Now
// pausing the titrator run, the next Run asking about line 1, the titrator run's Stop, and File >
// Exit asking about the lines never saved.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <vector>

#include "acq/kinetics_run.h"
#include "acq/ui/kinetics_window.h"
#include "app/ui/main_window.h"
#include "bench_walk.h"
#include "daq/kinetics_setup.h"
#include "platform/ui/msgbox_widget.h"
#include "recipe_steps.h"
#include "titrator/titrator_run.h"

namespace walk {
namespace {

constexpr const char* kSaveLinesQuestion = "Save Titrator sequence lines before exiting ?";
constexpr const char* kBenchMixer = "HVX-3 /S";

// The message box that shows now or within a while: its text and its title.
struct Box {
  QString text;
  QString title;
};
Box BoxShown(User& u, const std::string& what) {
  Box box;
  u.waitFor(
      [&] {
        const std::vector<platform::MessageDialog*> shown = ShownBoxes();
        if (shown.empty()) return false;
        box = {shown.front()->text(), shown.front()->windowTitle()};
        return true;
      },
      what);
  return box;
}

// The columns of the lines editor's grid, one volume column: start time, volume, repeat.
constexpr int kTime = 0, kVolume = 1, kRepeat = 2;

// The text of a cell of the lines editor's grid (line 1 is row 0).
QString Cell(User& u, int line, int column) {
  return Gui<QString>([&] {
    auto* t = qobject_cast<QTableWidget*>(Locate(Find::Named("Grid1", "Titrator")));
    QTableWidgetItem* item = t ? t->item(line - 1, column) : nullptr;
    return item ? item->text().trimmed() : QString("(none)");
  });
}

// The points of the kinetics window's first channel (1-based, as drawn).
std::vector<double> Points(bool x) {
  return Gui<std::vector<double>>([x] {
    auto* w = dynamic_cast<acq::Graph3*>(Locate(Find::Named("Graph3")));
    if (!w) return std::vector<double>{};
    const data::DataSet& d = w->state().Plots.Slot[1];
    return x ? d.X : d.Y;
  });
}

bool ProgramEnded() {
  const app::startMDI* w = app::startMDI::instance();
  return !w || w->isUnloaded();
}

// `--sim-titrator`: the External device and the stopped flow installed; the lines editor's
// automatic sequence (the sample from 8 to 2 by 0.2, 1 ml) fills 30 lines; Ready opens the run
// window; the kinetics window in titration mode draws one point per line, against the
// concentration; Stop Now pauses the titrator run with the reason; its Stop ends it; Exit asks
// about the 30 lines, which were never saved.
TEST_F(BenchWalk, Titration) {
  run({"--sim-titrator"}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow"});
    EXPECT_EQ(Plain(u.text(Named("bsequence"))), "Titrator");

    // The lines' timing shortened as the user may: the wait after the push 1 s, the
    // measurement 2 s, so that a line takes 8 s instead of 35.
    u.click(Named("bsequence"));
    u.waitForControl(Named("Grid1", "Titrator"));
    u.click(Named("Command3", "Titrator"));
    u.waitForControl(Named("conftitrator"));
    u.type(Named("tsec1", "conftitrator"), "1");
    u.type(Named("tsec5", "conftitrator"), "2");
    u.click(Named("Command1", "conftitrator"));
    u.waitFor([] { return !Locate(Find::Named("conftitrator")); }, "the step editor to close");
    // The editor closed and opened again: what it holds from now on is the sequence alone.
    u.click(Named("bClose", "Titrator"));
    EXPECT_EQ(u.answer("No").toStdString(), kSaveLinesQuestion);
    u.waitFor([] { return !Locate(Find::Named("Titrator")); }, "the lines editor to close");

    u.click(Named("bsequence"));
    u.waitForControl(Named("Grid1", "Titrator"));
    u.click(Named("Command5", "Titrator"));
    u.waitForControl(Named("createseq", "Titrator"));
    u.tick(Named("Optionsamp", "Titrator"));
    EXPECT_EQ(u.text(Named("sampleiniconc", "Titrator")), "8");
    EXPECT_EQ(u.text(Named("Samplefconc", "Titrator")), "2");
    EXPECT_EQ(u.text(Named("stepconc", "Titrator")), "0.2");
    u.type(Named("voltotitr", "Titrator"), "1");
    u.click(Named("createseq", "Titrator"));
    u.settle();
    EXPECT_EQ(u.boxesShown().size(), 1u) << "a message after Create Sequence";
    // 30 lines of 1 ml x 0.2 / (8 - 0.2 j) x 1000 µl, shot once each, 8 s apart.
    EXPECT_EQ(Cell(u, 1, kVolume), "26");
    EXPECT_EQ(Cell(u, 30, kVolume), "100");
    EXPECT_EQ(Cell(u, 30, kRepeat), "1");
    EXPECT_EQ(Cell(u, 31, kVolume), "") << "a line beyond the 30th";
    EXPECT_EQ(Cell(u, 1, kTime), "0:00");
    EXPECT_EQ(Cell(u, 2, kTime), "0:08");
    EXPECT_EQ(Cell(u, 3, kTime), "0:16");
    u.click(Named("Command4", "Titrator"));

    // Ready connects, checks the lines and opens the run window.
    u.click(Named("bShot", "Titrator"));
    u.waitForControl(Named("gRun", "RunTitrator"), Wait::Step);
    EXPECT_EQ(u.boxesShown().size(), 1u) << "a message after Ready";

    // The kinetics window in titration mode: Run starts the titrator run.
    SetUpKinetics(u, {"Checktitmode"});
    u.click(Named("brun", "Graph3"));

    // Sample mode fills the concentration axis from its end: 8 mM first, then one point per
    // line; the third line's is the fourth point from the end, at 7.4 mM.
    const auto drawn = [](int point) {
      const std::vector<double> y = Points(false);
      return static_cast<int>(y.size()) > point && y[point] != daq::kNoDataValue;
    };
    u.waitFor([&] { return drawn(28); }, "the third line's point", Wait::Instrument);
    const std::vector<double> x = Points(true);
    const std::vector<double> y = Points(false);
    ASSERT_EQ(x.size(), 32u) << "a point for 8 mM and one for each of 30 lines";
    for (int p = 31; p >= 28; --p) {
      EXPECT_NEAR(x[p], 8 - 0.2 * (31 - p), 1e-3) << "point " << p;
      EXPECT_NEAR(y[p], 3.0, 0.2) << "point " << p << ": the level the shot's signal rises to";
    }

    // Stop Now: nothing records the lines any more, so the titrator run pauses and says why.
    u.click(Named("bstopnow", "Graph3"));
    const Box cut = BoxShown(u, "the titrator run to say why it paused");
    EXPECT_EQ(cut.text.toStdString(),
              std::string(acq::kTitrationCutText) + "\r\n" + titrator::kCutPausedText);
    EXPECT_EQ(cut.title, "Titrator Run");
    u.answer("OK");
    EXPECT_TRUE(Gui<bool>([] {
      auto* pause = qobject_cast<QPushButton*>(Locate(Find::Named("gPause", "RunTitrator")));
      return pause && pause->isChecked();
    })) << "the titrator run paused";
    const auto drawnPoints = [&] {
      int n = 0;
      for (int p = 1; p <= 31; ++p) n += drawn(p) ? 1 : 0;
      return n;
    };
    const int stoppedAt = drawnPoints();

    // The next Run in the kinetics window, once the points recorded may go, asks whether to run
    // from line 1 on a sample that has already taken lines. No starts nothing: the titrator run
    // stays paused.
    u.click(Named("brun", "Graph3"));
    Box asked = BoxShown(u, "the next Run to ask");
    if (asked.text.startsWith("WARNING : Channel1 not saved.")) {
      u.answer("Yes");
      asked = BoxShown(u, "the next Run to ask about line 1");
    }
    EXPECT_TRUE(asked.text.contains("line 1")) << asked.text.toStdString();
    u.answer("No");
    u.settle();
    EXPECT_TRUE(Gui<bool>([] {
      QWidget* run = Locate(Find::Named("brun", "Graph3"));
      QWidget* stop = Locate(Find::Named("bstopnow", "Graph3"));
      return run && run->isEnabled() && !(stop && stop->isEnabled());
    })) << "No to line 1 started a run";
    EXPECT_TRUE(Gui<bool>([] {
      auto* pause = qobject_cast<QPushButton*>(Locate(Find::Named("gPause", "RunTitrator")));
      return pause && pause->isChecked();
    })) << "the titrator run left its pause";

    // Its Stop ends the titration and closes the run window.
    u.click(Named("gStop", "RunTitrator"));
    u.waitFor([] { return !Locate(Find::Named("RunTitrator")); }, "the run window to close");
    EXPECT_EQ(drawnPoints(), stoppedAt) << "a point drawn after Stop Now";

    // The kinetics window's File > Exit is greyed once a run has ended: the window is closed
    // first, and Yes to closing it without its record.
    u.menu({"&Windows", "Cl&ose"});
    const auto boxShown = [] { return !ShownBoxes().empty(); };
    for (int i = 0; i < 3; ++i) {
      u.waitFor([&] { return boxShown() || !Locate(Find::Named("Graph3")); },
                "the kinetics window to close or ask");
      if (!Gui<bool>(boxShown)) break;
      EXPECT_TRUE(BoxShown(u, "the kinetics window's question")
                      .text.startsWith("WARNING : Channel1 not saved."));
      u.answer("Yes");  // still close
    }
    u.waitFor([] { return !Locate(Find::Named("Graph3")); }, "the kinetics window to close");

    // Exit asks about the 30 lines made by Create Sequence, titled with the mixer's name (the
    // bench's three-syringe stopped flow). Cancel keeps the program.
    u.menu({"&File", "E&xit"});
    const Box question = BoxShown(u, "Exit to ask about the lines never saved");
    EXPECT_EQ(question.text.toStdString(), kSaveLinesQuestion);
    EXPECT_EQ(question.title.toStdString(), kBenchMixer);
    u.answer("Cancel");
    u.settle();
    EXPECT_FALSE(Gui<bool>(ProgramEnded)) << "Cancel ended the program";
    EXPECT_TRUE(u.visible(Named("Grid1", "Titrator")));

    // Exit again, No: the program ends.
    u.menu({"&File", "E&xit"});
    EXPECT_EQ(u.answer("No").toStdString(), kSaveLinesQuestion);
    u.waitFor(ProgramEnded, "the program to end", Wait::Step);
  });
}

}  // namespace
}  // namespace walk
