// The fit windows end to end on synthetic traces: opening with their captions, the commands
// greyed while they are open, Start converging, Fit drawing the curve, residuals, base line and
// report, deviations, order buttons, locks, extrapolation, and the second-order window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <fstream>
#include <functional>

#include "analysis/analysis_state.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/custom_fit_window.h"
#include "analysis/ui/fit_dialogs.h"
#include "analysis/ui/fit_windows.h"
#include "analysis/ui/processing_dialogs.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "data/data_state.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/process_reset.h"
#include "test_paths.h"
#include "tests/fit/use_formula.h"

namespace analysis {
namespace {

using fxtest::MsgBoxAnswerer;

// The sum of squares at the parameters a session holds, as the sum panel shows it.
std::string HeldSumText(const fit::FitSession& session, const char* model) {
  const std::int16_t n = session.paramCount();
  std::vector<std::int16_t> identity(static_cast<std::size_t>(n) + 1);
  for (std::size_t k = 0; k < identity.size(); ++k) identity[k] = static_cast<std::int16_t>(k);
  const std::vector<double> params(session.Fit.Param.begin(), session.Fit.Param.end());
  return fit::SumOfSquaresText(fit::SumOfSquares(params, identity, n, session.Fit, model, 0),
                               session.Fit);
}

class FitWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAnalysisWindow();
    previousBeep_ = platform::SetBeepHandler([this] { ++beeps; });
  }
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QPointer<QWidget>> fitWindows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<FitWindowBase*>(w)) fitWindows.emplace_back(w);
    for (const QPointer<QWidget>& w : fitWindows) delete w.data();
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    platform::SetBeepHandler(previousBeep_);
    platform::RemoveInstalledParts();
  }

  // A window with one trace y(x) on X = 0, 0.01, ..., 5 (s), displayed over 0..5.
  Graph1* open(const std::function<double(double)>& y) {
    std::vector<double> x, v;
    for (int i = 0; i <= 500; ++i) {
      x.push_back(i * 0.01);
      v.push_back(y(i * 0.01));
    }
    return openTrace(x, v, 5);
  }
  // A window with one trace through the points (x, y), displayed over 0..xMax by 0..2.
  Graph1* openTrace(const std::vector<double>& x, const std::vector<double>& y, double xMax) {
    data::DataSet& d = graph::gPlotExchange.Slot[1];
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
    d.X.insert(d.X.end(), x.begin(), x.end());
    d.Y.insert(d.Y.end(), y.begin(), y.end());
    d.PointCount = static_cast<std::int32_t>(x.size());
    d.FileName = "Kinetic";
    d.Header.XUnit = "s";
    d.Header.YUnit = "Volts";
    d.Header.XAscending = -1;
    graph::gPlotExchange.SlotOrder[1] = 1;
    graph::gPlotExchange.PlotCount = 1;
    auto* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
    double xMin = 0, yMax = 2, yMin = 0;
    graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
    graph::SetYAxisRange(*w->CWGraph1, yMax, yMin);
    graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
    return w;
  }
  // A window with a trace without variation: 200 points of `level` on X = 0 .. 0.995 s.
  Graph1* openFlat(double level) {
    std::vector<double> x;
    for (int i = 0; i < 200; ++i) x.push_back(i * 0.005);
    return openTrace(x, std::vector<double>(x.size(), level), 0.995);
  }
  template <class T>
  T* fitWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<T*>(w)) return f;
    return nullptr;
  }

  // Runs `answer` on the next modal dialog of type T once it shows.
  template <class T>
  static void onModal(std::function<void(T&)> answer) {
    QTimer::singleShot(0, [answer] {
      auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!d) {
        ADD_FAILURE() << "the expected dialog did not show";
        if (auto* any = qobject_cast<QDialog*>(QApplication::activeModalWidget())) any->reject();
        return;
      }
      answer(*d);
    });
  }

  int beeps = 0;

 private:
  std::function<void()> previousBeep_;
};

double Decay(double x) {
  return 0.2 + 1.5 * std::exp(-2 * x);
}

TEST_F(FitWindowsTest, MultiExponentialStartFitDeviationAndReport) {
  Graph1* w = open(Decay);
  Graph1* other = open(Decay);
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), QStringLiteral(" Simplex"));
  EXPECT_NE(fit::gSimplexOpen, 0);
  EXPECT_FALSE(w->mSimplex->isEnabled());
  EXPECT_FALSE(other->mSimplex->isEnabled());
  EXPECT_FALSE(w->PanelVert[0]->isEnabled());

  s->bStart->click();
  const data::PlotSet& set = w->Plots();
  const fit::ExpFitRecord& r = s->session().Fit;
  EXPECT_NEAR(r.Scale * r.Param[3], 1.5, 1e-3);
  EXPECT_NEAR(r.Param[4], 2, 1e-3);
  EXPECT_NEAR(s->tOffset->text().toDouble(), 0.2, 1e-3);
  // Start draws: the "Fit" trace, the residual graph and base line 1 from the fit.
  const int fitSlot = w->state().ResidualSlot;
  ASSERT_NE(fitSlot, 0);
  EXPECT_EQ(set.Slot[fitSlot].FileName, "Fit");
  EXPECT_EQ(set.Slot[fitSlot].PointCount, 501);
  EXPECT_TRUE(w->cwgrapherr->isVisibleTo(w));
  EXPECT_NEAR(w->Fields.BaselineOffset[1], 0.2, 1e-3);
  EXPECT_TRUE(w->BaselineShow->isChecked());
  EXPECT_EQ(set.Slot[fitSlot].Header.Comment.rfind("Exponential : a*x+b + c1*exp(-k1*x)\r\na=", 0),
            0u);
  EXPECT_EQ(set.Slot[fitSlot].Header.Comment.find(" ("), std::string::npos);

  ASSERT_TRUE(s->bDeviation->isEnabled());
  onModal<SimplexDev>([s](SimplexDev& d) {
    // One exponential: its row alone, the values those kept for the report.
    EXPECT_TRUE(d.LabelA[1]->isVisibleTo(&d));
    EXPECT_FALSE(d.LabelA[2]->isVisibleTo(&d));
    EXPECT_NEAR(d.lOffset->text().toDouble(), s->session().FitDeviations[1], 1e-6);
    EXPECT_NEAR(d.LabelK[1]->text().toDouble(), s->session().FitDeviations[4], 1e-6);
    d.bClose->click();
  });
  s->bDeviation->click();
  EXPECT_EQ(s->session().FitDeviationCount, 4);
  s->bFit->click();
  EXPECT_NE(set.Slot[fitSlot].Header.Comment.find(" ("), std::string::npos);
  // A different order than the last run's: no deviations.
  s->IncExpOrder->click();
  EXPECT_FALSE(s->bDeviation->isEnabled());

  s->close();
  EXPECT_EQ(fit::gSimplexOpen, 0);
  EXPECT_TRUE(w->mSimplex->isEnabled());
  EXPECT_TRUE(other->mSimplex->isEnabled());
}

