// The user-formula editor and the custom-formula fit window: save refusals and replacement,
// erase, print, the fit of a known formula with locks and deviations, Stop, Init, Edit, and the
// greyed command while the window is open.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <deque>
#include <functional>

#include "analysis/analysis_state.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/custom_fit_window.h"
#include "analysis/ui/formula_editor.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "data/data_state.h"
#include "fit/fit_state.h"
#include "fit/formula_compiler.h"
#include "fit/lu_decomp.h"
#include "graph/graph_state.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "test_paths.h"

namespace analysis {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

template <class T>
void OnModal(std::function<void(T&)> answer) {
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

// A key pressed in a box, as the keyboard sends it.
void Press(QWidget* box, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(box, &press);
}
void Type(QWidget* box, const char* text) {
  for (const char* c = text; *c; ++c) Press(box, 0, QString(QChar(*c)));
}

fit::UserFormula Formula(const std::string& name, const std::string& text,
                         std::vector<std::string> names, std::vector<double> values) {
  fit::UserFormula f;
  f.Name = name;
  f.Formula = text;
  f.NbParam = static_cast<std::int16_t>(names.size());
  names.insert(names.begin(), "");
  values.insert(values.begin(), 0.0);
  f.ParamName = names;
  f.ParamValue = values;
  f.ParamLocked.assign(names.size(), 0);
  return f;
}

class CustomFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graph::gMainWindowServices = graph::MainWindowServices{};
    RegisterAnalysisWindow();
    fit::gFormulas = {fit::UserFormula{},
                      Formula("decay", "A*exp(-k*x)+B", {"A", "k", "B"}, {1, 1, 0}),
                      Formula("line", "a*x+b", {"a", "b"}, {1, 1})};
    fit::gFormulaCount = 2;
    fit::gCurrentFormula = 1;
    compile();
  }
  void TearDown() override {
    if (splx* s = SplxWindow()) delete s;
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    graph::gPrintToPdfOnly = false;
    graph::gAskPdfPath = nullptr;
    platform::RemoveInstalledParts();
  }
  static void compile() {
    std::string token;
    std::int16_t e = 0, s = 0;
    fit::CompileFormula(token, e, s);
  }

  // A window holding y = 2 exp(-3 x) + 0.5 plus a small deterministic noise on 0..2 s, or
  // other values of sample i at x.
  Graph1* openTrace(const std::function<double(int, double)>& other = {}) {
    data::DataSet& d = graph::gPlotExchange.Slot[1];
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
    for (int i = 0; i <= 200; ++i) {
      const double x = i * 0.01;
      d.X.push_back(x);
      d.Y.push_back(other ? other(i, x)
                          : 2 * std::exp(-3 * x) + 0.5 + 0.002 * std::sin(i * 12.9898));
    }
    d.PointCount = 201;
    d.FileName = "Kinetic";
    d.Header.XUnit = "s";
    d.Header.YUnit = "Volts";
    d.Header.XAscending = -1;
    graph::gPlotExchange.SlotOrder[1] = 1;
    graph::gPlotExchange.PlotCount = 1;
    auto* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
    double xMax = 2, xMin = 0, yMax = 3, yMin = 0;
    graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
    graph::SetYAxisRange(*w->CWGraph1, yMax, yMin);
    graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
    return w;
  }

  fxtest::TempDir dir;
};

// ----- Editor ------------------------------------------------------------------------------------

TEST_F(CustomFitTest, SaveRefusalsChangeNothingStoredAndKeepTheTexts) {
  struct Case {
    const char* name;
    const char* formula;
    const char* param;
    const char* message;
  } cases[] = {
      {"", "a*x", "a", "Empty formula name !"},
      {"n", "   ", "a", "Empty formula !"},
      {"n", "a*x", "Exp", "Bad Variable Name !"},
      {"n", "a*exp(-k*x)", "a", "Formula error\r\nk : unknown variable or operateur !"},
      {"n", "(a*x", "a", "Formula wrong number of parenthesis !"},
      {"n", "a*x*2,5", "a", "Formula error\r\n2,5 : unknown variable or operateur !"},
  };
  for (const Case& c : cases) {
    EditSplx e;
    e.bNew_Click();
    e.tName->setText(c.name);
    e.tFormula->setText(c.formula);
    e.tLabel[1]->setText(c.param);
    MsgBoxAnswerer boxes;
    EXPECT_FALSE(e.bSave_Click());
    ASSERT_FALSE(boxes.shown().empty()) << c.message;
    EXPECT_EQ(boxes.shown().back().text, c.message);
    EXPECT_EQ(boxes.shown().back().title, " Simplex Formula");
    EXPECT_EQ(fit::gFormulaCount, 2);
    EXPECT_EQ(fit::gFormulas[1].Formula, "A*exp(-k*x)+B");
    EXPECT_EQ(e.tName->text(), c.name);
    EXPECT_EQ(e.ListFormula->count(), 2);
  }
}

