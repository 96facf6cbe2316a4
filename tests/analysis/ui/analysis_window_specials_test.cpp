// The simulation trace in an analysis window and its replacement rule, the two-trace commands
// (anisotropy, thermal analysis), the translation at the measuring cursor and the export hand-over.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "analysis/analysis_state.h"
#include "analysis/ui/fit_dialogs.h"
#include "analysis/ui/analysis_window.h"
#include "core/app_state.h"
#include "data/data_state.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "missing_seams.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"

namespace analysis {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

// These tests drive an analysis window through its menu actions and public methods, then check the
// traces, units, headers and message boxes that result. SetUp gives the simulation known
// parameters and registers the window kind. windowWith fills the shared plot exchange and opens a
// window on it, while opening with nothing in the exchange gives a simulation. Modal dialogs block
// the triggering call, so AnswerTranslate must queue its answer before the action is triggered.
class Graph1SpecialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both service tables are emptied before registration, so handlers left by an earlier test
    // cannot answer in this one and nothing registered next is wiped.
    graph::gMainWindowServices = graph::MainWindowServices{};
    graph::gGraphWindowServices = graph::GraphWindowServices{};
    RegisterAnalysisWindow();
    fit::SimulationParams& p = fit::gSimulationParams;
    p.Model = 'e';
    p.Points = 100;
    p.XStep = 0.01f;
    // Only entry 1 has an amplitude: 1, with rate 10. The curve therefore starts at 1, which the
    // first simulation test checks in Y[1].
    p.Ampl = {0, 1, 0, 0};
    p.RateCte = {0, 10, 0, 0};
    p.UnitY = "Volts";
  }
  void TearDown() override {
    // Deleting a widget sends it no close event, so no question asked on closing can hold up the
    // teardown. The windows go before the installed parts are removed.
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    platform::RemoveInstalledParts();
  }

  // A window holding traces from the exchange, each (name, y unit) in legend order.
  Graph1* windowWith(const std::vector<std::pair<std::string, std::string>>& traces) {
    graph::PlotExchange& ex = graph::gPlotExchange;
    int k = 0;
    for (const auto& [name, unit] : traces) {
      ++k;
      data::DataSet& d = ex.Slot[static_cast<std::size_t>(k)];
      // Points count from 1 and element 0 is filler: the three points are (0, 1), (1, 2) and (2,
      // 3), held in vectors of four.
      d.X = {0, 0, 1, 2};
      d.Y = {0, 1, 2, 3};
      d.PointCount = 3;
      d.FileName = name;
      d.Header.XUnit = "s";
      d.Header.YUnit = unit;
      d.Header.FirstX = 0;
      d.Header.LastX = 2;
      d.Header.PointCount = 3;
      d.Header.XAscending = -1;
      // Legend position k shows slot k, so tests can use the position in the list as the slot
      // number.
      ex.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
    }
    ex.PlotCount = static_cast<std::int16_t>(k);
    return dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  }

  // The main window's measuring-cursor ribbon is down.
  void cursorMode() { graph::Controls().setButtonChecked(graph::MainButton::MouseCursor, true); }
};

TEST_F(Graph1SpecialsTest, AWindowWithNoSourceShowsASimulation) {
  Graph1* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  ASSERT_NE(w, nullptr);
  const data::PlotSet& set = w->Plots();
  EXPECT_EQ(set.PlotCount, 1);
  EXPECT_EQ(set.ActiveSlot, 1);
  EXPECT_EQ(set.Slot[1].FileName, "Simulation");
  EXPECT_EQ(set.Slot[1].PointCount, 100);
  EXPECT_EQ(set.YUnit, "Volts");
  EXPECT_EQ(set.Slot[1].Header.XUnit, "s");
  EXPECT_NEAR(set.Slot[1].Y[1], 1, 1e-9);
  // Only the first 17 characters, the length of the expected text, are compared; the rest of the
  // comment is left open.
  EXPECT_EQ(set.Slot[1].Header.Comment.substr(0, 17), "Multi-exponential");
}

TEST_F(Graph1SpecialsTest, ReplacingUnsavedTracesAsksFirstAndEmptiesTheWindow) {
  Graph1* w = windowWith({{"Fit", "Volts"}, {"Shot1", "Volts"}, {"Shot2", "Volts"}});
  ASSERT_NE(w, nullptr);
  {
    // The trace named Fit raises no question, so the first box is about Shot1. A No there ends the
    // command before Shot2 is asked about and before any trace is removed.
    MsgBoxAnswerer boxes({MsgResult::No});
    w->bSimul();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("Shot1 not saved"), std::string::npos);
    EXPECT_EQ(w->Plots().PlotCount, 3);
    EXPECT_EQ(w->Plots().Slot[2].FileName, "Shot1");
  }
  // One Yes for Shot1 and one for Shot2.
  MsgBoxAnswerer boxes({MsgResult::Yes, MsgResult::Yes});
  w->bSimul();
  EXPECT_EQ(boxes.shown().size(), 2u);
  const data::PlotSet& set = w->Plots();
  EXPECT_EQ(set.PlotCount, 1);
  EXPECT_EQ(set.SlotOrder[1], 1);
  EXPECT_EQ(set.SlotOrder[2], 0);
  EXPECT_EQ(set.Slot[1].FileName, "Simulation");
  for (int k = 2; k <= data::kMaxSlots; ++k)
    EXPECT_TRUE(set.Slot[static_cast<std::size_t>(k)].isFree()) << k;
  // One trace makes four plots on the graph, because three other plots come before the traces; the
  // trace at legend position 1 has plot index 3.
  EXPECT_EQ(w->CWGraph1->plotCount(), 4);

  // A simulation replaces a simulation without a question.
  MsgBoxAnswerer none;
  w->bSimul();
  EXPECT_TRUE(none.shown().empty());
}

