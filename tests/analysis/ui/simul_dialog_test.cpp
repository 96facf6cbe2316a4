// The simulation set-up: its refusals, numbers with either decimal mark, formula parameters kept
// at full precision, the window that receives the trace, and Edit restoring the formula's own
// values.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "analysis/analysis_state.h"
#include "analysis/ui/fit_dialogs.h"
#include "analysis/ui/formula_editor.h"
#include "analysis/ui/analysis_window.h"
#include "core/app_state.h"
#include "data/data_state.h"
#include "fit/fit_state.h"
#include "fit/formula_compiler.h"
#include "graph/graph_state.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/process_reset.h"

namespace analysis {
namespace {

using fxtest::MsgBoxAnswerer;

// Queues an answer for the next modal dialog, so it has to be called before the call that opens
// the dialog: that call blocks, and the timer fires inside the dialog's own event loop. The answer
// must end the dialog, or the blocked call does not return.
template <class T>
void OnModal(std::function<void(T&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "the expected dialog did not show";
      // Another dialog in the way is dismissed, so that the test fails here instead of hanging in
      // that dialog's event loop.
      if (auto* any = qobject_cast<QDialog*>(QApplication::activeModalWidget())) any->reject();
      return;
    }
    answer(*d);
  });
}

// Every test starts from one set-up in which the simulation's parameters (1.2345678912345 and 2)
// differ from the formula's own values (7 and 8), so a check can tell which of the two sets a
// dialog showed or changed.
class SimulDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This reset must come before showSimulation is set below, which it would clear.
    graph::gMainWindowServices = graph::MainWindowServices{};
    RegisterAnalysisWindow();
    // The File menus' Simulation command, as the program installs it.
    graph::gMainWindowServices.showSimulation = ShowSimulationDialog;
    fit::SimulationParams& p = fit::gSimulationParams;
    p.Model = 'e';
    p.Points = 100;
    p.XStep = 0.1f;
    // Element 0 is a filler: amplitude c1 is at index 1. The rate constants, the formula
    // parameters and the formula's own lists count the same way.
    p.Ampl = {0, 1, 0, 0};
    p.RateCte = {0, 1, 0, 0};
    p.UnitY = "Volt";
    // The first value has more digits than its box shows (1.2345679), so reading it back from the
    // text would give a different number.
    p.FormulaParam = {0, 1.2345678912345, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    fit::UserFormula f;
    f.Name = "line";
    f.Formula = "a*x+b";
    f.NbParam = 2;
    f.ParamName = {"", "a", "b"};
    f.ParamValue = {0, 7, 8};
    f.ParamLocked = {0, 0, 0};
    // The blank formula fills index 0, so that gCurrentFormula = 1 picks "line"; gFormulaCount
    // leaves the blank one out.
    fit::gFormulas = {fit::UserFormula{}, f};
    fit::gFormulaCount = 1;
    fit::gCurrentFormula = 1;
    std::string token;
    std::int16_t e = 0, s = 0;
    // No formula is passed in, so the current one has to be in place before this call.
    fit::CompileFormula(token, e, s);
  }
  void TearDown() override {
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    platform::RemoveInstalledParts();
  }
};