TEST_F(CustomFitTest, TooLongFormulaIsRefusedAndLongCommentsWarned) {
  EditSplx e;
  e.bNew_Click();
  e.tName->setText("long");
  e.tFormula->setText(QString("a") + QString(" +a").repeated(100));
  e.tLabel[1]->setText("a");
  MsgBoxAnswerer boxes;
  EXPECT_FALSE(e.bSave_Click());
  EXPECT_TRUE(boxes.sawText("Formula too long (254 characters at most) !"));
  e.tFormula->setText("a*x");
  e.tComments->setPlainText("1\n2\n3\n4\n5");
  EXPECT_TRUE(e.bSave_Click());
  EXPECT_TRUE(
      boxes.sawText("Only the first four lines of 254 characters of the comments are kept."));
  EXPECT_EQ(fit::gFormulaCount, 3);
}

TEST_F(CustomFitTest, ReplaceAnswersAndErase) {
  EditSplx e;  // shows "decay"
  ASSERT_EQ(e.tName->text(), "decay");
  e.tFormula->setText("A*exp(-k*x)");
  {
    MsgBoxAnswerer boxes({MsgResult::Cancel});
    EXPECT_FALSE(e.bSave_Click());
    EXPECT_TRUE(boxes.sawText("Replace decay formula ?"));
    EXPECT_EQ(fit::gFormulas[1].Formula, "A*exp(-k*x)+B");
  }
  {
    MsgBoxAnswerer boxes({MsgResult::Yes});
    EXPECT_TRUE(e.bSave_Click());
    EXPECT_EQ(fit::gFormulaCount, 2);
    EXPECT_EQ(fit::gFormulas[1].Formula, "A*exp(-k*x)");
  }
  {
    // Yes to a formula that does not compile: the stored one stays as it was.
    e.tFormula->setText("A*exp(-q*x)");
    MsgBoxAnswerer boxes({MsgResult::Yes});
    EXPECT_FALSE(e.bSave_Click());
    EXPECT_EQ(fit::gFormulas[1].Formula, "A*exp(-k*x)");
    EXPECT_EQ(e.tFormula->text(), "A*exp(-q*x)");
  }
  {
    e.tFormula->setText("A*x");
    MsgBoxAnswerer boxes({MsgResult::No});
    EXPECT_TRUE(e.bSave_Click());
    EXPECT_EQ(fit::gFormulaCount, 3);
    EXPECT_EQ(fit::gFormulas[3].Name, "decay");
    EXPECT_EQ(e.ListFormula->count(), 3);
  }
  {
    MsgBoxAnswerer boxes({MsgResult::Ok});
    e.bErase_Click();
    EXPECT_TRUE(boxes.sawText("Erase decay formula ?"));
    EXPECT_EQ(fit::gFormulaCount, 2);
    EXPECT_EQ(e.ListFormula->count(), 2);
    EXPECT_EQ(fit::gFormulas[2].Name, "line");
  }
}

// A formula that does not compile, saved under the name of a stored one, is refused before the
// question whether to replace that one: no Yes leads to the refusal.
TEST_F(CustomFitTest, AFormulaThatDoesNotCompileIsRefusedBeforeTheReplaceQuestion) {
  EditSplx e;  // shows "decay"
  e.tFormula->setText("A*exp(-q*x)");
  MsgBoxAnswerer boxes({MsgResult::Yes});
  EXPECT_FALSE(e.bSave_Click());
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"Formula error\r\nq : unknown variable or operateur !"});
  EXPECT_EQ(fit::gFormulas[1].Formula, "A*exp(-k*x)+B");
  EXPECT_EQ(e.tFormula->text(), "A*exp(-q*x)");
}