TEST_F(Graph1SpecialsTest, SimulationFollowsTheMilliDisplay) {
  Graph1* w = windowWith({{"Fit", "Volts"}});
  ASSERT_NE(w, nullptr);
  w->Plots().XMilli = 1;
  fit::gSimulationParams.FirstX = 0.5f;
  w->bSimul();
  const data::DataSet& d = w->Plots().Slot[1];
  // In the milli display the stored X are a thousand times the parameters: the start 0.5 becomes
  // 500 and the step 0.01 becomes 10. The header's FirstX stays in seconds.
  EXPECT_NEAR(d.X[1], 500, 1e-6);
  EXPECT_NEAR(d.X[2] - d.X[1], 10, 1e-3);
  EXPECT_FLOAT_EQ(d.Header.FirstX, 0.5f);
}

TEST_F(Graph1SpecialsTest, AnisotropyInvertsThePairInThePlaceOfTheValues) {
  Graph1* w = windowWith({{"r", "Anisotropy"}, {"F", "Fluorescence (Volt)"}});
  ASSERT_NE(w, nullptr);
  w->manisoinv->trigger();
  EXPECT_EQ(w->Plots().Slot[1].Header.YUnit, "Anisotropy (Vh)");
  // The window's unit must follow the active trace, whichever of the two that is after the
  // command.
  EXPECT_EQ(w->Plots().YUnit, w->Plots().Slot[w->Plots().ActiveSlot].Header.YUnit);
  w->manisoinv->trigger();
  // Inverting twice must bring back the starting values, here 2 at the second point.
  EXPECT_NEAR(w->Plots().Slot[1].Y[2], 2, 1e-12);
  MsgBoxAnswerer boxes;
  Graph1* other = windowWith({{"a", "Volts"}, {"b", "Volts"}});
  other->manisoinvt->trigger();
  EXPECT_TRUE(boxes.sawText("No anisotropy measurement available"));
}

TEST_F(Graph1SpecialsTest, ThermalAnalysisOpensANewWindowInDegrees) {
  // The literal is split because a hex escape takes every hex digit after it: written together,
  // the C would be read as part of the escape.
  Graph1* w = windowWith({{"T",
                           "\xB0"
                           "C"},
                          {"S", "Volts"}});
  ASSERT_NE(w, nullptr);
  w->mthermal->trigger();
  const auto open = graph::OpenWindowsOfMode(graph::kAnalysisWindow);
  ASSERT_EQ(open.size(), 2u);
  auto* thermal = dynamic_cast<Graph1*>(open.back().second);
  EXPECT_EQ(thermal->Plots().XUnit,
            "\xB0"
            "C");
  EXPECT_EQ(thermal->Plots().Slot[1].FileName, "Thermal");
  // The new trace's X are the Y of the temperature trace: its third point is 3, where the third
  // time was 2.
  EXPECT_EQ(thermal->Plots().Slot[1].X[3], 3);
  EXPECT_EQ(gThermalTransfer.Pending, 0);
}

// Runs `answer` on the Translate dialog once it shows.
void AnswerTranslate(std::function<void(Translate&)> answer) {
  // The zero timer fires inside the dialog's own event loop. The lambda keeps a copy of the
  // answer, since this function has returned by then.
  QTimer::singleShot(0, [answer] {
    auto* d = qobject_cast<Translate*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    answer(*d);
  });
}