TEST_F(FitWindowsTest, OrderButtonsLocksAndTheFitCurveRefused) {
  Graph1* w = open(Decay);
  w->bVertLines();
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), QStringLiteral(" Simplex (between lines 0-2)"));
  for (int i = 0; i < 8; ++i) s->IncExpOrder->click();
  EXPECT_EQ(s->ExpOrder, 6);
  for (int i = 0; i < 8; ++i) s->DecExpOrder->click();
  EXPECT_EQ(s->ExpOrder, 0);
  EXPECT_FALSE(s->PanelExp->isVisibleTo(s));
  s->IncExpOrder->click();
  for (QCheckBox* c : {s->FixSlope, s->FixOffset, s->FixAmpl[1], s->FixK[1]}) c->setChecked(true);
  {
    MsgBoxAnswerer boxes;
    s->bStart->click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"No free parameters"});
    EXPECT_FALSE(s->bStart->isChecked());
  }
  s->FixK[1]->setChecked(false);
  s->bStart->click();
  // The fit curve itself cannot be prepared.
  w->Plots().ActiveSlot = w->state().ResidualSlot;
  MsgBoxAnswerer boxes;
  s->bStart->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Simplex method can not be run on fit plot !"});
}

TEST_F(FitWindowsTest, ExtrapolationToEarlierOrigins) {
  Graph1* w = open(Decay);
  w->bVertLines();
  w->Fields.VertLines[0].X = 1;  // from sample 101
  w->Fields.VertLines[0].EdgeState = 0;
  w->Fields.VertLines[1].X = 4;  // the tail of the estimate
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ScrollX->isVisibleTo(s));
  const int top = s->ScrollX->maximum();
  EXPECT_EQ(top, 101);
  s->bStart->click();
  const double k = s->tK[1]->text().toDouble();
  const double c = s->tAmpl[1]->text().toDouble();
  s->ScrollX->setValue(top - 100);  // origin X = 0
  EXPECT_EQ(fit::gFitExtensionPoints, 100);
  EXPECT_EQ(s->OriginX->text(), QStringLiteral("0"));
  EXPECT_NEAR(s->tAmpl[1]->text().toDouble(), c * std::exp(k * 1), 1e-3);
  EXPECT_DOUBLE_EQ(s->tK[1]->text().toDouble(), k);
  // A fit drawn now reaches back to X = 0.
  s->bFit->click();
  EXPECT_EQ(w->Plots().Slot[w->state().ResidualSlot].X[1], 0);

  // An origin that would need exp(30) or more is refused with a beep.
  s->session().Fit.Param[4] = 100;
  s->ScrollX->setValue(top - 50);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(s->ScrollX->value(), top - 100);
}

// A letter typed into a parameter box is refused with a beep, as in the other number boxes
// (it would read as 0 and start the fit from there); the sum-of-squares panel has its caption.
TEST_F(FitWindowsTest, ParameterBoxesRefuseLettersAndTheSumOfSquaresIsLabelled) {
  auto type = [](QLineEdit* box, const char* keys) {
    box->clear();
    for (const char* c = keys; *c; ++c) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*c)));
      QApplication::sendEvent(box, &press);
    }
    return box->text().toStdString();
  };
  auto check = [&](QDialog* d, std::initializer_list<QLineEdit*> boxes) {
    for (QLineEdit* box : boxes) {
      beeps = 0;
      EXPECT_EQ(type(box, "abc"), "") << box->objectName().toStdString();
      EXPECT_EQ(beeps, 3) << box->objectName().toStdString();
      EXPECT_EQ(type(box, "-1.5e-3"), "-1.5e-3") << box->objectName().toStdString();
    }
    auto* label = d->findChild<QLabel*>(QStringLiteral("LabelChi2"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Sum of squares"));
    EXPECT_EQ(label->buddy(), d->findChild<QLabel*>(QStringLiteral("PanelChi2")));
  };
  Graph1* w = open(Decay);
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  check(s, {s->tK[1], s->tAmpl[2], s->tSlope, s->tOffset});
  s->bClose->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(w->mOrder2->isEnabled());
  w->mOrder2->trigger();
  Order2Window* o = fitWindow<Order2Window>();
  ASSERT_NE(o, nullptr);
  check(o, {o->tParam[1], o->tParam[4]});
}

// A residual stands under its point: the residual graph's X axis maps every X value to the same
// pixel column as the main graph's, whatever the widths of the two graphs' Y labels.
TEST_F(FitWindowsTest, ResidualsLineUpWithTheTrace) {
  Graph1* w =
      open([](double x) { return 1000 + 1500 * std::exp(-2 * x) + 0.3 * std::sin(40 * x); });
  w->show();
  w->showMaximized();
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  s->bStart->click();
  ASSERT_TRUE(w->cwgrapherr->isVisibleTo(w));
  for (int turn = 0; turn < 5; ++turn) {
    w->CWGraph1->replotNow();
    w->cwgrapherr->replotNow();
    QApplication::processEvents();
  }
  const int gx = w->CWGraph1->x(), rx = w->cwgrapherr->x();
  ASSERT_EQ(gx, rx);
  for (double x : {0.0, 1.0, 2.5, 5.0}) {
    EXPECT_NEAR(gx + w->CWGraph1->axisToPixel(graph::GraphWidget::kXAxis, x),
                rx + w->cwgrapherr->axisToPixel(graph::GraphWidget::kXAxis, x), 0.5)
        << "x = " << x;
  }
}

// NIST StRD Lanczos3 from its second start, typed into the boxes, offset and slope locked at 0.
// The first Start ends on its budget; the second goes on from the whole values the first one
// ended at, not from the 8 digits the boxes show, and ends at the certified residual sum.
TEST_F(FitWindowsTest, Lanczos3FromTheSecondNistStartConvergesInTwoStarts) {
  std::ifstream in(fxtest::FixturePath("lanczos3.dat"));
  std::vector<double> x, y;
  for (double u, v; in >> u >> v;) x.push_back(u), y.push_back(v);
  ASSERT_EQ(x.size(), 24u);
  Graph1* w = openTrace(x, y, 1.2);
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  s->setOrder(3);
  s->tOffset->setText("0");
  s->tSlope->setText("0");
  s->FixOffset->setChecked(true);
  s->FixSlope->setChecked(true);
  const char* start[] = {"0.5", "0.7", "3.6", "4.2", "4", "6.3"};
  for (int i = 1; i <= 3; ++i) {
    s->tAmpl[i]->setText(start[2 * i - 2]);
    s->tK[i]->setText(start[2 * i - 1]);
  }
  MsgBoxAnswerer boxes;
  int presses = 0;
  do {
    s->bStart->click();
    ++presses;
  } while (s->lastRun().BudgetReached && presses < 4);
  EXPECT_EQ(presses, 2);
  ASSERT_FALSE(s->lastRun().BudgetReached);
  std::vector<std::int16_t> identity(9);
  for (std::int16_t k = 0; k <= 8; ++k) identity[k] = k;
  const double certifiedSum = 1.6117193594E-08;
  EXPECT_NEAR(
      fit::SumOfSquares(s->lastRun().Params, identity, 8, s->session().Fit, "Exponential", 0),
      certifiedSum, 1e-6 * certifiedSum);
}

// Start takes the whole value behind a box while the box still shows what the last run wrote
// there, and a typed value as typed: a parameter locked after a run stays at the run's value in
// the next, and one typed and locked stays at the typed value. For both fit windows.
TEST_F(FitWindowsTest, StartTakesTheValueBehindAWrittenBoxAndATypedOneAsTyped) {
  Graph1* w = open([](double x) { return Decay(x) + 0.003 * std::sin(40 * x); });
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  w->mOrder2->trigger();
  Order2Window* o = fitWindow<Order2Window>();
  ASSERT_NE(o, nullptr);
  struct Case {
    const char* window;
    FitWindowBase* fit;
    QLineEdit* box;
    QCheckBox* lock;
    int param;  // the model parameter the box shows (a rate: not scaled)
  };
  const Case cases[] = {{"Simplex k1", s, s->tK[1], s->FixK[1], 4},
                        {"Second Order d", o, o->tParam[4], o->OptLock[4], 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    c.fit->bStart->click();
    const double ended = c.fit->lastRun().Params[c.param];
    ASSERT_NE(c.box->text().toDouble(), ended) << "the box shows a rounding";
    c.lock->setChecked(true);
    c.fit->bStart->click();
    EXPECT_EQ(c.fit->lastRun().Params[c.param], ended);
    c.box->setText("1.9");
    c.fit->bStart->click();
    EXPECT_EQ(c.fit->lastRun().Params[c.param], 1.9);
  }
}

// The values a Start ends at are drawn as they are: the boxes show them to eight digits, and Fit
// does not read that rounding back. For both fit windows (Start draws in the Simplex window).
TEST_F(FitWindowsTest, FitDrawsTheRunsValuesNotTheBoxesRounding) {
  Graph1* w = open([](double x) { return Decay(x) + 0.003 * std::sin(40 * x); });
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  w->mOrder2->trigger();
  Order2Window* o = fitWindow<Order2Window>();
  ASSERT_NE(o, nullptr);
  struct Case {
    const char* window;
    FitWindowBase* fit;
    const fit::ExpFitRecord& drawn;
  };
  const Case cases[] = {{"Simplex", s, fit::gExpFitPrevious},
                        {"Second Order", o, fit::gOrder2FitPrevious}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    c.fit->bStart->click();
    c.fit->bFit->click();
    const fit::FitRunResult& run = c.fit->lastRun();
    ASSERT_GT(run.ParamCount, 0);
    for (int k = 1; k <= run.ParamCount; ++k) {
      EXPECT_EQ(c.fit->session().Fit.Param[k], run.Params[k]) << k;
      EXPECT_EQ(c.drawn.Param[k], run.Params[k]) << k;
    }
  }
}

TEST_F(FitWindowsTest, SecondOrderWindowAndNoOwner) {
  Graph1* w = open([](double x) { return 0.1 * x + 0.5 + 1 / (1 + 3 * x); });
  w->mOrder2->trigger();
  Order2Window* o = fitWindow<Order2Window>();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->windowTitle(), QStringLiteral(" Second Order"));
  EXPECT_FALSE(w->mOrder2->isEnabled());
  o->bStart->click();
  const fit::ExpFitRecord& r = o->session().Fit;
  EXPECT_NEAR(r.Scale * r.Param[3], 1, 1e-2);
  EXPECT_NEAR(r.Param[4], 3, 5e-2);
  o->bFit->click();
  const int fitSlot = w->state().ResidualSlot;
  ASSERT_NE(fitSlot, 0);
  EXPECT_EQ(w->Plots().Slot[fitSlot].Header.Comment.rfind("Second Order : a*x+b+c/(1+d*x)\r\n", 0),
            0u);
  onModal<Order2Dev>([o](Order2Dev& d) {
    EXPECT_NEAR(d.lDev[4]->text().toDouble(), o->session().FitDeviations[4], 1e-6);
    d.bClose->click();
  });
  o->bDeviation->click();
  EXPECT_EQ(o->session().FitDeviationCount, 4);
  EXPECT_FALSE(o->lDev[4]->text().isEmpty());

  // The owner gone: Start and Fit do nothing.
  graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
  delete w;
  const double before = o->session().Fit.Param[4];
  o->bStart->click();
  o->bFit->click();
  EXPECT_EQ(o->session().Fit.Param[4], before);
  EXPECT_FALSE(o->bStart->isChecked());
}

}  // namespace
}  // namespace analysis

