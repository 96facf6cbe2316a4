// The analysis window's smoothing, resamplings, base line and difference, through their
// dialogs: the checks and texts, the values stored, and what the trace becomes.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "analysis/analysis_state.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/processing_dialogs.h"
#include "core/app_state.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "loaded_traces.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "test_paths.h"

namespace analysis {
namespace {

using fxtest::MsgBoxAnswerer;

// Acts on the next modal dialog of type T once it shows (steps run in turn, each after the
// previous one's message boxes).
template <class T>
void WhenShown(std::function<void(T*)> act) {
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no dialog shown";
      return;
    }
    act(d);
  });
}

class Graph1ProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAnalysisWindow(); }
  void TearDown() override {
    if (BaselineDialog* d = BaselineDialogWindow()) delete d;
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    platform::RemoveInstalledParts();
  }

  // A window holding y(x) on X = 0, 0.1, ... (n points), displayed over 0..(n-1)/10.
  Graph1* open(int n, const std::function<double(double)>& y) {
    data::DataSet& d = graph::gPlotExchange.Slot[1];
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
    for (int i = 0; i < n; ++i) {
      d.X.push_back(i * 0.1);
      d.Y.push_back(y(i * 0.1));
    }
    d.PointCount = n;
    d.FileName = "Trace";
    d.Header.XUnit = "s";
    d.Header.YUnit = "Volts";
    d.Header.LastX = static_cast<float>((n - 1) * 0.1);
    d.Header.XAscending = -1;
    graph::gPlotExchange.SlotOrder[1] = 1;
    graph::gPlotExchange.PlotCount = 1;
    auto* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
    double xMax = (n - 1) * 0.1, xMin = 0;
    graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
    graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
    return w;
  }
};

TEST_F(Graph1ProcessingTest, SmoothingDialogRefusesEvenCountsThenSmoothsAndUndoes) {
  Graph1* w = open(50, [](double x) { return std::fmod(x * 10, 2) < 1 ? 1.0 : 5.0; });
  const std::vector<double> before = w->Plots().Slot[1].Y;
  MsgBoxAnswerer boxes;
  WhenShown<AverageFilterDialog>([](AverageFilterDialog* d) {
    EXPECT_FALSE(d->Undo->isEnabled());
    d->TextPts->setText(QStringLiteral("4"));
    d->Proceed->click();
    d->TextPts->setText(QStringLiteral("3"));
    d->Proceed->click();
    EXPECT_TRUE(d->Undo->isEnabled());
    d->buttonClose->click();
  });
  w->mAverageFilter->trigger();
  ASSERT_EQ(boxes.texts(),
            std::vector<std::string>{"Can not proceed to smoth\naverage on even points !"});
  const std::vector<double>& y = w->Plots().Slot[1].Y;
  EXPECT_EQ(y[1], before[1]);                 // the ends keep their values
  EXPECT_DOUBLE_EQ(y[2], (1 + 5 + 1) / 3.0);  // 1, 5, 1
  EXPECT_EQ(fit::gProcessingParams.SmoothingPoints, 3);

  WhenShown<AverageFilterDialog>([](AverageFilterDialog* d) {
    d->Proceed->click();
    d->Undo->click();
    EXPECT_FALSE(d->Undo->isEnabled());
    d->buttonClose->click();
  });
  w->mAverageFilter->trigger();
  EXPECT_EQ(w->Plots().Slot[1].Y, y);  // back to the once-smoothed trace
}

TEST_F(Graph1ProcessingTest, LinearSamplingChecksTheFactorAndAddsATrace) {
  Graph1* w = open(100, [](double x) { return x; });
  MsgBoxAnswerer boxes;
  WhenShown<LinSamplingDialog>([](LinSamplingDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral(" Linear sampling"));
    d->tRedFact->setText(QStringLiteral("11"));
    d->bOK->click();
    d->tRedFact->setText(QStringLiteral("1"));
    d->bOK->click();
    d->tRedFact->setText(QStringLiteral("10"));
    d->bOK->click();
  });
  w->mLinearSampling->trigger();
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{"The Reduction factor must be inferior to 10",
                                      "The Reduction factor must be at superior or equal to two"}));
  const data::PlotSet& set = w->Plots();
  ASSERT_EQ(set.PlotCount, 2);
  const int d = set.ActiveSlot;
  ASSERT_EQ(d, 2);
  EXPECT_EQ(set.Slot[2].FileName, "LinSampling");
  EXPECT_EQ(set.Slot[2].PointCount, 10);
  EXPECT_NEAR(set.Slot[2].X[1], 0.45, 1e-12);
  EXPECT_EQ(set.Slot[2].Header.Comment, "Linear sampling of Trace");

  // Cancelled: nothing added.
  WhenShown<LinSamplingDialog>([](LinSamplingDialog* d) { d->bCancel->click(); });
  w->Plots().ActiveSlot = 1;
  w->mLinearSampling->trigger();
  EXPECT_EQ(set.PlotCount, 2);
}