TEST_F(Graph1SpecialsTest, TranslationMovesTraceMarkersAndCursor) {
  Graph1* w = windowWith({{"Shot", "Volts"}});
  ASSERT_NE(w, nullptr);
  {
    MsgBoxAnswerer boxes;
    // The measuring cursor is not on yet, so the command only reports what it needs.
    w->mTranslate->trigger();
    EXPECT_TRUE(boxes.sawText("One must select a point on current trace with \"+\" cursor"));
  }
  cursorMode();
  data::DataSet& d = w->Plots().Slot[1];
  d.Markers.Count = 1;
  d.Markers.X[1] = 1;
  graph::MoveCursorTo(1.23456, 0.123456, *w->CWGraph1);

  // OK without an edit: exactly no move, although the boxes show 4 digits.
  AnswerTranslate([](Translate& t) {
    EXPECT_EQ(t.pX->text(), "1.235");
    EXPECT_EQ(t.tY->text(), "0.1235");
    t.bOK->click();
  });
  w->mTranslate->trigger();
  // The comparison is exact on purpose: reading the box back as 1.235 would shift X by 0.00044.
  EXPECT_EQ(d.X[2], 1);
  EXPECT_EQ(d.Y[2], 2);

  AnswerTranslate([](Translate& t) {
    t.tX->setText("2.23456");
    // setText clears the modified flag, so it is set by hand to make the text count as typed.
    t.tX->setModified(true);
    t.tY->clear();
    t.tY->setModified(true);  // an emptied box is 0
    t.bOK->click();
  });
  w->mTranslate->trigger();
  // The move is the typed position less the cursor's: 2.23456 - 1.23456 = 1 in X and 0 - 0.123456
  // in Y. The marker, the header's LastX and the cursor shift by the same 1 in X.
  EXPECT_NEAR(d.X[2], 2, 1e-12);
  EXPECT_NEAR(d.Y[2], 2 - 0.123456, 1e-12);
  EXPECT_FLOAT_EQ(d.Markers.X[1], 2);
  EXPECT_FLOAT_EQ(d.Header.LastX, 3);
  EXPECT_NEAR(w->CWGraph1->cursorX(8), 2.23456, 1e-12);

  AnswerTranslate([](Translate& t) { t.bCancel->click(); });
  w->mTranslate->trigger();
  EXPECT_NEAR(d.X[2], 2, 1e-12);
}

// A translation that would take the trace's X, or its Y, beyond single precision is refused with
// its reason: nothing moves, the header keeps its first and last X.
TEST_F(Graph1SpecialsTest, TranslationBeyondSinglePrecisionIsRefused) {
  Graph1* w = windowWith({{"Shot", "Volts"}});
  ASSERT_NE(w, nullptr);
  cursorMode();
  data::DataSet& d = w->Plots().Slot[1];
  for (const bool inX : {true, false}) {
    SCOPED_TRACE(inX ? "X" : "Y");
    graph::MoveCursorTo(1, 2, *w->CWGraph1);
    AnswerTranslate([inX](Translate& t) {
      QLineEdit* box = inX ? t.tX : t.tY;
      // 4e38 is above the largest single, about 3.4e38, though a double holds it easily.
      box->setText("4e38");
      box->setModified(true);
      t.bOK->click();
    });
    MsgBoxAnswerer boxes;
    w->mTranslate->trigger();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The translation puts the trace beyond the "
                                                      "range of single-precision numbers."});
    EXPECT_EQ(d.X, (std::vector<double>{0, 0, 1, 2}));
    EXPECT_EQ(d.Y, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(d.Header.FirstX, 0);
    EXPECT_EQ(d.Header.LastX, 2);
  }
}

TEST_F(Graph1SpecialsTest, ExportHandsOverOnlyThePointsHeld) {
  Graph1* w = windowWith({{"Big", "Volts"}});
  ASSERT_NE(w, nullptr);
  // The header's count now differs from the points in memory; the export must go by the latter, or
  // it would read past the vectors.
  w->Plots().Slot[1].Header.PointCount = 5000000;  // a huge trace: 3 points in memory
  std::vector<double> x, y;
  std::int32_t n = 0;
  ASSERT_TRUE(w->GetExportParam(x, y, n));
  EXPECT_EQ(n, 3);
  // Points start at index 1, so n points need n + 1 elements.
  EXPECT_GE(static_cast<std::int32_t>(x.size()), n + 1);

  MsgBoxAnswerer boxes;
  w->mdicro_Click();
  EXPECT_TRUE(boxes.sawText("Impossible to export. This is not a CD spectrum."));
}

// A CD spectrum goes to the Dicroprot export dialog; with none installed, that is reported.
TEST_F(Graph1SpecialsTest, DicroprotExportOfACdSpectrumReachesItsDialog) {
  Graph1* w = windowWith({{"cd", "MilliDegree"}});
  ASSERT_NE(w, nullptr);
  // The spectrum is recognised with Y in MilliDegree and X in nm; windowWith sets seconds, so the
  // X unit is changed here.
  w->Plots().Slot[1].Header.XUnit = "nm";
  int shown = 0;
  graph::gGraphWindowServices.showDicroprotExport = [&](graph::GraphWindow&) { ++shown; };
  w->mdicro_Click();
  EXPECT_EQ(shown, 1);
  // With the handler gone, the same click must report the service by name instead of calling an
  // empty function.
  graph::gGraphWindowServices.showDicroprotExport = nullptr;
  fxtest::MissingSeams missing;
  w->mdicro_Click();
  EXPECT_EQ(missing.seen,
            std::vector<std::string>{"graph::gGraphWindowServices.showDicroprotExport"});
}

}  // namespace
}  // namespace analysis