TEST_F(CustomFitTest, PrintWritesAPdf) {
  graph::gPrintToPdfOnly = true;
  const QString path = QString::fromStdString(dir.file("formula.pdf"));
  graph::gAskPdfPath = [path](const QString&, const QString&) { return path; };
  EditSplx e;
  e.bPrint_Click();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

TEST_F(CustomFitTest, ClosingAsksOnlyAfterAnEdit) {
  {
    EditSplx e;
    MsgBoxAnswerer boxes;
    e.close();
    EXPECT_TRUE(boxes.shown().empty());
  }
  EditSplx e;
  e.tName->setText("x");
  emit e.tName->textEdited("x");
  MsgBoxAnswerer boxes({MsgResult::Cancel});
  e.close();
  // The question names the formula the boxes hold.
  EXPECT_TRUE(boxes.sawText("Current formula not saved !\r\nSave x formula ?"));
  EXPECT_TRUE(e.isVisible() || !e.result());
}

// Closing over changed boxes, by the Close button or by Escape: Yes whose save is refused (no name)
// keeps the dialog open with the boxes as typed, the refusal said; Cancel keeps them too; No lets
// them go.
TEST_F(CustomFitTest, CloseKeepsChangedBoxesUnlessTheyGoOrWereSaved) {
  const std::string question = "Current formula not saved !\r\nSave  formula ?";
  const struct {
    const char* how;
    std::function<void(EditSplx&)> close;
  } closes[] = {
      {"Close", [](EditSplx& e) { e.bClose->click(); }},
      {"Escape",
       [](EditSplx& e) {
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&e, &escape);
       }},
  };
  const struct {
    const char* what;
    std::deque<MsgResult> answers;
    std::vector<std::string> said;
    bool kept;
  } answers[] = {
      {"Yes, refused", {MsgResult::Yes, MsgResult::Ok}, {question, "Empty formula name !"}, true},
      {"Cancel", {MsgResult::Cancel}, {question}, true},
      {"No", {MsgResult::No}, {question}, false},
  };
  for (const auto& c : closes) {
    for (const auto& a : answers) {
      SCOPED_TRACE(std::string(c.how) + ", " + a.what);
      EditSplx e;
      e.show();
      e.tName->clear();
      emit e.tName->textEdited(QString());
      MsgBoxAnswerer boxes(a.answers);
      c.close(e);
      EXPECT_EQ(boxes.texts(), a.said);
      EXPECT_EQ(e.isVisible(), a.kept);
      // Kept, the boxes are still asked about at the next close.
      if (a.kept) {
        EXPECT_TRUE(e.modified());
      }
      EXPECT_EQ(e.tName->text(), QString());
      EXPECT_EQ(fit::gFormulas[1].Name, "decay");
      EXPECT_EQ(fit::gFormulaCount, 2);
    }
  }
}

// New, and another formula chosen in the list, over changed boxes ask the close's question first:
// Cancel keeps the boxes and the list on their formula, No lets the command go on, Yes saves the
// boxes first.
TEST_F(CustomFitTest, NewAndAnotherFormulaOverChangedBoxesAskFirst) {
  const std::string question = "Current formula not saved !\r\nSave decay formula ?";
  const struct {
    const char* what;
    std::function<void(EditSplx&)> command;
    QString nameAfter;
  } commands[] = {
      {"New", [](EditSplx& e) { e.bNew->click(); }, ""},
      {"another formula", [](EditSplx& e) { e.ListFormula->setCurrentRow(1); }, "line"},
  };
  const struct {
    const char* what;
    std::deque<MsgResult> answers;
    std::vector<std::string> asked;
    bool kept;
  } answers[] = {
      {"Cancel", {MsgResult::Cancel}, {question}, true},
      {"No", {MsgResult::No}, {question}, false},
      {"Yes", {MsgResult::Yes, MsgResult::Yes}, {question, "Replace decay formula ?"}, false},
  };
  for (const auto& c : commands) {
    for (const auto& a : answers) {
      SCOPED_TRACE(std::string(c.what) + ", " + a.what);
      EditSplx e;
      ASSERT_EQ(e.tName->text(), "decay");
      e.tFormula->setText("A*x");
      emit e.tFormula->textEdited("A*x");
      MsgBoxAnswerer boxes(a.answers);
      c.command(e);
      EXPECT_EQ(boxes.texts(), a.asked);
      EXPECT_EQ(e.tName->text(), a.kept ? QString("decay") : c.nameAfter);
      EXPECT_EQ(e.tFormula->text() == "A*x", a.kept);
      if (a.kept) {
        EXPECT_EQ(e.ListFormula->currentRow(), 0);
      }
      EXPECT_EQ(fit::gFormulas[1].Formula, a.answers.size() == 2 ? "A*x" : "A*exp(-k*x)+B");
      fit::gFormulas[1].Formula = "A*exp(-k*x)+B";
      fit::gCurrentFormula = 1;
    }
  }
}