// Each row breaks one rule and keeps the other values acceptable, so the message shows which check
// refused. 9 and 8001 lie just outside the bounds that pass further down, and text that is no
// number is refused like a number too small.
TEST_F(SimulDialogTest, RefusalsKeepTheTypedValues) {
  struct Case {
    int tab;
    const char* points;
    const char* step;
    const char* c;
    const char* firstX;
    const char* message;
  } cases[] = {
      {0, "9", "0.1", "0", "0", "The number of points must be superior at 10 points"},
      {0, "abc", "0.1", "0", "0", "The number of points must be superior at 10 points"},
      {0, "8001", "0.1", "0", "0", "The number of points must be inferior at 8000 points"},
      {0, "100", "0", "0", "0", "Time step must be positive"},
      {1, "100", "1", "-1", "0", "Second order C parameter must be positive"},
      {1, "100", "1", "0", "-0,5", "Second order first X must be positive"},
  };
  for (const Case& c : cases) {
    // A new dialog for each row keeps what one row typed out of the next.
    Simul d;
    d.SSTab1->setCurrentIndex(c.tab);
    d.Points->setText(c.points);
    d.XStep->setText(c.step);
    d.TextC->setText(c.c);
    d.FirstX->setText(c.firstX);
    MsgBoxAnswerer boxes;
    EXPECT_FALSE(d.OK_Click());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.message);
    EXPECT_EQ(boxes.shown()[0].title, " Simulation");
    EXPECT_EQ(d.Points->text(), c.points);
    // The rows typing 9, abc and 8001 would show here if a refused count were stored.
    EXPECT_EQ(fit::gSimulationParams.Points, 100);
  }
  // The bounds pass; "1,5" reads 1.5; negative values pass outside the second-order tab.
  for (const char* points : {"10", "8000"}) {
    Simul d;
    d.Points->setText(points);
    d.Slope->setText("1,5");
    d.FirstX->setText("-2");
    MsgBoxAnswerer boxes;
    EXPECT_TRUE(d.OK_Click());
    EXPECT_TRUE(boxes.shown().empty());
    // 1.5 and -2 are exact in single precision, so they can be compared for equality.
    EXPECT_EQ(fit::gSimulationParams.Slope, 1.5f);
    EXPECT_EQ(fit::gSimulationParams.FirstX, -2);
  }
  // No formula on the user's tab.
  fit::gFormulaCount = 0;
  // Built after the formula count is set to 0: the first parameter's label is then blank and its
  // box holds 1.
  Simul d;
  d.SSTab1->setCurrentIndex(2);
  EXPECT_EQ(d.lParam[1]->text(), "");
  EXPECT_EQ(d.tParam[1]->text(), "1");
  MsgBoxAnswerer boxes;
  EXPECT_FALSE(d.OK_Click());
  EXPECT_TRUE(boxes.sawText("No formula"));
}