TEST_F(Graph1ProcessingTest, LogSamplingStoresSecondsAndRefusesNullCounts) {
  Graph1* w = open(1000, [](double x) { return std::exp(-x); });
  MsgBoxAnswerer boxes;
  WhenShown<LogSamplingDialog>([](LogSamplingDialog* d) {
    d->tStopTime->setText(QStringLiteral("100"));
    d->tDeadTime->setText(QStringLiteral("0"));
    d->tNbPtsDec->setText(QStringLiteral("0"));
    d->bOK->click();
    d->tNbPtsDec->setText(QStringLiteral("-2"));
    d->bOK->click();
    d->tNbPtsDec->setText(QStringLiteral("5"));
    d->bOK->click();
  });
  w->mLogSampling->trigger();
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{"The number of point per decade can not be null",
                                      "The number of point per decade must be at least 1"}));
  EXPECT_FLOAT_EQ(fit::gProcessingParams.StopTime, 0.1f);
  const data::PlotSet& set = w->Plots();
  ASSERT_EQ(set.ActiveSlot, 2);
  EXPECT_EQ(set.Slot[2].FileName, "LogSampling");
  EXPECT_GT(set.Slot[2].PointCount, 5);
  EXPECT_LT(set.Slot[2].PointCount, 30);
}

// The time boxes show the stored times in ms to six significant digits: OK on boxes still
// showing them keeps the times as stored (read back, 12.3456789 ms shown 12.3457 became
// 12.3457 ms), while a box typed anew gives what was typed.
TEST_F(Graph1ProcessingTest, LogSamplingBoxesStillShowingTheirTimesKeepThem) {
  Graph1* w = open(1000, [](double x) { return std::exp(-x); });
  MsgBoxAnswerer boxes;
  fit::ProcessingParams& p = fit::gProcessingParams;
  const struct {
    float stop, dead;
    const char* dead2;  // typed into the dead-time box, or nothing
    float wantDead;
  } cases[] = {{0.0123456789f, 1.23456789e-4f, nullptr, 1.23456789e-4f},
               {0.0123456789f, 1.23456789e-4f, "0.5", 0.0005f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dead2 ? c.dead2 : "unchanged");
    p.StopTime = c.stop;
    p.DeadTime = c.dead;
    p.PointsPerDecade = 5;
    QString shownStop, shownDead;
    WhenShown<LogSamplingDialog>([&](LogSamplingDialog* d) {
      shownStop = d->tStopTime->text();
      shownDead = d->tDeadTime->text();
      if (c.dead2) d->tDeadTime->setText(QString::fromLatin1(c.dead2));
      d->bOK->click();
    });
    w->Plots().ActiveSlot = 1;
    w->mLogSampling->trigger();
    EXPECT_EQ(shownStop, "12.3457");
    EXPECT_EQ(shownDead, "0.123457");
    EXPECT_EQ(p.StopTime, c.stop);
    EXPECT_EQ(p.DeadTime, c.wantDead);
  }
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

// A typed stop or dead time single precision cannot hold (beyond its range, or not 0 and below
// its smallest) is refused before any time is stored or any trace sampled.
TEST_F(Graph1ProcessingTest, LogSamplingRefusesTimesBeyondSinglePrecision) {
  Graph1* w = open(1000, [](double x) { return std::exp(-x); });
  fit::ProcessingParams& p = fit::gProcessingParams;
  const struct {
    const char *stop, *dead;
    std::string said;
  } cases[] = {
      {"1e42", "0",
       "The value 1e42 of Time of the stop (ms) lies beyond the range of single-precision "
       "numbers."},
      {"1e-45", "0",
       "The value 1e-45 of Time of the stop (ms) is too small for single precision, which would "
       "keep it as 0."},
      {"100", "-1e42",
       "The value -1e42 of Time origin (dead time) (ms) lies beyond the range of "
       "single-precision numbers."},
      {"100", "1e-50",
       "The value 1e-50 of Time origin (dead time) (ms) is too small for single precision, which "
       "would keep it as 0."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stop) + " / " + c.dead);
    p.StopTime = 0.25f;
    p.DeadTime = 0.002f;
    p.PointsPerDecade = 5;
    MsgBoxAnswerer boxes;
    WhenShown<LogSamplingDialog>([&](LogSamplingDialog* d) {
      d->tStopTime->setText(QString::fromLatin1(c.stop));
      d->tDeadTime->setText(QString::fromLatin1(c.dead));
      d->bOK->click();
      d->bCancel->click();
    });
    w->Plots().ActiveSlot = 1;
    w->mLogSampling->trigger();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.said});
    EXPECT_EQ(p.StopTime, 0.25f);
    EXPECT_EQ(p.DeadTime, 0.002f);
    EXPECT_EQ(w->Plots().PlotCount, 1);
  }
}