// What the user typed in the editor opened from the fit window (Tools > Simplex, Edit) is asked
// about before New, another formula chosen in the list, Escape or Close puts something in its
// place, whether or not any formula is stored yet, and the question names the formula the boxes
// hold, not the one stored: Cancel keeps the boxes as typed.
TEST_F(CustomFitTest, TypedFormulaIsAskedAboutByNameBeforeAnyCommandReplacesIt) {
  const std::string question = "Current formula not saved !\r\nSave run2 formula ?";
  const struct {
    const char* what;
    std::vector<fit::UserFormula> stored;
    std::function<void(EditSplx&)> command;
  } cases[] = {
      {"none stored, New", {}, [](EditSplx& e) { e.bNew->click(); }},
      {"none stored, Escape", {}, [](EditSplx& e) { Press(e.tName, Qt::Key_Escape); }},
      {"none stored, Close", {}, [](EditSplx& e) { e.bClose->click(); }},
      {"myfit stored, New",
       {Formula("myfit", "a*x", {"a"}, {1})},
       [](EditSplx& e) { e.bNew->click(); }},
      {"myfit stored, Close",
       {Formula("myfit", "a*x", {"a"}, {1})},
       [](EditSplx& e) { e.bClose->click(); }},
      {"myfit stored, another formula",
       {Formula("myfit", "a*x", {"a"}, {1}), Formula("line", "a*x+b", {"a", "b"}, {1, 1})},
       [](EditSplx& e) { e.ListFormula->setCurrentRow(1); }},
  };
  Graph1* w = openTrace();
  w->mSplx->trigger();
  splx* s = SplxWindow();
  ASSERT_NE(s, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fit::gFormulas.assign(1, fit::UserFormula{});
    fit::gFormulas.insert(fit::gFormulas.end(), c.stored.begin(), c.stored.end());
    fit::gFormulaCount = static_cast<std::int16_t>(c.stored.size());
    fit::gCurrentFormula = c.stored.empty() ? 0 : 1;
    OnModal<EditSplx>([&](EditSplx& e) {
      e.bNew->click();
      Type(e.tName, "run2");
      Type(e.tFormula, "a*x");
      {
        MsgBoxAnswerer boxes({MsgResult::Cancel});
        c.command(e);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{question});
      }
      EXPECT_TRUE(e.isVisible());
      EXPECT_EQ(e.tName->text(), "run2");
      EXPECT_EQ(e.tFormula->text(), "a*x");
      // Let go, the editor closes with nothing stored.
      MsgBoxAnswerer boxes({MsgResult::No});
      e.close();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{question});
    });
    s->bEdit_Click();
    EXPECT_EQ(fit::gFormulaCount, static_cast<std::int16_t>(c.stored.size()));
  }
}

// ----- Fit window --------------------------------------------------------------------------------

