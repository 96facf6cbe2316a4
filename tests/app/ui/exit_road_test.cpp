// File > Exit over the program's own windows that hold work: whether every window would close is
// known before any of them is asked or closed, and a Yes to losing work loses it only when the
// program then ends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_traces.h"
#include "analysis/ui/analysis_window.h"
#include "data/data_state.h"
#include "data/trace_data.h"
#include "fit/fit_state.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "program_session.h"
#include "test_paths.h"
#include "titrator/ui/peltier_window.h"

namespace {

using platform::MsgResult;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::SizeIs;

class ExitRoadTest : public fxtest::ProgramSessionTest {
 protected:
  int ends = 0;

  void SetUp() override {
    ProgramSessionTest::SetUp();
    app::startMDI::setProcessEndHandler([this] { ++ends; });
  }
  void TearDown() override {
    fit::gSimplexOpen = 0;
    ProgramSessionTest::TearDown();
  }
  // A new analysis window over a trace of the folder, the trace taken as in no file: its close
  // asks whether to exit all the same.
  QPointer<analysis::Graph1> analysisWindowWithUnsavedTrace() {
    const std::string name = "k" + std::to_string(++traces_) + ".fxw";
    fxtest::WriteBytes(dir.file(name), fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
    data::gFilePath = dir.path().string();
    auto* window = dynamic_cast<analysis::Graph1*>(graph::OpenModeWindow(
        graph::kAnalysisWindow, {data::FileSelection{data::gFilePath, {name}}}));
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    window->state().Plots.Slot[1].Header.FileKind = data::kInNoFile;
    QApplication::processEvents();
    return window;
  }
  // File > Exit, and what the closes set off.
  static void fileExit(app::startMDI& main) {
    main.close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A temperature sequence never saved, whose file dialog the user cancels.
  QPointer<titrator::TempReg> unsavedSequence() {
    QPointer<titrator::TempReg> peltier = titrator::ShowPeltierWindow(bench->peltierLink());
    peltier->chooseFile = [](bool) { return std::string(); };
    peltier->Sequence.SequenceSaved = false;
    return peltier;
  }

 private:
  int traces_ = 0;
};

// A fit window open over an analysis window, which every analysis window waits for: the exit
// says so, and why, before it asks about any work or closes any window. A kinetics window opened
// before stays, and so does the sequence asked about by the window opened first.
TEST_F(ExitRoadTest, AWindowThatWillRefuseIsToldBeforeAnyIsAskedOrClosed) {
  app::startMDI& main = start();
  QPointer<titrator::TempReg> peltier = unsavedSequence();
  ASSERT_NE(graph::OpenModeWindow(graph::kKineticsWindow), nullptr);
  QPointer<analysis::Graph1> traces = analysisWindowWithUnsavedTrace();
  ASSERT_NE(traces, nullptr);
  fit::gSimplexOpen = -1;  // the Simplex fit window is open

  fxtest::MsgBoxAnswerer answers;
  fileExit(main);
  EXPECT_EQ(answers.texts(), std::vector<std::string>{analysis::kFitWindowStillOpenText});
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(graph::NoWindowOfModeOpen(graph::kKineticsWindow))
      << "a window closed before the exit was known to fail";
  EXPECT_TRUE(traces);
  ASSERT_TRUE(peltier);
  EXPECT_FALSE(peltier->Sequence.SequenceSaved);

  // The fit window closed, the exit asks about the work in the order the windows opened.
  fit::gSimplexOpen = 0;
  answers.clear();
  answers.answer(MsgResult::No);
  answers.answer(MsgResult::Yes);
  fileExit(main);
  ASSERT_THAT(answers.texts(), SizeIs(2));
  EXPECT_EQ(answers.texts()[0], "Save sequence before exiting ?");
  EXPECT_THAT(answers.texts()[1], HasSubstr("Do you still want to exit ?"));
  EXPECT_EQ(ends, 1);
  if (peltier) peltier->close();
  EXPECT_THAT(answers.texts(), SizeIs(2)) << "asked once";
}

// Two analysis windows with a trace in no file: Yes to losing the first, No to the second. No
// window has closed: the first keeps its trace, and the program runs on. Yes to both ends it,
// each asked once.
TEST_F(ExitRoadTest, AYesToLosingWorkLosesItOnlyWhenTheProgramEnds) {
  app::startMDI& main = start();
  QPointer<analysis::Graph1> first = analysisWindowWithUnsavedTrace();
  QPointer<analysis::Graph1> second = analysisWindowWithUnsavedTrace();
  ASSERT_TRUE(first && second);

  fxtest::MsgBoxAnswerer answers({MsgResult::Yes, MsgResult::No});
  fileExit(main);
  EXPECT_THAT(answers.texts(), SizeIs(2));
  EXPECT_THAT(answers.texts(), Each(HasSubstr("Do you still want to exit ?")));
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(first) << "the first window closed though the exit was cancelled";
  EXPECT_TRUE(second);
  EXPECT_EQ(main.mdiArea()->subWindowList().size(), 2);

  answers.clear();
  answers.answer(MsgResult::Yes);
  answers.answer(MsgResult::Yes);
  fileExit(main);
  EXPECT_THAT(answers.texts(), SizeIs(2));
  EXPECT_EQ(ends, 1);
}

}  // namespace