// A typed slope or offset that single precision cannot hold is refused as one beyond its range
// is: 1e-50 would become a line of slope 0 nobody typed.
TEST_F(Graph1ProcessingTest, TypedBaseLineBelowSinglePrecisionIsRefused) {
  Graph1* w = open(101, [](double x) { return 2 * x + 1; });
  w->BaselineCompute->trigger();
  BaselineDialog* d = BaselineDialogWindow();
  ASSERT_NE(d, nullptr);
  w->Fields.VertLines[1].X = 2;
  w->Fields.VertLines[2].X = 6;
  d->Compute->click();
  ASSERT_FLOAT_EQ(w->Fields.BaselineSlope[1], 2);
  // An origin away from 0, where the offset typed there is moved to X = 0 before it is kept.
  w->Fields.VertLines[0].X = 0.25;
  w->Fields.VertLines[0].EdgeState = 0;
  const std::string atZero =
      "The typed base line lies beyond the range of single-precision numbers.";
  const struct {
    const char *slope, *offset;
    std::string said;
  } cases[] = {
      {"1e-50", "1",
       "The value 1e-50 of Slope is too small for single precision, which would keep it as 0."},
      {"2", "-1e-50",
       "The value -1e-50 of Offset is too small for single precision, which would keep it as 0."},
      {"1e39", "0", "The value 1e39 of Slope lies beyond the range of single-precision numbers."},
      // Each held alone (twice the smallest single), but the offset at X = 0 is not 0 and below
      // the smallest...
      {"2.802596928649634e-45", "0", atZero},
      // ... or beyond the largest.
      {"3e38", "-3e38", atZero}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.slope) + " / " + c.offset);
    MsgBoxAnswerer boxes;
    d->BLParametersOpt->setChecked(true);
    d->TextBLSlope->setText(QString::fromLatin1(c.slope));
    d->TextBLOffset->setText(QString::fromLatin1(c.offset));
    d->Compute->click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.said});
    EXPECT_FLOAT_EQ(w->Fields.BaselineSlope[1], 2);
    EXPECT_FLOAT_EQ(w->Fields.BaselineOffset[1], 1);
  }
}