TEST_F(CustomFitTest, FitConvergesLocksAndDeviationsMatchAnIndependentComputation) {
  Graph1* w = openTrace();
  Graph1* other = openTrace();
  w->mSplx->trigger();
  splx* s = SplxWindow();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(w->mSplx->isEnabled());
  EXPECT_FALSE(other->mSplx->isEnabled());
  EXPECT_EQ(s->lName->text(), "decay");
  EXPECT_FALSE(s->bDeviation->isEnabled());
  EXPECT_FALSE(s->bInit->isEnabled());

  s->bStart_Click();
  const fit::UserFormula& f = fit::gFormulas[1];
  EXPECT_NEAR(f.ParamValue[1], 2, 0.01);
  EXPECT_NEAR(f.ParamValue[2], 3, 0.03);
  EXPECT_NEAR(f.ParamValue[3], 0.5, 0.005);
  EXPECT_NEAR(s->tParam[2]->text().toDouble(), f.ParamValue[2], 1e-6);

  // Deviations against J'J of the residuals at the optimum, S0 / (N - F).
  const double A = f.ParamValue[1], k = f.ParamValue[2], B = f.ParamValue[3];
  const fit::FitData& d = s->session().Fit;
  fit::Matrix JtJ(3, 3);
  double s0 = 0;
  for (int i = 1; i <= d.PointCount; ++i) {
    const double x = d.X[i], e = std::exp(-k * x);
    const double g[4] = {0, e, -A * x * e, 1};
    const double r = d.Y[i] - (A * e + B);
    s0 += r * r;
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) JtJ(a, b) += g[a] * g[b];
  }
  fit::Matrix C;
  ASSERT_TRUE(fit::InvertMatrix(JtJ, C, 3));
  OnModal<splxStart>([&](splxStart& dev) {
    EXPECT_FALSE(dev.bOK->isVisibleTo(&dev));
    EXPECT_EQ(dev.windowTitle(), "Standart Deviation");
    EXPECT_EQ(dev.bCancel->text(), "&Close");
    EXPECT_EQ(dev.lParam[2]->text(), "k");
    dev.bCancel->click();
  });
  s->bDeviation_Click();
  ASSERT_EQ(s->session().FitDeviationCount, 3);
  for (int j = 1; j <= 3; ++j) {
    const double expected = std::sqrt(C(j, j) * s0 / (d.PointCount - 3));
    EXPECT_NEAR(s->session().FitDeviations[j], expected, 0.02 * expected) << j;
  }

  // A locked parameter keeps its exact value and shows deviation 0.
  s->tParam[3]->setText("0.4999");
  s->OptLock[3]->setChecked(true);
  s->bStart_Click();
  EXPECT_EQ(f.ParamValue[3], 0.4999);
  OnModal<splxStart>([](splxStart& dev) {
    EXPECT_EQ(dev.lValue[3]->text(), "0");
    dev.bCancel->click();
  });
  s->bDeviation_Click();
  EXPECT_EQ(s->session().FitDeviations[3], 0);

  // Everything locked.
  s->OptLock[1]->setChecked(true);
  s->OptLock[2]->setChecked(true);
  MsgBoxAnswerer boxes;
  s->bStart_Click();
  EXPECT_TRUE(boxes.sawText("No free parameters"));
  EXPECT_FALSE(s->bStart->isChecked());

  s->bClose->click();
  EXPECT_EQ(fit::gSplxOpen, 0);
  EXPECT_EQ(fit::gSplxWindow, 0);
  EXPECT_TRUE(w->mSplx->isEnabled());
  EXPECT_TRUE(other->mSplx->isEnabled());
}

TEST_F(CustomFitTest, StopAtOnceKeepsTheBestVertexAndStartDuringARunIsIgnored) {
  Graph1* w = openTrace();
  w->mSplx->trigger();
  splx* s = SplxWindow();
  ASSERT_NE(s, nullptr);
  std::int16_t seen = 0;
  QTimer::singleShot(0, [&] {
    w->Fields.FittedSlot = 77;
    s->bStart_Click();  // ignored: the data are not prepared again
    seen = w->Fields.FittedSlot;
    s->bStop->click();
  });
  s->bStart_Click();
  EXPECT_EQ(seen, 77);
  EXPECT_FALSE(s->running());
  // The table and the formula hold the same best vertex, no worse than the start.
  const fit::UserFormula& f = fit::gFormulas[1];
  for (int i = 1; i <= 3; ++i)
    EXPECT_DOUBLE_EQ(s->tParam[i]->text().toDouble(),
                     std::stod(core::FormatSignificant(f.ParamValue[i], 8, false)));
  MsgBoxAnswerer none;
  s->close();  // right after a run: no question
  EXPECT_TRUE(none.shown().empty());
}