namespace analysis {
namespace {

// The three fit windows open at once on one analysis window: the deviations shown in one never
// reach the report of another's fit, which reads as it did before them, while the fit whose
// deviations they are reports them.
TEST_F(FitWindowsTest, AReportCarriesOnlyItsOwnFitsDeviations) {
  enum Which { kSimplex, kOrder2, kCustom };
  const char* names[] = {"multi-exponential", "second order", "custom"};
  const std::pair<Which, Which> cases[] = {{kSimplex, kOrder2}, {kOrder2, kSimplex},
                                           {kSimplex, kCustom}, {kCustom, kSimplex},
                                           {kOrder2, kCustom},  {kCustom, kOrder2}};
  for (const auto& [deviationIn, fitIn] : cases) {
    SCOPED_TRACE(std::string("Deviation in the ") + names[deviationIn] + " window, Fit in the " +
                 names[fitIn] + " one");
    fxtest::UseFormula("A*exp(-k*x)+B", {"", "A", "k", "B"});
    fit::gFormulas[1].ParamValue = {0, 1, 1, 0};
    fit::gFormulas[1].ParamLocked.assign(4, 0);
    Graph1* w = open(Decay);
    MsgBoxAnswerer boxes;
    w->mSimplex->trigger();
    w->mOrder2->trigger();
    OpenSplxWindow(w);
    FitWindowBase* windows[] = {fitWindow<SimplexWindow>(), fitWindow<Order2Window>(),
                                SplxWindow()};
    for (FitWindowBase* f : windows) ASSERT_NE(f, nullptr);
    FitWindowBase& a = *windows[deviationIn];
    FitWindowBase& b = *windows[fitIn];
    const auto report = [w] {
      const int slot = w->state().ResidualSlot;
      return slot == 0 ? std::string() : w->Plots().Slot[slot].Header.Comment;
    };
    a.bStart->click();
    a.bFit->click();
    const std::string ownBefore = report();
    b.bStart->click();
    b.bFit->click();
    const std::string otherBefore = report();
    ASSERT_FALSE(otherBefore.empty());

    ASSERT_TRUE(a.bDeviation->isEnabled());
    onModal<QDialog>([](QDialog& d) { d.reject(); });
    a.bDeviation->click();
    EXPECT_GT(a.session().FitDeviationCount, 0);
    b.bFit->click();
    EXPECT_EQ(report(), otherBefore);
    a.bFit->click();
    EXPECT_NE(report(), ownBefore) << "the deviations of its own fit are reported";
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
    for (FitWindowBase* f : windows) delete f;
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
  }
}

// Deviations belong to the values they were worked out for: after Deviation, a value typed, a
// lock changed, another order or Start again, and the report of the next Fit gives no
// deviation, in each of the three fit windows.
TEST_F(FitWindowsTest, AChangeAfterDeviationDropsItsDeviations) {
  enum Which { kSimplex, kOrder2, kCustom };
  struct Change {
    const char* what;
    Which in;
    std::function<void(FitWindowBase&)> make;
  };
  const Change changes[] = {
      {"a rate typed", kSimplex,
       [](FitWindowBase& f) { static_cast<SimplexWindow&>(f).tK[1]->setText("5"); }},
      {"an offset typed", kSimplex,
       [](FitWindowBase& f) { static_cast<SimplexWindow&>(f).tOffset->setText("0.3"); }},
      {"a rate locked", kSimplex,
       [](FitWindowBase& f) { static_cast<SimplexWindow&>(f).FixK[1]->setChecked(true); }},
      {"the order raised and lowered", kSimplex,
       [](FitWindowBase& f) {
         static_cast<SimplexWindow&>(f).IncExpOrder->click();
         static_cast<SimplexWindow&>(f).DecExpOrder->click();
       }},
      {"Start again", kSimplex, [](FitWindowBase& f) { f.bStart->click(); }},
      {"d typed", kOrder2,
       [](FitWindowBase& f) { static_cast<Order2Window&>(f).tParam[4]->setText("50"); }},
      {"d locked", kOrder2,
       [](FitWindowBase& f) { static_cast<Order2Window&>(f).OptLock[4]->setChecked(true); }},
      {"Start again", kOrder2, [](FitWindowBase& f) { f.bStart->click(); }},
      {"k typed", kCustom, [](FitWindowBase& f) { static_cast<splx&>(f).tParam[2]->setText("5"); }},
      {"B locked", kCustom,
       [](FitWindowBase& f) { static_cast<splx&>(f).OptLock[3]->setChecked(true); }},
      {"Start again", kCustom, [](FitWindowBase& f) { f.bStart->click(); }},
  };
  const char* names[] = {"multi-exponential", "second order", "custom"};
  for (const Change& c : changes) {
    SCOPED_TRACE(std::string(names[c.in]) + " window, " + c.what);
    fxtest::UseFormula("A*exp(-k*x)+B", {"", "A", "k", "B"});
    fit::gFormulas[1].ParamValue = {0, 1, 1, 0};
    fit::gFormulas[1].ParamLocked.assign(4, 0);
    Graph1* w = open(Decay);
    MsgBoxAnswerer boxes;
    FitWindowBase* f = nullptr;
    if (c.in == kSimplex) {
      w->mSimplex->trigger();
      f = fitWindow<SimplexWindow>();
    } else if (c.in == kOrder2) {
      w->mOrder2->trigger();
      f = fitWindow<Order2Window>();
    } else {
      OpenSplxWindow(w);
      f = SplxWindow();
    }
    ASSERT_NE(f, nullptr);
    const auto report = [w] {
      const int slot = w->state().ResidualSlot;
      return slot == 0 ? std::string() : w->Plots().Slot[slot].Header.Comment;
    };
    f->bStart->click();
    ASSERT_TRUE(f->bDeviation->isEnabled());
    onModal<QDialog>([](QDialog& d) { d.reject(); });
    f->bDeviation->click();
    ASSERT_GT(f->session().FitDeviationCount, 0);
    f->bFit->click();
    EXPECT_NE(report().find(" ("), std::string::npos) << "the deviations are reported";
    c.make(*f);
    EXPECT_EQ(f->session().FitDeviationCount, 0);
    f->bFit->click();
    EXPECT_EQ(report().find(" ("), std::string::npos) << report();
    if (c.in == kOrder2) {
      EXPECT_TRUE(static_cast<Order2Window*>(f)->lDev[4]->text().isEmpty());
    }
    delete f;
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
  }
}

// A trace without variation (a channel never recorded reads 0 V; a constant level; 1e-300)
// cannot determine the parameters of a model with a rate: in each fit window, from the window's
// own start values or from typed ones, Start says so and runs nothing, Deviation gives no numbers,
// and Fit says so and draws nothing; the parameters stay as they were.
TEST_F(FitWindowsTest, ATraceWithoutVariationCannotDetermineTheParameters) {
  const std::vector<std::string> message{
      "The trace does not vary: it cannot determine the parameters."};
  enum Which { kSimplex, kOrder2, kCustom };
  const char* names[] = {"multi-exponential", "second order", "custom"};
  for (const double level : {0.0, 1e-300, 5.0}) {
    for (const Which which : {kSimplex, kOrder2, kCustom}) {
      for (const bool typed : {false, true}) {
        for (const bool fitFirst : {false, true}) {
          SCOPED_TRACE(std::string(names[which]) + ", a trace of " + std::to_string(level) +
                       (typed ? ", typed start values" : "") +
                       (fitFirst ? ", Fit first" : ", Start first"));
          fxtest::UseFormula("A*exp(-k*x)+B", {"", "A", "k", "B"});
          fit::gFormulas[1].ParamValue = {0, typed ? 2.0 : 0.0, 3, typed ? 0.5 : 0.0};
          fit::gFormulas[1].ParamLocked.assign(4, 0);
          Graph1* w = openFlat(level);
          MsgBoxAnswerer boxes;
          FitWindowBase* f = nullptr;
          if (which == kSimplex) {
            w->mSimplex->trigger();
            auto* s = fitWindow<SimplexWindow>();
            if (s && typed)
              for (auto [box, v] : {std::pair{s->tOffset, "0.5"},
                                    {s->tSlope, "0.25"},
                                    {s->tAmpl[1], "2"},
                                    {s->tK[1], "3"}})
                box->setText(QString::fromLatin1(v));
            f = s;
          } else if (which == kOrder2) {
            w->mOrder2->trigger();
            auto* o = fitWindow<Order2Window>();
            if (o && typed)
              for (int i = 1; i <= 4; ++i) o->tParam[i]->setText(i <= 2 ? "0" : "1");
            f = o;
          } else {
            OpenSplxWindow(w);
            f = SplxWindow();
          }
          ASSERT_NE(f, nullptr);
          const std::vector<double> formula = fit::gFormulas[1].ParamValue;
          const auto shown = [f] {
            QStringList texts;
            for (const QLineEdit* box : f->findChildren<QLineEdit*>()) texts << box->text();
            return texts;
          };
          const QStringList before = shown();
          if (!fitFirst) {
            f->bStart->click();
            EXPECT_EQ(boxes.texts(), message) << "Start";
            EXPECT_FALSE(f->bDeviation->isEnabled());
            boxes.clear();
            {
              QObject watch;
              QTimer::singleShot(0, &watch, [] {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                  ADD_FAILURE() << "a deviation window showed";
                  d->reject();
                }
              });
              if (which == kSimplex) static_cast<SimplexWindow*>(f)->bDeviation_Click();
              if (which == kOrder2) static_cast<Order2Window*>(f)->bDeviation_Click();
              if (which == kCustom) static_cast<splx*>(f)->bDeviation_Click();
            }
            EXPECT_EQ(f->session().FitDeviationCount, 0);
            boxes.clear();
          }
          f->bFit->click();
          EXPECT_EQ(boxes.texts(), message) << "Fit";
          EXPECT_EQ(w->state().ResidualSlot, 0) << "a fit was drawn";
          EXPECT_EQ(fit::gFormulas[1].ParamValue, formula);
          EXPECT_EQ(shown(), before) << "the window shows other values";
          delete f;
          graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
          delete w;
        }
      }
    }
  }
}

// What a trace without variation does determine is fitted in each window: an offset, a slope
// and an amplitude behind a locked rate, and a formula linear in its free parameters (a + b*x
// gives the level and no slope). Start runs, Deviation gives its numbers and Fit draws the fit,
// without a word.
TEST_F(FitWindowsTest, ATraceWithoutVariationFitsWhatItDetermines) {
  enum Which { kSimplex, kOrder2, kCustom };
  const struct {
    const char* what;
    Which in;
    const char* formula;  // the custom window's
    std::vector<std::string> names;
    std::vector<double> values;
    std::vector<std::int16_t> locked;
  } cases[] = {
      {"multi-exponential, rate locked", kSimplex, "", {}, {}, {}},
      {"second order, d locked", kOrder2, "", {}, {}, {}},
      {"a + b*x", kCustom, "a + b*x", {"", "a", "b"}, {0, 1, 2}, {0, 0, 0}},
      {"a formula, rate locked", kCustom, "A*exp(-k*x)+B", {"", "A", "k", "B"}, {0, 2, 3, 0.5},
       {0, 0, -1, 0}},
  };
  for (const double level : {0.0, 5.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", a trace of " + std::to_string(level));
      fxtest::UseFormula(*c.formula ? c.formula : "A*exp(-k*x)+B",
                         *c.formula ? c.names : std::vector<std::string>{"", "A", "k", "B"});
      if (*c.formula) {
        fit::gFormulas[1].ParamValue = c.values;
        fit::gFormulas[1].ParamLocked = c.locked;
      }
      Graph1* w = openFlat(level);
      MsgBoxAnswerer boxes;
      FitWindowBase* f = nullptr;
      if (c.in == kSimplex) {
        w->mSimplex->trigger();
        auto* s = fitWindow<SimplexWindow>();
        ASSERT_NE(s, nullptr);
        s->tK[1]->setText(QStringLiteral("3"));
        s->FixK[1]->setChecked(true);
        f = s;
      } else if (c.in == kOrder2) {
        w->mOrder2->trigger();
        auto* o = fitWindow<Order2Window>();
        ASSERT_NE(o, nullptr);
        o->tParam[4]->setText(QStringLiteral("1"));
        o->OptLock[4]->setChecked(true);
        f = o;
      } else {
        OpenSplxWindow(w);
        f = SplxWindow();
      }
      ASSERT_NE(f, nullptr);
      f->bStart->click();
      EXPECT_EQ(f->session().lastRun().Refusal, fit::FitRefusal::None);
      ASSERT_TRUE(f->bDeviation->isEnabled());
      onModal<QDialog>([](QDialog& d) { d.reject(); });
      f->bDeviation->click();
      EXPECT_GT(f->session().FitDeviationCount, 0);
      f->bFit->click();
      EXPECT_NE(w->state().ResidualSlot, 0) << "no fit was drawn";
      EXPECT_FALSE(boxes.sawText("The trace does not vary: it cannot determine the parameters."));
      if (c.in == kCustom && c.names.size() == 3) {
        EXPECT_NEAR(fit::gFormulas[1].ParamValue[1], level, 1e-6);
        EXPECT_NEAR(fit::gFormulas[1].ParamValue[2], 0, 1e-6);
      }
      delete f;
      graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
      delete w;
    }
  }
}