TEST_F(Graph1ProcessingTest, BaseLineComputedSubtractedAndAddedBack) {
  Graph1* w = open(101, [](double x) { return 2 * x + 1; });
  w->BaselineCompute->trigger();
  BaselineDialog* d = BaselineDialogWindow();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), QStringLiteral(" Baseline (between lines 1-2)"));
  EXPECT_NE(w->state().VertLinesShown, 0);
  EXPECT_FALSE(w->BaselineCompute->isEnabled());
  EXPECT_FALSE(d->DoBLSubstract->isEnabled());

  w->Fields.VertLines[1].X = 2;
  w->Fields.VertLines[2].X = 6;
  d->Compute->click();
  EXPECT_FLOAT_EQ(w->Fields.BaselineSlope[1], 2);
  EXPECT_FLOAT_EQ(w->Fields.BaselineOffset[1], 1);
  EXPECT_LT(std::fabs(d->PanelBLSquareErr->text().toDouble()), 1e-12);
  EXPECT_TRUE(w->CWGraph1->plotVisible(1));
  EXPECT_TRUE(w->BaselineShow->isChecked());

  // Typed parameters: the offset is read at the X origin (line 0).
  w->Fields.VertLines[0].X = 1;
  w->Fields.VertLines[0].EdgeState = 0;
  d->BLParametersOpt->setChecked(true);
  EXPECT_TRUE(d->TextBLOffset->isVisibleTo(d));
  d->TextBLSlope->setText(QStringLiteral("2"));
  d->TextBLOffset->setText(QStringLiteral("3"));
  d->Compute->click();
  EXPECT_FLOAT_EQ(w->Fields.BaselineOffset[1], 1);
  EXPECT_EQ(d->PanelBLOffset->text(), QStringLiteral("3"));

  MsgBoxAnswerer boxes;
  const std::vector<double> y = w->Plots().Slot[1].Y;
  d->DoBLSubstract->click();
  EXPECT_NEAR(w->Plots().Slot[1].Y[50], 0, 1e-6);
  EXPECT_FALSE(d->DoBLSubstract->isEnabled());  // every trace has had it
  w->DoBLSubstract();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Baseline still substract to current plot."});
  // A later line does not change what the undo adds back.
  w->Fields.BaselineSlope[1] = 7;
  d->UndoBLSubstract->click();
  for (int i : {1, 50, 101}) EXPECT_NEAR(w->Plots().Slot[1].Y[i], y[i], 1e-5);
  EXPECT_FALSE(d->UndoBLSubstract->isEnabled());
  w->UndoBLSubstract();
  EXPECT_EQ(boxes.texts().back(), "Baseline was not suppressed for this plot.");

  // Another window takes the dialog; the first gets its menu back. Closing re-enables it.
  Graph1* other = open(20, [](double x) { return x; });
  other->BaselineCompute->trigger();
  EXPECT_EQ(BaselineOwner(), other);
  EXPECT_TRUE(w->BaselineCompute->isEnabled());
  EXPECT_FALSE(other->BaselineCompute->isEnabled());
  d->CloseBaseLine->click();
  EXPECT_TRUE(other->BaselineCompute->isEnabled());
  EXPECT_EQ(BaselineOwner(), nullptr);
}

// The Baseline window goes with the analysis window it works on, whichever that is: left open, its
// Compute and Substract would act on no window.
TEST_F(Graph1ProcessingTest, TheBaselineWindowClosesWithItsAnalysisWindow) {
  Graph1* w = open(101, [](double x) { return 2 * x + 1; });
  w->BaselineCompute->trigger();
  QPointer<BaselineDialog> d = BaselineDialogWindow();
  ASSERT_FALSE(d.isNull());
  ASSERT_TRUE(d->isVisible());
  MsgBoxAnswerer boxes({platform::MsgResult::Yes});
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_FALSE(graph::WindowSlotInUse(graph::kAnalysisWindow, 1));
  EXPECT_TRUE(d.isNull() || !d->isVisible());
  EXPECT_EQ(BaselineOwner(), nullptr);
}

// Values near the largest double: the linear sampling keeps their finite means; a base line
// through them, which single precision cannot hold, is refused with its reason and changes
// nothing.
TEST_F(Graph1ProcessingTest, ValuesNearTheLargestDouble) {
  constexpr double kBig = 1.5e308;
  Graph1* w = open(100, [](double) { return kBig; });
  MsgBoxAnswerer boxes;
  WhenShown<LinSamplingDialog>([](LinSamplingDialog* d) {
    d->tRedFact->setText(QStringLiteral("4"));
    d->bOK->click();
  });
  w->mLinearSampling->trigger();
  data::PlotSet& set = w->Plots();
  ASSERT_EQ(set.ActiveSlot, 2);
  ASSERT_EQ(set.Slot[2].PointCount, 25);
  for (int i = 1; i <= 25; ++i) EXPECT_DOUBLE_EQ(set.Slot[2].Y[i], kBig) << i;

  set.ActiveSlot = 1;
  w->BaselineCompute->trigger();
  BaselineDialog* d = BaselineDialogWindow();
  ASSERT_NE(d, nullptr);
  w->Fields.VertLines[1].X = 2;
  w->Fields.VertLines[2].X = 6;
  for (QRadioButton* mode : {d->DrawOpt, d->RegressionOpt}) {
    SCOPED_TRACE(mode->objectName().toStdString());
    boxes.clear();
    mode->setChecked(true);
    d->Compute->click();
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{
                  "The base line lies beyond the range of single-precision numbers."});
    EXPECT_EQ(w->Fields.BaselineComputed, 0);
    EXPECT_EQ(w->Fields.BaselineOffset[1], 0);
  }
}