// A box whose number single precision cannot hold is refused, naming it and the value typed, and
// nothing of the set-up changes: beyond the range (which gave a trace of infinities and NaN), not
// 0 but too small (an X step of 1e-50 was taken for 0), beyond the range of a double (which was
// taken for 0).
TEST_F(SimulDialogTest, ABoxSinglePrecisionCannotHoldIsRefused) {
  using Box = QLineEdit* Simul::*;
  // A row names its box by member pointer, since each row builds its own dialog. With a null
  // pointer the index chooses: 3 is Ampl[3], -2 is RateCte[2]. Single precision ends near 3.4e38
  // and its smallest value is near 1.4e-45, so 1e39 and 1e-50 fall outside at either end; 1e400 is
  // past even a double.
  const struct {
    Box box;
    int index;  // of Ampl or RateCte, else 0
    const char* typed;
    const char* refusal;
  } cases[] = {
      {nullptr, 1, "1e39", "The value 1e39 of Amplitude c1 lies beyond"},
      {nullptr, 3, "-1e39", "The value -1e39 of Amplitude c3 lies beyond"},
      {nullptr, -2, "1e39", "The value 1e39 of Rate constant k2 lies beyond"},
      {&Simul::Slope, 0, "1e39", "The value 1e39 of Slope (a) lies beyond"},
      {&Simul::Offset, 0, "1e-50", "The value 1e-50 of Offset (b) is too small"},
      {&Simul::TextA, 0, "1e39", "The value 1e39 of Second order a lies beyond"},
      {&Simul::TextB, 0, "1e39", "The value 1e39 of Second order b lies beyond"},
      {&Simul::TextC, 0, "1e39", "The value 1e39 of Second order c lies beyond"},
      {&Simul::TextD, 0, "1e-50", "The value 1e-50 of Second order d is too small"},
      {&Simul::FirstX, 0, "1e39", "The value 1e39 of First X lies beyond"},
      {&Simul::Points, 0, "1e39", "The value 1e39 of Points lies beyond"},
      {&Simul::XStep, 0, "1e39", "The value 1e39 of X Step lies beyond"},
      {&Simul::XStep, 0, "1e-50",
       "The value 1e-50 of X Step is too small for single precision, which would keep it as 0."},
      {&Simul::XStep, 0, "1e400", "The value 1e400 of X Step lies beyond"},
      {&Simul::NoiseAmpl, 0, "1e39", "The value 1e39 of Noise Amplitude lies beyond"},
      {&Simul::FlowTime, 0, "1e39", "The value 1e39 of Flow Time lies beyond"},
  };
  const fit::SimulationParams before = fit::gSimulationParams;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    Simul d;
    QLineEdit* box = c.box         ? d.*c.box
                     : c.index > 0 ? d.Ampl[static_cast<std::size_t>(c.index)]
                                   : d.RateCte[static_cast<std::size_t>(-c.index)];
    d.Slope->setText("2");  // a change that a refusal must not keep either
    // Typed after the slope of 2, so that in the row for the Slope box itself the refused value is
    // the one left there.
    box->setText(QString::fromLatin1(c.typed));
    MsgBoxAnswerer boxes;
    EXPECT_FALSE(d.OK_Click());
    // A failed expectation lets the remaining rows run, hence the guard before the first box is
    // read.
    EXPECT_EQ(boxes.shown().size(), 1u);
    if (!boxes.shown().empty()) {
      // rfind from position 0 finds only a match at the start, so the refusal in the table may be
      // just the beginning of the message.
      EXPECT_EQ(boxes.shown()[0].text.rfind(c.refusal, 0), 0u) << boxes.shown()[0].text;
      EXPECT_EQ(boxes.shown()[0].title, " Simulation");
    }
    EXPECT_EQ(box->text(), QString::fromLatin1(c.typed));
    EXPECT_EQ(fit::gSimulationParams.Slope, before.Slope);
    EXPECT_EQ(fit::gSimulationParams.XStep, before.XStep);
    EXPECT_EQ(fit::gSimulationParams.Ampl, before.Ampl);
  }
}

// Only the second box is edited. The first must keep its stored double, where parsing its text
// would give 1.2345679.
TEST_F(SimulDialogTest, UntouchedFormulaParameterKeepsFullPrecision) {
  Simul d;
  EXPECT_EQ(d.tParam[1]->text(), "1.2345679");
  // The formula has two parameters, so the third box is hidden. The dialog itself is not shown,
  // which makes isVisible false for every box; isVisibleTo leaves that aside.
  EXPECT_FALSE(d.tParam[3]->isVisibleTo(&d));
  d.SSTab1->setCurrentIndex(2);
  d.tParam[2]->setText("3,25");
  ASSERT_TRUE(d.OK_Click());
  EXPECT_EQ(fit::gSimulationParams.FormulaParam[1], 1.2345678912345);
  EXPECT_EQ(fit::gSimulationParams.FormulaParam[2], 3.25);
  EXPECT_EQ(fit::gSimulationParams.Model, 'u');
}