TEST_F(FitWindowsTest, UndoAfterAFitAddsBackTheLineSubtracted) {
  Graph1* w = open(Decay);
  const std::vector<double> y = w->Plots().Slot[1].Y;
  w->BaselineCompute->trigger();
  w->BLCompute(2);
  w->DoBLSubstract();
  BaselineDialogWindow()->close();
  w->Plots().ActiveSlot = 1;
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  s->bStart->click();  // base line 1 now comes from the fit
  w->Plots().ActiveSlot = 1;
  w->UndoBLSubstract();
  for (int i : {1, 250, 501}) EXPECT_NEAR(w->Plots().Slot[1].Y[i], y[i], 1e-5) << i;
}

}  // namespace
}  // namespace analysis

namespace analysis {
namespace {

TEST_F(FitWindowsTest, LogarithmicXShowsThePositiveResidualTail) {
  Graph1* w = open(Decay);
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  s->bStart->click();
  ASSERT_EQ(w->cwgrapherr->plotPointCount(1), 501);
  MsgBoxAnswerer yes({platform::MsgResult::Yes});  // cut the X at or below 0
  w->mXLog->trigger();
  ASSERT_TRUE(w->mXLog->isChecked());
  EXPECT_EQ(w->Fields.ResidualFirst, 2);  // X = 0 has no logarithm
  EXPECT_EQ(w->cwgrapherr->plotPointCount(1), 500);
  EXPECT_TRUE(w->cwgrapherr->axisLog(graph::GraphWidget::kXAxis));
  EXPECT_FALSE(w->mBaseline->isEnabled());
  EXPECT_EQ(w->Fields.BaselineShown[1], 0);
  w->mXLinear->trigger();
  EXPECT_EQ(w->Fields.ResidualFirst, 1);
  EXPECT_EQ(w->cwgrapherr->plotPointCount(1), 501);
}

}  // namespace
}  // namespace analysis