TEST_F(Graph1ProcessingTest, DifferenceOfTwoBaseLinesAndTheDialogGoesWithItsWindow) {
  Graph1* w = open(101, [](double x) { return x < 5 ? 1.0 : 3.0; });
  w->mDifference->trigger();
  ASSERT_NE(fit::gDiffOpen, 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(w->PanelVert[i]->isVisibleTo(w)) << i;
  EXPECT_FALSE(w->mVertLines->isEnabled());
  auto* diff = w->findChild<DiffDialog*>(QStringLiteral("Diff"));
  ASSERT_NE(diff, nullptr);
  w->Fields.VertLines[0].X = 0;
  w->Fields.VertLines[1].X = 4;
  w->Fields.VertLines[3].X = 6;
  w->Fields.VertLines[4].X = 10;
  diff->bDiff->click();
  EXPECT_EQ(diff->pDiff->text(), QStringLiteral("2"));

  // Closing the window closes the Diff dialog it owns, which ends the difference mode.
  QPointer<DiffDialog> owned = diff;
  MsgBoxAnswerer boxes({platform::MsgResult::Yes});
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(graph::WindowSlotInUse(graph::kAnalysisWindow, 1));
  EXPECT_TRUE(owned.isNull());
  EXPECT_EQ(fit::gDiffOpen, 0);
}

// A base line taken off a huge trace through the Baseline dialog, that takes a value beyond
// single precision: the result's file holds an infinity at that point, and the window says so
// once the trace is shown; a base line that keeps every value says nothing. The line is in
// display units: seconds, or the wavenumbers of a trace in nm.
TEST_F(Graph1ProcessingTest, BaseLineOffAHugeTraceSaysWhatSinglePrecisionCouldNotHold) {
  fxtest::TempDir dir;
  data::gTempFolder = dir.file("tmp");
  const struct {
    const char* unit;
    double firstX;
  } displays[] = {{"s", 0}, {"nm", 200}};
  const struct {
    const char* offset;
    std::string said;
  } cases[] = {{"1", ""},
               {"-1e38",
                "The trace without its base line holds its values in single precision, which "
                "cannot hold 1 of them: 4e38 (point 5) became Inf."}};
  for (const auto& shown : displays) {
    SCOPED_TRACE(shown.unit);
    std::vector<double> x, y;
    for (int i = 0; i < 20000; ++i) {
      x.push_back(shown.firstX + i * 0.001);
      y.push_back(i == 4 ? 3e38 : 1);  // point 5
    }
    fxtest::WriteBinaryTrace(dir.file("h.fxw"), x, y, 0.001f, shown.unit);
    Graph1* w = fxtest::LoadInNewWindow(dir, {"h.fxw"});
    ASSERT_NE(w, nullptr);
    data::PlotSet& set = w->Plots();
    ASSERT_GT(set.Slot[1].Header.Decimation, 1) << "not a huge trace";
    if (set.XUnit == "nm") {
      w->mMilliUnitX->trigger();  // wavenumbers
      ASSERT_NE(set.XMilli, 0);
    }
    w->BaselineCompute->trigger();
    BaselineDialog* d = BaselineDialogWindow();
    ASSERT_NE(d, nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.offset);
      d->BLParametersOpt->setChecked(true);
      d->TextBLSlope->setText(QStringLiteral("0"));
      d->TextBLOffset->setText(QString::fromLatin1(c.offset));
      d->Compute->click();
      MsgBoxAnswerer boxes;
      d->DoBLSubstract->click();
      EXPECT_EQ(boxes.texts(),
                c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
      data::BinaryTraceFile result;
      ASSERT_EQ(result.open(set.Slot[1].FileName), data::TraceFileError::None);
      std::vector<double> X(1, 0.0), Y(1, 0.0);
      ASSERT_TRUE(result.readPoints(1, 1, 6, X, Y));
      if (!c.said.empty()) {
        EXPECT_EQ(Y[5], std::numeric_limits<double>::infinity());
      }
      EXPECT_EQ(Y[6], static_cast<float>(1 - std::strtod(c.offset, nullptr)));
      d->UndoBLSubstract->click();
    }
  }
  data::gTempFolder.clear();
}

}  // namespace
}  // namespace analysis