TEST_F(SimulDialogTest, TraceGoesToTheCallerWhenItsUnitMatches) {
  Graph1* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  ASSERT_NE(w, nullptr);
  core::gActiveWindowMode = graph::kAnalysisWindow;
  // Mode and index together name this window as the active one, and the opener's unit matches the
  // set-up's "Volt".
  core::gActiveWindowIndex = w->state().WindowIndex;
  fit::gSimulationOpener.WindowMode = graph::kAnalysisWindow;
  fit::gSimulationOpener.YUnit = "Volt";
  fit::gSimulationParams.Points = 20;
  OnModal<Simul>([](Simul& d) {
    d.Points->setText("30");
    d.OK->click();
  });
  graph::gMainWindowServices.showSimulation();
  EXPECT_EQ(graph::OpenWindowsOfMode(graph::kAnalysisWindow).size(), 1u);
  // 30 is the count typed in the dialog, not the 20 set before it, and the trace is in the window
  // that was already open.
  EXPECT_EQ(w->Plots().Slot[1].PointCount, 30);

  // Another unit: a new window.
  OnModal<Simul>([](Simul& d) {
    d.UnitY->setCurrentText("UA");
    d.OK->click();
  });
  graph::gMainWindowServices.showSimulation();
  const auto open = graph::OpenWindowsOfMode(graph::kAnalysisWindow);
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(dynamic_cast<Graph1*>(open.back().second)->Plots().YUnit, "UA");

  // Cancel changes nothing.
  OnModal<Simul>([](Simul& d) {
    d.Points->setText("11");
    d.Cancel->click();
  });
  graph::gMainWindowServices.showSimulation();
  // 11 is a count that OK would accept, so only Cancel keeps it out; 30 remains from the first
  // run.
  EXPECT_EQ(fit::gSimulationParams.Points, 30);
}

// The 5 is typed but not confirmed with OK, yet the editor must show it. Closing the editor lets
// bEdit_Click return, and the checks after it look at both sets of values.
TEST_F(SimulDialogTest, EditShowsTheSimulationValuesAndRestoresTheFormulas) {
  Simul d;
  d.tParam[2]->setText("5");
  OnModal<EditSplx>([](EditSplx& e) {
    EXPECT_FALSE(e.OptLock[1]->isEnabled());
    EXPECT_EQ(e.tParam[1]->text(), "1.2345679");
    EXPECT_EQ(e.tParam[2]->text(), "5");
    e.close();
  });
  d.bEdit_Click();
  // The formula keeps its own values; the simulation takes what the editor held.
  EXPECT_EQ(fit::gFormulas[1].ParamValue[1], 7);
  EXPECT_EQ(fit::gFormulas[1].ParamValue[2], 8);
  // The editor showed this value rounded too, and the rounding must not reach the stored one.
  EXPECT_EQ(fit::gSimulationParams.FormulaParam[1], 1.2345678912345);
  EXPECT_EQ(fit::gSimulationParams.FormulaParam[2], 5);
}

}  // namespace
}  // namespace analysis

namespace analysis {
namespace {

// Sends the key straight to the widget and returns once it is handled, so text and beeps can be
// checked on the next line.
void Type(QWidget* w, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}

// 1.23456 shows as 1.235, four significant digits, while 0.5 is not padded. A letter is refused
// with a beep, except e, which can begin an exponent.
TEST(TranslateDialog, FourDigitsEnterCancelsAndLettersBeep) {
  fit::gProcessingParams.CurrentOriginX = 1.23456;
  fit::gProcessingParams.CurrentOriginY = 0.5;
  int beeps = 0;
  // The handler holds a reference to the local counter, so the previous one is put back before the
  // test ends.
  auto previous = platform::SetBeepHandler([&] { ++beeps; });
  {
    Translate t;
    EXPECT_EQ(t.pX->text(), "1.235");
    EXPECT_EQ(t.tX->text(), "1.235");
    EXPECT_EQ(t.pY->text(), "0.5");
    t.tX->setFocus();
    Type(t.tX, Qt::Key_A, "a");
    EXPECT_EQ(t.tX->text(), "1.235");
    EXPECT_EQ(beeps, 1);
    Type(t.tX, Qt::Key_E, "e");
    EXPECT_EQ(beeps, 1);
    // Cleared first, so that the -1 below can only come from the Enter key.
    core::gDialogResult = 0;
    // Shown without blocking, so the test can send Enter itself and then read the result.
    t.show();
    Type(t.tX, Qt::Key_Return, "\r");
    EXPECT_EQ(core::gDialogResult, -1);
    EXPECT_EQ(t.result(), QDialog::Rejected);
  }
  platform::SetBeepHandler(previous);
}

}  // namespace
}  // namespace analysis