namespace analysis {
namespace {

// When a run ends the panel shows the sum of squares at the values the window now holds, not the
// last progress value of the run.
TEST_F(FitWindowsTest, SumPanelAfterStartIsTheSumAtTheValuesHeld) {
  std::vector<double> x, y;
  for (int i = 0; i <= 200; ++i) {
    x.push_back(i * 0.01);
    y.push_back(0.5 + 2 * std::exp(-3 * x.back()));
  }
  {
    Graph1* w = openTrace(x, y, 2);
    w->mSimplex->trigger();
    SimplexWindow* s = fitWindow<SimplexWindow>();
    ASSERT_NE(s, nullptr);
    s->bStart->click();
    EXPECT_EQ(s->PanelChi2->text().toStdString(), HeldSumText(s->session(), "Exponential"));
    delete s;
  }
  {
    Graph1* w = openTrace(x, y, 2);
    w->mOrder2->trigger();
    Order2Window* o = fitWindow<Order2Window>();
    ASSERT_NE(o, nullptr);
    o->bStart->click();
    EXPECT_EQ(o->PanelChi2->text().toStdString(), HeldSumText(o->session(), "Second Order"));
  }
}

// A trace holding NaN or an infinite value cannot be fitted: Start says so in one message and
// the parameters stay as they were; Fit after it gives the same message, writes no sum of squares
// and draws nothing, and the values behind the boxes stay the ones the user typed.
TEST_F(FitWindowsTest, ATraceWithNaNIsRefusedWithOneMessage) {
  const std::string message = "The trace holds values that are not numbers.";
  for (const double bad : {std::nan(""), HUGE_VAL}) {
    std::vector<double> x, y;
    for (int i = 0; i < 10; ++i) {
      x.push_back(i * 0.2);
      y.push_back(i == 6 ? bad : 0.5 + 2 * std::exp(-3 * x.back()));
    }
    for (const bool order2 : {false, true}) {
      SCOPED_TRACE(std::string(order2 ? "second order, " : "multi-exponential, ") +
                   (std::isnan(bad) ? "NaN" : "Inf"));
      Graph1* w = openTrace(x, y, 2);
      MsgBoxAnswerer boxes;
      (order2 ? w->mOrder2 : w->mSimplex)->trigger();
      FitWindowBase* f = order2 ? static_cast<FitWindowBase*>(fitWindow<Order2Window>())
                                : fitWindow<SimplexWindow>();
      ASSERT_NE(f, nullptr);
      // Typed values, and what the session holds for them in the trace's units.
      std::vector<std::pair<QLineEdit*, double>> typed;
      const fit::ExpFitRecord& r = f->session().Fit;
      if (order2) {
        auto* o = static_cast<Order2Window*>(f);
        typed = {{o->tParam[1], 0.25}, {o->tParam[2], 0.5}, {o->tParam[3], 2}, {o->tParam[4], 3}};
      } else {
        auto* sw = static_cast<SimplexWindow*>(f);
        typed = {{sw->tOffset, 0.5}, {sw->tSlope, 0.25}, {sw->tAmpl[1], 2}, {sw->tK[1], 3}};
      }
      for (auto& [box, v] : typed) box->setText(QString::number(v));
      boxes.clear();
      const auto shown = [f] {
        std::vector<std::string> texts;
        for (QLineEdit* box : f->findChildren<QLineEdit*>())
          texts.push_back(box->text().toStdString());
        return texts;
      };
      const std::vector<std::string> before = shown();
      f->bStart->click();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{message});
      EXPECT_EQ(shown(), before);
      EXPECT_FALSE(f->bStart->isChecked());
      EXPECT_FALSE(f->bDeviation->isEnabled());

      f->bFit->click();
      EXPECT_EQ(boxes.texts(), (std::vector<std::string>{message, message}));
      EXPECT_EQ(f->PanelChi2->text(), QString());
      EXPECT_EQ(w->state().ResidualSlot, 0) << "no fit drawn";
      const std::vector<double> held = {r.Scale * r.Param[1], r.Scale * r.Param[2],
                                        r.Scale * r.Param[3], r.Param[4]};
      for (std::size_t k = 0; k < typed.size(); ++k) {
        EXPECT_EQ(typed[k].first->text(), QString::number(typed[k].second)) << k;
        EXPECT_DOUBLE_EQ(held[k], typed[k].second) << k;
      }
      delete f;
    }
  }
}

// Data far from one either way are fitted as data near one are, without a message. Too large to
// square in the trace's units: the sum of squares is shown in the trace's units (beyond the
// largest double here), and the drawn fit and its report carry the whole values. Far below one
// (currents in amperes, the far end of the doubles): their sums of squares neither stop the
// simplex at its first vertices nor underflow.
TEST_F(FitWindowsTest, DataFarFromOneAreFittedOnTheirScale) {
  for (const double small : {1e200, 1e-9, 1e-150, 1e-300}) {
    SCOPED_TRACE(small);
    const bool big = small > 1;
    const double within = big ? 1e-5 : 1e-4;
    auto fitted = [](Graph1* w, double within) {
      const int slot = w->state().ResidualSlot;
      EXPECT_NE(slot, 0) << "no fit drawn";
      if (slot == 0) return;
      for (int i : {1, 250, 501})
        EXPECT_NEAR(w->Plots().Slot[slot].Y[i] / w->Plots().Slot[1].Y[i], 1, within) << i;
    };
    const double simplexCurve = big ? 1e-6 : 1e-4;
    {
      Graph1* w = open([small](double x) { return small * (2 * std::exp(-0.3 * x) + 0.5); });
      MsgBoxAnswerer boxes;
      w->mSimplex->trigger();
      SimplexWindow* s = fitWindow<SimplexWindow>();
      ASSERT_NE(s, nullptr);
      s->bStart->click();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
      EXPECT_NEAR(s->tAmpl[1]->text().toDouble() / small, 2, within);
      EXPECT_NEAR(s->tK[1]->text().toDouble(), 0.3, within);
      EXPECT_NEAR(s->tOffset->text().toDouble() / small, 0.5, within);
      if (big) {
        const std::string sum = s->PanelChi2->text().toStdString();
        EXPECT_EQ(sum, HeldSumText(s->session(), "Exponential"));
        EXPECT_NE(sum.find('e'), std::string::npos) << sum;
        // Start draws its fit.
        fitted(w, simplexCurve);
        const int fitSlot = w->state().ResidualSlot;
        ASSERT_NE(fitSlot, 0);
        const data::DataSet& drawn = w->Plots().Slot[fitSlot];
        EXPECT_NE(drawn.Header.Comment.find("c1=2e200"), std::string::npos) << drawn.Header.Comment;
        onModal<SimplexDev>([](SimplexDev& d) { d.bClose->click(); });
        s->bDeviation->click();
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
        EXPECT_EQ(s->session().FitDeviationCount, 4);
        for (int k = 1; k <= 4; ++k)
          EXPECT_TRUE(std::isfinite(s->session().FitDeviations[k])) << k;
      }
      s->bFit->click();
      fitted(w, simplexCurve);
      delete s;
      graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
      delete w;
    }
    {
      Graph1* w = open([small](double x) { return small * (0.1 * x + 0.5 + 1 / (1 + 3 * x)); });
      MsgBoxAnswerer boxes;
      w->mOrder2->trigger();
      Order2Window* o = fitWindow<Order2Window>();
      ASSERT_NE(o, nullptr);
      o->bStart->click();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
      const fit::ExpFitRecord& r = o->session().Fit;
      EXPECT_NEAR(r.Scale * r.Param[3] / small, 1, 1e-2);
      EXPECT_NEAR(r.Param[4], 3, 5e-2);
      EXPECT_EQ(o->PanelChi2->text().toStdString(), HeldSumText(o->session(), "Second Order"));
      o->bFit->click();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
      fitted(w, big ? 1e-3 : 1e-4);
      delete o;
      graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
      delete w;
    }
    // A user formula's data too large to square are refused (CustomFitTest).
    if (big) continue;
    // A user formula, its start typed in the trace's units; then a straight line over a trace
    // without variation.
    const struct {
      const char* formula;
      std::vector<std::string> names;
      std::vector<double> start, want;  // each in units of `small` where `inTrace`
      std::vector<bool> inTrace;
      std::function<double(double)> y;
    } formulas[] = {
        {"A*exp(-k*x)+B", {"", "A", "k", "B"}, {0, 1.5, 0.2, 0.4}, {0, 2, 0.3, 0.5},
         {false, true, false, true}, [](double x) { return 2 * std::exp(-0.3 * x) + 0.5; }},
        {"a + b*x", {"", "a", "b"}, {0, 1, 1}, {0, 3, 0}, {false, true, true},
         [](double) { return 3.0; }},
    };
    for (const auto& c : formulas) {
      SCOPED_TRACE(c.formula);
      fxtest::UseFormula(c.formula, c.names);
      fit::gFormulas[1].ParamValue = c.start;
      for (std::size_t k = 1; k < c.start.size(); ++k)
        if (c.inTrace[k]) fit::gFormulas[1].ParamValue[k] *= small;
      fit::gFormulas[1].ParamLocked.assign(c.names.size(), 0);
      Graph1* w = open([&c, small](double x) { return small * c.y(x); });
      MsgBoxAnswerer boxes;
      OpenSplxWindow(w);
      FitWindowBase* f = SplxWindow();
      ASSERT_NE(f, nullptr);
      f->bStart->click();
      if (small < 1e-200) {
        // The start simplex steps each parameter by 1 in the trace's units: 1e300 times the data,
        // whose squares no unit of sums holds beside the data's own. The run says so; it does not
        // give a fit that it never reached.
        EXPECT_NE(boxes.texts(), std::vector<std::string>{});
      } else {
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
      }
      const std::vector<double>& got = fit::gFormulas[1].ParamValue;
      if (small < 1e-200) {
        delete f;
        graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
        delete w;
        continue;
      }
      for (std::size_t k = 1; k < c.want.size(); ++k)
        EXPECT_NEAR(c.inTrace[k] ? got[k] / small : got[k], c.want[k], 1e-4) << c.names[k];
      f->bFit->click();
      fitted(w, 1e-4);
      delete f;
      graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
      delete w;
    }
  }
}

TEST_F(FitWindowsTest, Order2StartScalesABCAndKeepsD) {
  Graph1* w = open([](double x) { return 0.1 * x + 0.5 + 1 / (1 + 3 * x); });
  w->mOrder2->trigger();
  Order2Window* o = fitWindow<Order2Window>();
  ASSERT_NE(o, nullptr);
  fit::ExpFitRecord& r = o->session().Fit;
  r.Scale = 1000;
  gOrder2AutoEstimate = {2, 5, 3, 0.5f};
  // "2nd Order" asked for without a drawn fit: the estimate, on screen and at OK.
  gOrder2StartMode = "2nd Order";
  onModal<Order2Start>([](Order2Start& d) {
    EXPECT_FALSE(d.OptOrder2->isEnabled());
    EXPECT_TRUE(d.OptAuto->isChecked());
    EXPECT_EQ(d.lParam[2]->text(), "5");
    d.bOK->click();
  });
  o->bInit->click();
  EXPECT_DOUBLE_EQ(r.Param[1], 0.002);
  EXPECT_DOUBLE_EQ(r.Param[3], 0.003);
  EXPECT_DOUBLE_EQ(r.Param[4], 0.5);
  EXPECT_EQ(o->tParam[1]->text(), "2");
  EXPECT_EQ(o->tParam[4]->text(), "0.5");

  // After a drawn fit the previous values are offered; Cancel keeps the method chosen.
  gOrder2FitDrawn = -1;
  gOrder2FitValues = {1, 2, 3, 4};
  gOrder2StartMode = "Auto-estimate";
  onModal<Order2Start>([](Order2Start& d) {
    EXPECT_TRUE(d.OptOrder2->isEnabled());
    d.OptOrder2->click();
    EXPECT_EQ(d.lParam[4]->text(), "4");
    d.bCancel->click();
  });
  o->bInit->click();
  EXPECT_EQ(gOrder2StartMode, "2nd Order");
  EXPECT_DOUBLE_EQ(r.Param[4], 0.5);
  onModal<Order2Start>([](Order2Start& d) {
    EXPECT_TRUE(d.OptOrder2->isChecked());
    d.bOK->click();
  });
  o->bInit->click();
  EXPECT_DOUBLE_EQ(r.Param[4], 4);
  EXPECT_DOUBLE_EQ(r.Param[3], 0.003);
}

TEST_F(FitWindowsTest, SimplexStartSpreadsTheEstimateAndOffersTheLastFitAtItsOrder) {
  Graph1* w = open(Decay);
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  s->session().Fit.Scale = 4;
  gExpAutoEstimate = {0.5f, 0.01f, 50, 2};
  onModal<SimplexStart>([](SimplexStart& d) {
    EXPECT_FALSE(d.OptSimplex->isEnabled());  // no fit drawn yet
    EXPECT_TRUE(d.OptAuto->isChecked());
    d.IncExpOrder->click();
    d.IncExpOrder->click();
    ASSERT_EQ(d.order(), 3);
    EXPECT_EQ(d.LabelA[3]->text(), "0.66666667");
    EXPECT_EQ(d.LabelK[1]->text(), "5");
    EXPECT_EQ(d.LabelK[3]->text(), "500");
    for (int i = 0; i < 5; ++i) d.IncExpOrder->click();
    EXPECT_EQ(d.order(), 6);
    EXPECT_TRUE(d.LabelA[6]->isVisibleTo(&d));
    for (int i = 0; i < 8; ++i) d.DecExpOrder->click();
    EXPECT_EQ(d.order(), 0);
    EXPECT_FALSE(d.PanelExp->isVisibleTo(&d));
    d.IncExpOrder->click();
    d.IncExpOrder->click();
    d.bOK->click();
  });
  s->bInit->click();
  const fit::ExpFitRecord& start = fit::gExpFitStart;
  EXPECT_EQ(start.ExpCount, 2);
  EXPECT_DOUBLE_EQ(start.Param[1], 0.5 / 4);
  EXPECT_DOUBLE_EQ(start.Param[3], 1.0 / 4);
  EXPECT_NEAR(start.Param[4], 50 / std::sqrt(10.0), 1e-4);
  EXPECT_EQ(start.Param[7], 0);
  EXPECT_EQ(s->ExpOrder, 2);
  EXPECT_EQ(s->PanelOrder->text(), "2");
  EXPECT_NEAR(s->tAmpl[1]->text().toDouble(), 1, 1e-6);

  // Order 0: only slope and offset, every amplitude and rate zero.
  onModal<SimplexStart>([](SimplexStart& d) {
    d.DecExpOrder->click();
    d.DecExpOrder->click();
    d.bOK->click();
  });
  s->bInit->click();
  for (int k = 3; k <= 14; ++k) EXPECT_EQ(fit::gExpFitStart.Param[k], 0) << k;
  EXPECT_EQ(s->ExpOrder, 0);

  // A previous fit of one exponential: offered at order 1 only, copied unchanged.
  gExpFitDrawn = -1;
  gExpStartMode = "Simplex";
  fit::gExpFitPrevious = fit::ExpFitRecord{};
  fit::gExpFitPrevious.ExpCount = 1;
  fit::gExpFitPrevious.Param[1] = 0.125;
  fit::gExpFitPrevious.Param[3] = 0.3;
  fit::gExpFitPrevious.Param[4] = 7;
  onModal<SimplexStart>([](SimplexStart& d) {
    EXPECT_FALSE(d.OptSimplex->isEnabled());  // order 0 is not the previous fit's
    d.IncExpOrder->click();
    EXPECT_TRUE(d.OptSimplex->isEnabled());
    d.OptSimplex->click();
    EXPECT_EQ(d.lOffset->text(), "0.5");  // shown with the current scale
    d.IncExpOrder->click();
    EXPECT_EQ(d.order(), 1);  // other orders refused while the last fit is chosen
    d.bOK->click();
  });
  s->bInit->click();
  EXPECT_EQ(fit::gExpFitStart.Param, fit::gExpFitPrevious.Param);
  EXPECT_EQ(s->ExpOrder, 1);
}

// Init's estimates of data far below one are those of the same data near one, scaled: in the
// dialog and in the window's start after OK (single-precision fields cannot hold them).
TEST_F(FitWindowsTest, InitEstimatesDataFarBelowOneAsDataNearOne) {
  auto y = [](double x) { return 0.1 + 0.8 * std::exp(-3 * x) + 0.6 * std::exp(-0.5 * x); };
  auto y2 = [](double x) { return 0.1 * x + 0.5 + 1 / (1 + 3 * x); };
  struct Shown {
    std::vector<double> dialog, boxes;
  };
  auto simplexInit = [&](double scale) {
    Shown out;
    Graph1* w = open([&](double x) { return scale * y(x); });
    w->mSimplex->trigger();
    SimplexWindow* s = fitWindow<SimplexWindow>();
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return out;
    onModal<SimplexStart>([&out](SimplexStart& d) {
      d.IncExpOrder->click();
      for (QLabel* l : {d.lOffset, d.LabelA[1], d.LabelK[1], d.LabelA[2], d.LabelK[2]})
        out.dialog.push_back(l->text().toDouble());
      d.bOK->click();
    });
    s->bInit->click();
    // The boxes write "0" below 1e-40; the values they stand for are the window's start.
    const fit::ExpFitRecord& r = s->session().Fit;
    out.boxes = {r.Scale * r.Param[1], r.Scale * r.Param[3], r.Param[4], r.Scale * r.Param[5],
                 r.Param[6]};
    delete s;
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
    return out;
  };
  auto order2Init = [&](double scale) {
    Shown out;
    Graph1* w = open([&](double x) { return scale * y2(x); });
    w->mOrder2->trigger();
    Order2Window* o = fitWindow<Order2Window>();
    EXPECT_NE(o, nullptr);
    if (o == nullptr) return out;
    gOrder2StartMode = "Auto-estimate";
    onModal<Order2Start>([&out](Order2Start& d) {
      for (int i = 1; i <= 4; ++i) out.dialog.push_back(d.lParam[i]->text().toDouble());
      d.bOK->click();
    });
    o->bInit->click();
    for (int i = 1; i <= 4; ++i) out.boxes.push_back(o->tParam[i]->text().toDouble());
    delete o;
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
    return out;
  };
  const Shown simplexNear = simplexInit(1), order2Near = order2Init(1);
  ASSERT_EQ(simplexNear.dialog.size(), 5u);
  ASSERT_EQ(order2Near.dialog.size(), 4u);
  for (const double small : {1e-40, 1e-300}) {
    SCOPED_TRACE(small);
    const Shown simplex = simplexInit(small), order2 = order2Init(small);
    ASSERT_EQ(simplex.dialog.size(), 5u);
    ASSERT_EQ(order2.dialog.size(), 4u);
    // Amplitudes, offsets and slopes scale; rates and d do not.
    for (std::size_t k = 0; k < 5; ++k) {
      const double unit = k == 2 || k == 4 ? 1 : small;
      EXPECT_NEAR(simplex.dialog[k] / unit, simplexNear.dialog[k], 1e-5 * std::fabs(simplexNear.dialog[k]) + 1e-9) << k;
      EXPECT_NEAR(simplex.boxes[k] / unit, simplexNear.boxes[k], 1e-5 * std::fabs(simplexNear.boxes[k]) + 1e-9) << k;
    }
    for (std::size_t k = 0; k < 4; ++k) {
      const double unit = k == 3 ? 1 : small;
      EXPECT_NEAR(order2.dialog[k] / unit, order2Near.dialog[k], 1e-5 * std::fabs(order2Near.dialog[k]) + 1e-9) << k;
      EXPECT_NEAR(order2.boxes[k] / unit, order2Near.boxes[k], 1e-5 * std::fabs(order2Near.boxes[k]) + 1e-9) << k;
    }
  }
}

// Start runs from the values the window shows: those Init took over stay what is fitted (here
// locked, so the run leaves them as they were), and only an empty box takes the estimate.
TEST_F(FitWindowsTest, StartRunsFromTheValuesTheWindowShows) {
  Graph1* w =
      open([](double x) { return 0.1 + 0.8 * std::exp(-3 * x) + 0.6 * std::exp(-0.5 * x); });
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  onModal<SimplexStart>([](SimplexStart& d) {
    d.IncExpOrder->click();
    ASSERT_EQ(d.order(), 2);
    d.bOK->click();
  });
  s->bInit->click();
  ASSERT_EQ(s->ExpOrder, 2);
  s->FixOffset->setChecked(true);
  for (int i = 1; i <= 2; ++i) {
    s->FixAmpl[i]->setChecked(true);
    s->FixK[i]->setChecked(true);
  }
  std::vector<double> before;
  for (int i = 1; i <= 2; ++i) {
    before.push_back(s->tAmpl[i]->text().toDouble());
    before.push_back(s->tK[i]->text().toDouble());
  }
  ASSERT_GT(std::fabs(before[1] - gExpAutoEstimate[2]), 1e-3) << "Init's k1 is not the estimate";
  s->tOffset->clear();  // no value: the estimate
  s->bStart->click();
  ASSERT_FALSE(s->bStart->isChecked());
  EXPECT_EQ(s->session().Fit.ExpCount, 2);
  std::vector<double> after;
  for (int i = 1; i <= 2; ++i) {
    after.push_back(s->tAmpl[i]->text().toDouble());
    after.push_back(s->tK[i]->text().toDouble());
  }
  for (std::size_t j = 0; j < before.size(); ++j)
    EXPECT_NEAR(after[j], before[j], 1e-6 * std::max(1.0, std::fabs(before[j]))) << j;
  EXPECT_NEAR(s->tOffset->text().toDouble(), gExpAutoEstimate[0], 1e-5);
}

// The residual graph labels its Y axis in the format the fit chose for its step (".###": at
// most three decimals), whatever the main graph's format.
TEST_F(FitWindowsTest, ResidualLabelsFollowTheFitsFormat) {
  Graph1* w = open([](double x) { return Decay(x) + 0.0003 * std::sin(40 * x); });
  w->mSimplex->trigger();
  SimplexWindow* s = fitWindow<SimplexWindow>();
  ASSERT_NE(s, nullptr);
  s->bStart->click();
  graph::GraphWidget& r = *w->cwgrapherr;
  ASSERT_TRUE(r.isVisibleTo(w));
  ASSERT_EQ(r.axisLabelFormat(graph::GraphWidget::kYAxis), QStringLiteral(".###"));
  ASSERT_LT(r.axisMajorTickInterval(graph::GraphWidget::kYAxis), 0.001);
  w->show();
  QApplication::processEvents();
  r.replotNow();
  const QStringList labels = r.axisTickLabels(graph::GraphWidget::kYAxis);
  ASSERT_FALSE(labels.isEmpty());
  for (const QString& label : labels) {
    const qsizetype dot = label.indexOf(QLatin1Char('.'));
    if (dot < 0 || label.contains(QLatin1Char('e'))) continue;
    EXPECT_LE(label.size() - dot - 1, 3) << label.toStdString();
  }
}

TEST_F(FitWindowsTest, DeviationWindowsLayouts) {
  std::vector<double> shown(15);
  for (int k = 1; k <= 14; ++k) shown[k] = k;
  SimplexDev none(nullptr, shown, 0);
  EXPECT_FALSE(none.PanelExp->isVisibleTo(&none));
  EXPECT_EQ(none.lSlope->text(), "2");
  SimplexDev six(nullptr, shown, 6);
  EXPECT_TRUE(six.LabelK[6]->isVisibleTo(&six));
  EXPECT_EQ(six.LabelK[6]->text(), "14");
  EXPECT_GT(six.sizeHint().height(), none.sizeHint().height());
  shown[2] = 0;  // a locked parameter
  Order2Dev o(nullptr, shown);
  EXPECT_EQ(o.lDev[2]->text(), "0");
  EXPECT_EQ(o.lDev[4]->text(), "4");
}

}  // namespace
}  // namespace analysis