// Starts that each end on the evaluation budget, each going on from the last one's values, show
// the limit message once.
TEST_F(CustomFitTest, BudgetMessageShowsOnceWhileStartsGoOn) {
  fit::gFormulas[2] =
      Formula("four", "c1*exp(-k1*x)+c2*exp(-k2*x)+c3*exp(-k3*x)+c4*exp(-k4*x)",
              {"c1", "k1", "c2", "k2", "c3", "k3", "c4", "k4"}, {1, 1, 1, 2, 1, 3, 1, 4});
  fit::gCurrentFormula = 2;
  compile();
  // Four exponentials on data of three: the spare term has no minimum to settle at, and Start
  // after Start ends on the evaluation budget.
  Graph1* w = openTrace([](int i, double x) {
    return 0.1 * std::exp(-x) + 0.9 * std::exp(-3 * x) + 1.5 * std::exp(-5 * x) +
           0.001 * std::cos(37.0 * i);
  });
  w->mSplx->trigger();
  splx* s = SplxWindow();
  ASSERT_NE(s, nullptr);
  MsgBoxAnswerer boxes;
  s->bStart_Click();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Max number of iterations (5000) has been reached");
  s->bStart_Click();
  ASSERT_TRUE(s->lastRun().BudgetReached);
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// A formula of more than ten parameters (a damaged profile) is refused at Start: the window has
// ten rows.
TEST_F(CustomFitTest, ElevenParametersAreRefusedAtStart) {
  std::vector<std::string> names;
  std::vector<double> values;
  for (int j = 1; j <= 11; ++j) {
    names.push_back("p" + std::to_string(j));
    values.push_back(j);
  }
  fit::gFormulas[2] = Formula("many", "p1*x+p11", names, values);
  fit::gCurrentFormula = 2;
  Graph1* w = openTrace();
  w->mSplx->trigger();
  splx* s = SplxWindow();
  ASSERT_NE(s, nullptr);
  MsgBoxAnswerer boxes;
  s->bStart_Click();
  EXPECT_TRUE(boxes.sawText("Wrong number of parameters !"));
  EXPECT_FALSE(s->bStart->isChecked());
  EXPECT_EQ(fit::gFormulas[2].ParamValue,
            (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// After Start the panel shows the sum of squares at the values the formula now holds, not the
// last progress value.
TEST_F(CustomFitTest, SumPanelShowsTheSumAtTheValuesHeld) {
  fit::gFormulas[1].ParamValue = {0, 1, 1, 0};  // A, k, B
  Graph1* w = openTrace([](int, double x) { return 0.5 + 2 * std::exp(-3 * x); });
  w->mSplx->trigger();
  splx* s = SplxWindow();
  ASSERT_NE(s, nullptr);
  s->bStart_Click();
  const fit::UserFormula& f = fit::gFormulas[1];
  const fit::FitData& d = s->session().Fit;
  const std::vector<std::int16_t> identity{0, 1, 2, 3};
  const double held = fit::SumOfSquares(f.ParamValue, identity, 3, d, "Custom", 0);
  EXPECT_EQ(s->PanelChi2->text().toStdString(), core::FormatSignificant(held, 4, true));
}

// Data the formula cannot be fitted to: one message naming the cause, the start values kept.
// Fit over data that Start refuses gives the same message and draws nothing.
TEST_F(CustomFitTest, UnfittableDataSayWhyAndKeepTheStartValues) {
  struct Case {
    const char* name;
    fit::UserFormula formula;
    std::function<double(int, double)> trace;
    const char* message;
    bool dataRefused;  // Fit refuses them too
  } const cases[] = {
      {"NaN", Formula("line", "a*x+b", {"a", "b"}, {0, 1}),
       [](int i, double x) { return i == 5 ? std::nan("") : 1 + x; },
       "The trace holds values that are not numbers.", true},
      {"Inf", Formula("line", "a*x+b", {"a", "b"}, {0, 1}),
       [](int i, double x) { return i == 5 ? HUGE_VAL : 1 + x; },
       "The trace holds values that are not numbers.", true},
      // The formula's fit is not scaled: the squares of such values overflow.
      {"1e200", Formula("line", "a*x+b", {"a", "b"}, {0, 1}),
       [](int, double x) { return 1e200 * (1 + x); },
       "The trace holds values too large to be squared.", true},
      // One such value is enough, the last of the range as well as any other.
      {"1e200 at the last point alone", Formula("line", "a*x+b", {"a", "b"}, {0, 1}),
       [](int i, double x) { return i == 200 ? 1e200 : 1 + x; },
       "The trace holds values too large to be squared.", true},
      {"sqrt", Formula("root", "a*sqrt(b-x)", {"a", "b"}, {0, -1}),
       [](int, double x) { return 1 + x; }, "The formula cannot be evaluated over the range.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fit::gFormulas[2] = c.formula;
    fit::gCurrentFormula = 2;
    compile();
    Graph1* w = openTrace(c.trace);
    w->mSplx->trigger();
    splx* s = SplxWindow();
    ASSERT_NE(s, nullptr);
    const std::vector<double> before = fit::gFormulas[2].ParamValue;
    for (int press = 1; press <= 2; ++press) {
      MsgBoxAnswerer boxes;
      s->bStart_Click();
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].text, c.message);
      EXPECT_EQ(fit::gFormulas[2].ParamValue, before);
      EXPECT_EQ(s->tParam[1]->text().toDouble(), before[1]);
      EXPECT_FALSE(s->bStart->isChecked());
      EXPECT_FALSE(s->bDeviation->isEnabled());
    }
    if (c.dataRefused) {
      MsgBoxAnswerer boxes;
      s->bFit->click();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(s->PanelChi2->text(), QString());
      EXPECT_EQ(w->state().ResidualSlot, 0) << "no fit drawn";
    }
    delete s;
    graph::ReleaseWindowSlot(graph::kAnalysisWindow, w->state().WindowIndex);
    delete w;
  }
}

TEST_F(CustomFitTest, SingularDeviationsWarnAndShowNothing) {
  fit::gFormulas[2] = Formula("dead", "a*x+b+c*0", {"a", "b", "c"}, {1, 1, 1});
  fit::gCurrentFormula = 2;
  compile();
  Graph1* w = openTrace();
  w->mSplx->trigger();
  splx* s = SplxWindow();
  ASSERT_NE(s, nullptr);
  s->bStart_Click();
  ASSERT_TRUE(s->bDeviation->isEnabled());
  MsgBoxAnswerer boxes;
  QTimer::singleShot(50, s, [] {
    // A deviation window must not show; close it if it did.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ADD_FAILURE() << "a deviation window showed";
      d->reject();
    }
  });
  s->bDeviation_Click();
  ASSERT_FALSE(boxes.shown().empty());
  EXPECT_EQ(boxes.shown().back().title, "Standart deviation");
  EXPECT_EQ(s->session().FitDeviationCount, 0);
  for (float v : s->session().FitDeviations) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(CustomFitTest, InitCopiesTheLastDrawnFitAndEditDisablesInitAndDeviation) {
  Graph1* w = openTrace();
  w->mSplx->trigger();
  splx* s = SplxWindow();
  ASSERT_NE(s, nullptr);
  s->bStart_Click();
  s->bFit_Click();
  ASSERT_TRUE(s->bInit->isEnabled());
  const std::vector<double> drawn = fit::gCustomFitPrevious.Values;
  s->tParam[1]->setText("9");
  fit::gFormulas[1].ParamValue[1] = 9;
  OnModal<splxStart>([](splxStart& d) {
    EXPECT_EQ(d.windowTitle(), " Starting parameters");
    d.bOK->click();
  });
  s->bInit_Click();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(fit::gFormulas[1].ParamValue[i], drawn[i]) << i;
  // Start reads back no row: the exact values are used.
  s->StoreParameterTable();
  EXPECT_EQ(fit::gFormulas[1].ParamValue[1], drawn[1]);

  // Edit: Init and Deviation off until the next Start (and Fit).
  ASSERT_TRUE(s->bDeviation->isEnabled());
  OnModal<EditSplx>([](EditSplx& e) { e.close(); });
  s->bEdit_Click();
  EXPECT_FALSE(s->bInit->isEnabled());
  EXPECT_FALSE(s->bDeviation->isEnabled());
  EXPECT_EQ(fit::gCustomFitPrevious.Count, 0);

  // An edited value asks before closing; Cancel keeps the window.
  s->tParam[2]->setText("4");
  MsgBoxAnswerer boxes({MsgResult::Cancel});
  s->close();
  EXPECT_TRUE(boxes.sawText("Save parameters values before exiting"));
  EXPECT_NE(SplxWindow(), nullptr);
}

}  // namespace
}  // namespace analysis
