// Shot averaging and saving in the Acquire Kinetics window: triggered shots of the simulated
// board averaged and autosaved into files, the averages view, Clear, Save + of either view with
// its names and counters, Save and Save As through the save dialog, and the J-810's records
// drawn as they come. The averaging itself is tested with the run (tests/acq/kinetics_run_test).

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "acq/ui/kinetics_window.h"
#include "app/instrument_bench.h"
#include "app/main_timers.h"
#include "app/ui/main_window.h"
#include "app/ui/window_handlers.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/trace_file.h"
#include "graph/graph_state.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/plot_legend.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "platform/event_wait.h"
#include "platform/process_reset.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "sim/spectrometer_bench.h"
#include "spectro/j810_driver.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"
#include "spectro/spectrometer_services.h"
#include "tests/acq/j810_link.h"
#include "tests/app/catalogue_fixture.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace acq {
namespace {

namespace fs = std::filesystem;
using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

constexpr int kPoints = 200;   // one time base of 200 points every 1 ms: one event a shot
constexpr int kFirstPlot = 4;  // graph plot of legend position 1

// A value read back from a trace file, which keeps 32-bit floats.
void ExpectStored(double stored, double value, const std::string& what) {
  EXPECT_NEAR(stored, value, 1e-6 * std::abs(value) + 1e-30) << what;
}

class Graph3AverageSaveTest : public fxtest::CatalogueTest {
 protected:
  // The instruments the windows acquire from; they outlive the windows.
  std::unique_ptr<app::InstrumentBench> bench;
  void SetUp() override {
    CatalogueTest::SetUp();
    app::ReadDeviceSettings();
    board.setManualClock(true);
    board.setAutoTriggerDelayMs(-1);
    board.setSeed(5);
    board.setSignal(0, sim::SimSignal::FirstOrder(1.0, 2.0, 6.0, 0.01));
    board.setSignal(1, sim::SimSignal::FirstOrder(3.0, -1.0, 20.0, 0.01));
    board.setSignal(2, sim::SimSignal::FirstOrder(0.5, 0.5, 2.0, 0.01));
    previousBoard = platform::SetCurrentBoard(&board);
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    core::gUseBoard = core::kTrue;
    core::gBoardPresent = core::kTrue;
    bench = std::make_unique<app::InstrumentBench>();
    main = std::make_unique<app::startMDI>(*bench);
    main->show();
    RegisterKineticsWindow(*bench);

    fs::create_directories(saveFolder);
    data::gSavePlus.Folder = saveFolder.string();
    data::gSavePlus.Prefix = "Fx";
    data::gSavePlus.Counter = 0;
    data::gSavePlus.ConfirmOverwrite = core::kTrue;
  }
  void TearDown() override {
    if (w && w->Acquisition->measuring()) w->bstopnow_Click();
    if (w) w->state().DataSaved = core::kTrue;
    data::gFileDialogs = data::FileDialogHooks{};
    graph::RegisterWindowFactory(graph::kKineticsWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    platform::SetBeepHandler(previousBeep);
    platform::SetCurrentBoard(previousBoard);
    CatalogueTest::TearDown();
    platform::RemoveInstalledParts();
  }

  Graph3* open(std::initializer_list<std::int16_t> channels, bool trigger,
               std::int32_t points = kPoints) {
    ScopeSettings& s = gScopeSettings;
    s.ChannelCount = s.ChCount = 0;
    for (std::int16_t c : channels) {
      s.Channels[static_cast<std::size_t>(++s.ChannelCount)] = c;
      s.Ch[static_cast<std::size_t>(++s.ChCount)] = c;
    }
    s.Chsetnb = s.ChCount;
    s.TimeBasesNb = 1;
    s.Period[1] = 1e-3f;
    s.Points[1] = points;
    s.Trigger = trigger ? core::kTrue : core::kFalse;
    w = dynamic_cast<Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
    QCoreApplication::processEvents();
    return w;
  }

  // One triggered shot of the running acquisition, to its end.
  void shot() {
    ASSERT_TRUE(board.trigger());
    for (int i = 0; i < 16; ++i) board.advance(0.05);
    ASSERT_TRUE(w->AddToAverage->isEnabled() || w->Checkautoavg->isChecked());
  }

  // Shots of channels 1 and 3 filled by hand, as after a run: nothing left to acquire.
  void fillShots() {
    ASSERT_TRUE(open({1, 3}, false));
    data::PlotSet& set = w->state().Plots;
    for (int c : {1, 3}) {
      for (int p = 1; p <= kPoints; ++p) set.Slot[c].Y[p] = c * 100.0 + p;
    }
    w->state().DataSaved = core::kFalse;
    w->EnableAverageControls(true, true);
    w->EnableKineticsSaveMenus(true);
  }

  std::string saved(const std::string& name) const { return (saveFolder / name).string(); }

  data::TraceData readBack(const std::string& name) {
    const data::TraceReadResult r = data::ReadTraceFile(saved(name));
    EXPECT_TRUE(r.ok()) << name << ": " << r.message;
    return r.trace;
  }

  QString label(int i) const { return w->Filesname[static_cast<std::size_t>(i)]->text(); }

  sim::SimBoard board;
  std::unique_ptr<app::startMDI> main;
  Graph3* w = nullptr;
  int beeps = 0;
  platform::Board* previousBoard = nullptr;
  std::function<void()> previousBeep;
  fs::path saveFolder = dir.path() / "Kinetics Data";  // capitals and a blank: kept as they are
};

TEST_F(Graph3AverageSaveTest, ThreeShotsAreAveragedOnEveryChannelAndAutosaved) {
  ASSERT_TRUE(open({2, 3, 1}, true));
  w->Checkautoavg->setChecked(true);
  w->Checkaverage->setChecked(true);
  w->Checktrace->setChecked(true);
  ASSERT_TRUE(data::gSavePlus.AutoSaveAverages);
  w->brun->click();

  const data::PlotSet& set = w->state().Plots;
  std::vector<std::array<std::vector<double>, 4>> shots;
  for (int n = 1; n <= 3; ++n) {
    shot();
    shots.push_back({std::vector<double>{}, set.Slot[1].Y, set.Slot[2].Y, set.Slot[3].Y});
  }
  EXPECT_EQ(w->AverageLabel->text(), "Number : 3");
  EXPECT_EQ(w->Kinetics.AverageCount, 3);
  ASSERT_NE(shots[0][1], shots[1][1]);  // the noise makes every shot different

  // Each shot end: the averages autosaved (one series, one number), then the shots.
  EXPECT_EQ(data::gSavePlus.AverageNumber, 0);
  EXPECT_EQ(data::gSavePlus.Counter, 4);
  EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);
  for (int c = 1; c <= 3; ++c) {
    const data::TraceData avg = readBack("fx_avg" + std::to_string(c) + "_000.fxw");
    ASSERT_EQ(avg.Count, kPoints);
    for (int p = 1; p <= kPoints; p += 37) {
      ExpectStored(avg.Y[p], set.Slot[static_cast<std::size_t>(c + 4)].Y[p], "average");
    }
    for (int n = 1; n <= 3; ++n) {
      const data::TraceData t =
          readBack("fx_ch" + std::to_string(c) + "_00" + std::to_string(n) + ".fxw");
      ASSERT_EQ(t.Count, kPoints);
      ExpectStored(t.Y[kPoints], shots[static_cast<std::size_t>(n - 1)][c][kPoints], "shot");
    }
  }
  EXPECT_FALSE(fs::exists(saved("fx_avg1_001.fxw")));

  // Stopped, the averages are shown: labels, curves, and the view's caption.
  w->bstopnow->click();
  w->ShowHideAverage->click();
  EXPECT_EQ(w->ShowHideAverage->text(), "Hide");
  EXPECT_TRUE(w->averagesShown());
  EXPECT_EQ(label(1), "/.../fx_avg2_000.fxw");
  EXPECT_EQ(w->CWGraph1->plotPointCount(kFirstPlot), kPoints);
  EXPECT_DOUBLE_EQ(w->CWGraph1->plotY(kFirstPlot, kPoints), set.Slot[6].Y[kPoints]);

  // Clear from the averages view: the shots come back, and the next series takes a new number.
  {
    MsgBoxAnswerer answers({MsgResult::Yes});
    w->ClearAverage->click();
    EXPECT_EQ(answers.texts(), std::vector<std::string>{"Do you really want to clear average ?"});
  }
  EXPECT_EQ(w->ShowHideAverage->text(), "Show");
  EXPECT_EQ(w->AverageLabel->text(), "Number : 0");
  EXPECT_EQ(data::gSavePlus.AverageNumber, -1);
  EXPECT_FALSE(w->ClearAverage->isEnabled());
  EXPECT_DOUBLE_EQ(w->CWGraph1->plotY(kFirstPlot, 1), set.Slot[2].Y[1]);
}

TEST_F(Graph3AverageSaveTest, AddAndShowSwitchesOnceAndClearAskedNoKeepsTheAverage) {
  fillShots();
  w->ShowHideAverage->click();  // nothing averaged: nothing to show
  EXPECT_EQ(w->ShowHideAverage->text(), "Show");

  w->CheckAddShow->setChecked(true);
  w->AddToAverage->click();
  EXPECT_TRUE(w->averagesShown());
  EXPECT_FALSE(w->AddToAverage->isEnabled());
  EXPECT_TRUE(w->ShowHideAverage->isEnabled());
  EXPECT_EQ(label(2), "Average 3");
  w->state().Plots.Slot[3].Y[1] = 1301;  // a second shot, 1000 above the first at point 1
  w->AddToAverage_Click();
  EXPECT_TRUE(w->averagesShown());
  EXPECT_EQ(w->AverageLabel->text(), "Number : 2");
  EXPECT_DOUBLE_EQ(w->state().Plots.Slot[7].Y[1], 801);
  EXPECT_DOUBLE_EQ(w->CWGraph1->plotY(kFirstPlot + 1, 1), 801);  // drawn again

  MsgBoxAnswerer answers({MsgResult::No});
  w->ClearAverage->click();
  EXPECT_EQ(w->Kinetics.AverageCount, 2);
  EXPECT_TRUE(w->averagesShown());
}

TEST_F(Graph3AverageSaveTest, SavePlusWritesTheViewsCurvesUnderNumberedNames) {
  fillShots();
  data::gSavePlus.Counter = 41;

  // Shots, binary then text; the folder is kept as it is, the names lower-cased.
  for (bool text : {false, true}) {
    data::gSaveOptions.SaveAsAscii = text ? core::kTrue : core::kFalse;
    const std::string number = text ? "042" : "041";
    w->Menus.mSavePlus->trigger();
    for (int c : {1, 3}) {
      const std::string name =
          "fx_ch" + std::to_string(c) + "_" + number + (text ? ".fxa" : ".fxw");
      const data::TraceData t = readBack(name);
      ASSERT_EQ(t.Count, kPoints) << name;
      ExpectStored(t.Y[1], c * 100.0 + 1, name);
      ExpectStored(t.Y[kPoints], c * 100.0 + kPoints, name);
      EXPECT_EQ(w->state().Plots.Slot[static_cast<std::size_t>(c)].FileName, saved(name));
    }
    EXPECT_EQ(label(2), QString::fromStdString("/.../fx_ch3_" + number + (text ? ".fxa" : ".fxw")));
  }
  EXPECT_EQ(data::gSavePlus.Counter, 43);
  EXPECT_EQ(data::gSavePlus.AverageNumber, -1);

  // The averages view: the menu saves the averages; a second save of the series overwrites them
  // (here after the question), and a Save + of the traces still saves the shots.
  data::gSaveOptions.SaveAsAscii = core::kFalse;
  w->AddToAverage->click();
  w->ShowHideAverage->click();
  w->Menus.mSavePlus->trigger();
  EXPECT_EQ(readBack("fx_avg3_043.fxw").Count, kPoints);
  EXPECT_EQ(data::gSavePlus.AverageNumber, 43);
  EXPECT_EQ(data::gSavePlus.Counter, 44);
  EXPECT_EQ(label(1), "/.../fx_avg1_043.fxw");
  {
    MsgBoxAnswerer answers({MsgResult::Yes, MsgResult::No});
    w->Menus.mSavePlus->trigger();
    EXPECT_EQ(answers.shown().size(), 2u);
  }
  EXPECT_EQ(data::gSavePlus.Counter, 44);
  w->AutoSaveShot();
  EXPECT_TRUE(fs::exists(saved("fx_ch1_044.fxw")));
  EXPECT_EQ(data::gSavePlus.Counter, 45);
  EXPECT_TRUE(data::gSavePlus.ConfirmOverwrite);

  // The counter wraps after 999.
  w->ShowHideAverage->click();
  data::gSavePlus.Counter = 999;
  w->Menus.mSavePlus->trigger();
  EXPECT_TRUE(fs::exists(saved("fx_ch1_999.fxw")));
  EXPECT_EQ(data::gSavePlus.Counter, 0);
}

TEST_F(Graph3AverageSaveTest, SavePlusWithNothingAcquiredOnlyBeeps) {
  ASSERT_TRUE(open({1}, false));
  w->SavePlusKinetics(false, true);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(fs::is_empty(saveFolder));
  EXPECT_EQ(data::gSavePlus.Counter, 0);
}

TEST_F(Graph3AverageSaveTest, SaveGoesThroughTheDialogToTheSelectedCurveOfTheView) {
  fillShots();
  w->AddToAverage->click();
  w->ShowHideAverage->click();
  w->state().Plots.ActiveSlot = 3;

  // The dialog chooses the second legend position, channel 3's average.
  int dialogs = 0;
  const std::string target = dir.file("avg3.fxa");
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    ++dialogs;
    EXPECT_EQ(graph::gPlotExchange.ActiveSlot, 7);
    data::gSaveOptions.NameToSave = target;
    data::gSaveOptions.SaveAsAscii = core::kTrue;
    data::gSaveOptions.Selected.fill(0);
    data::gSaveOptions.Selected[2] = -1;
    data::gSaveOptions.SelectedCount = 1;
    w->SaveExternal({});
  };
  w->Menus.mSave->trigger();  // the average is in no file yet: Save As
  EXPECT_EQ(dialogs, 1);
  const data::TraceReadResult r = data::ReadTraceFile(target);
  ASSERT_TRUE(r.ok()) << r.message;
  ExpectStored(r.trace.Y[5], 305, "average of channel 3");
  const data::PlotSet& set = w->state().Plots;
  EXPECT_EQ(set.Slot[7].FileName, target);
  EXPECT_EQ(set.Slot[7].Header.FileKind, data::kAsciiTraceFile);
  EXPECT_EQ(set.Slot[3].FileName, "Channel3");  // the shot is untouched
  EXPECT_EQ(label(2), "/.../avg3.fxa");

  // Saved now, Save writes it again in its own file without the dialog.
  w->state().Plots.Slot[3].Y[5] = 5;
  w->AddToAverage_Click();  // the average moves to (305 + 5) / 2 at point 5
  w->state().Plots.Slot[7].FileName = target;
  w->state().Plots.Slot[7].Header.FileKind = data::kAsciiTraceFile;
  w->Menus.mSave->trigger();
  EXPECT_EQ(dialogs, 1);
  ExpectStored(data::ReadTraceFile(target).trace.Y[5], 155, "saved again");
}

// The legend shows a file's name as every name is shown: a name of another code page keeps its
// letters, after the save and when the averages are shown again.
TEST_F(Graph3AverageSaveTest, TheLegendShowsANameThatIsNotUtf8ByItsLetters) {
  fillShots();
  w->AddToAverage->click();
  w->ShowHideAverage->click();
  w->state().Plots.ActiveSlot = 3;
  const std::string target = dir.file("caf\xE9.fxa");
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    data::gSaveOptions.NameToSave = target;
    data::gSaveOptions.SaveAsAscii = core::kTrue;
    data::gSaveOptions.Selected.fill(0);
    data::gSaveOptions.Selected[2] = -1;
    data::gSaveOptions.SelectedCount = 1;
    w->SaveExternal({});
  };
  w->Menus.mSave->trigger();
  ASSERT_EQ(w->state().Plots.Slot[7].FileName, target);
  EXPECT_EQ(label(2), QStringLiteral("/.../caf\u00E9.fxa"));
  w->ShowHideAverage->click();
  w->ShowHideAverage->click();
  EXPECT_EQ(label(2), QStringLiteral("/.../caf\u00E9.fxa"));
}

TEST_F(Graph3AverageSaveTest, SaveExternalWithoutASelectedCurveSavesNothing) {
  fillShots();
  graph::gPlotExchange.PlotCount = 2;
  data::gSaveOptions.Selected.fill(0);
  data::gSaveOptions.NameToSave = dir.file("none.fxw");
  MsgBoxAnswerer answers;
  w->SaveExternal({});
  EXPECT_EQ(answers.shown().size(), 1u);
  EXPECT_FALSE(fs::exists(dir.file("none.fxw")));
  graph::gPlotExchange.PlotCount = 0;
}

// --- J-810 ------------------------------------------------------------------------------------

// The simulated J-810 on a pseudo-terminal, through the program's own driver: Run sends the
// parameters and the start, and the instrument's kinetics records become the drawn points.
class Graph3J810BenchTest : public Graph3AverageSaveTest {
 protected:
  void SetUp() override {
    Graph3AverageSaveTest::SetUp();
    app::InstallAcquisitionServices();
    core::gUseBoard = core::kFalse;
    core::gBoardPresent = core::kFalse;
    core::gJ810Installed = core::kTrue;
    j810.open(clock, bench->spectrometers());
  }
  void TearDown() override {
    if (w && w->Acquisition->measuring()) w->bstopnow_Click();
    j810.close();
    Graph3AverageSaveTest::TearDown();
  }

  fxtest::ScriptedClock clock;  // the instrument's replies and periods, and the port's framing
  fxtest::J810Link j810;
};

TEST_F(Graph3J810BenchTest, TheInstrumentsRecordsAreDrawnPointByPoint) {
  constexpr int kShotPoints = 10;
  ASSERT_TRUE(open({2}, false, kShotPoints));
  // Another window is the active one while the records come: they still reach the window that
  // started the measurement.
  QWidget other;
  other.show();
  other.activateWindow();
  w->cSingleShot->setChecked(true);
  w->brun->click();
  ASSERT_TRUE(clock.runUntil([this] { return !w->Acquisition->measuring(); }, 4000));
  EXPECT_FALSE(j810.sim.measuring());
  const data::DataSet& dc = w->state().Plots.Slot[2];
  // The simulated DC level: 40000 less the offset of 32768, in units of 16384 per volt.
  for (int i = 1; i <= kShotPoints; ++i) EXPECT_NEAR(dc.Y[i], (40000 - 32768) / 16384.0, 1e-9) << i;
  EXPECT_EQ(w->CWGraph1->plotPointCount(kFirstPlot), kShotPoints);
  EXPECT_TRUE(w->brun->isEnabled());
}

// The J-810 of the simulated bench as the program runs it: the simulator on a thread of its own,
// on the real clock, reached through the program's own port and driver.
class Graph3J810ThreadBenchTest : public Graph3AverageSaveTest {
 protected:
  void SetUp() override {
    Graph3AverageSaveTest::SetUp();
    app::InstallAcquisitionServices();
    core::gUseBoard = core::kFalse;
    core::gBoardPresent = core::kFalse;
    core::gJ810Installed = core::kTrue;
    ASSERT_TRUE(bench.ok());
    bench.routeComPort(3);
    spectro::gScanSettings.ComNumber = 3;
    previousPort = spectro::SetCurrentSpectrometerPort(&port);
    spectro::OpenJ810Link(drivers().findings());
    ASSERT_EQ(drivers().findings().j810Connected(), core::kTrue);
  }
  void TearDown() override {
    if (w && w->Acquisition->measuring()) w->bstopnow_Click();
    port.MSComm.close();
    spectro::SetCurrentSpectrometerPort(previousPort);
    unsetenv("FLUXORA_COM3");
    drivers().findings().j810Connected() = core::kFalse;
    Graph3AverageSaveTest::TearDown();
  }
  // Runs `during` every few milliseconds while Run holds the window.
  void runWhile(const std::function<void()>& during) {
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, during);
    watch.start(5);
    w->brun->click();
    watch.stop();
  }

  // The spectrometer drivers of the program's instrument bench (the simulated bench is `bench`).
  spectro::SpectrometerServices& drivers() { return Graph3AverageSaveTest::bench->spectrometers(); }

  sim::SpectrometerBench bench{sim::BenchSpectrometer::J810, nullptr};
  spectro::SpectrometerPort port;
  spectro::SpectrometerPort* previousPort = nullptr;
};

// The records are drawn as they come: the first points are on the graph while the instrument
// still sends the shot's others (one every 20 ms at the least), not once the shot has ended.
TEST_F(Graph3J810ThreadBenchTest, RunDrawsTheRecordsAsTheyCome) {
  constexpr int kShotPoints = 30;
  ASSERT_TRUE(open({2}, false, kShotPoints));
  w->cSingleShot->setChecked(true);
  int firstDrawn = 0;
  QString stateWhileDrawing;
  runWhile([&] {
    if (firstDrawn == 0 && w->CWGraph1->plotPointCount(kFirstPlot) > 0) {
      firstDrawn = w->CWGraph1->plotPointCount(kFirstPlot);
      stateWhileDrawing = w->AcqState->text();
    }
  });
  ASSERT_GT(firstDrawn, 0) << "no point was drawn";
  EXPECT_LT(firstDrawn, kShotPoints);
  EXPECT_EQ(stateWhileDrawing, "Running");
  EXPECT_EQ(w->CWGraph1->plotPointCount(kFirstPlot), kShotPoints);
  const data::DataSet& dc = w->state().Plots.Slot[2];
  for (int i = 1; i <= kShotPoints; ++i) EXPECT_NEAR(dc.Y[i], (40000 - 32768) / 16384.0, 1e-9) << i;
  // The shot ended: the window is at rest, not "Running".
  EXPECT_FALSE(w->Acquisition->measuring());
  EXPECT_TRUE(w->brun->isEnabled());
  EXPECT_TRUE(w->AcqState->text().isEmpty());
}

// Stop while the instrument streams: the window is at rest at once, the instrument is told to
// stop, and the next Run measures again.
TEST_F(Graph3J810ThreadBenchTest, StopDuringTheStreamEndsTheMeasurement) {
  // A shot of 40 s at the least: only a stop ends it soon.
  constexpr int kShotPoints = 2000;
  ASSERT_TRUE(open({2}, false, kShotPoints));
  w->cSingleShot->setChecked(true);
  bool stopped = false;
  runWhile([&] {
    if (!stopped && w->CWGraph1->plotPointCount(kFirstPlot) >= 3) {
      stopped = true;
      w->bstopnow->click();
    }
  });
  ASSERT_TRUE(stopped) << "no point was drawn";
  // Cut short: the points the stopped shot never reached hold no data.
  const data::DataSet& cut = w->state().Plots.Slot[2];
  int withData = 0;
  for (int i = 1; i <= kShotPoints; ++i) withData += cut.Y[i] != kNoDataValue ? 1 : 0;
  EXPECT_LT(withData, kShotPoints);
  // The trace drawn ends with the last point received, not with a fall to the placeholder's 0 V.
  ASSERT_EQ(w->CWGraph1->plotPointCount(kFirstPlot), withData);
  EXPECT_NEAR(w->CWGraph1->plotY(kFirstPlot, withData), (40000 - 32768) / 16384.0, 1e-9);
  EXPECT_FALSE(w->Acquisition->measuring());
  EXPECT_TRUE(w->brun->isEnabled());
  const std::vector<std::string> sent = bench.commands();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "JB"), sent.end());
  // The port is free again: the next exchange is answered.
  MsgBoxAnswerer answers;
  EXPECT_TRUE(spectro::ReadJ810Wavelength(drivers().findings()).has_value());
  EXPECT_TRUE(answers.texts().empty());
}

}  // namespace
}  // namespace acq

namespace acq {
namespace {

// Run pressed, and the J-810 slow to take the start's settings: while they go, Stop Now is there
// to be pressed (the run honours it), and pressing it ends the start with nothing started: the
// window at rest, Run enabled again, and the next Run records its shot.
TEST_F(Graph3J810BenchTest, StopNowIsThereWhileTheJ810TakesTheStartsSettings) {
  constexpr int kShotPoints = 10;
  ASSERT_TRUE(open({2}, false, kShotPoints));
  w->cSingleShot->setChecked(true);
  j810.sim.setReplyDelayMs(300);
  j810.sim.clearCommands();
  QObject peerLine;
  bool onTheLine = false, stopNowEnabled = false, runEnabled = true;
  std::function<void()> watch = [&] {
    const std::vector<std::string> sent = j810.sim.commands();
    if (sent.empty() || sent.back().rfind("PT", 0) != 0) {
      clock.callAfter(1, &peerLine, watch);
      return;
    }
    onTheLine = true;
    stopNowEnabled = w->bstopnow->isEnabled();
    runEnabled = w->brun->isEnabled();
    // What the button does, pressed or not: the rest of the road is looked at all the same.
    if (stopNowEnabled) {
      w->bstopnow->click();
    } else {
      w->bstopnow_Click();
    }
  };
  clock.callAfter(1, &peerLine, watch);
  w->brun->click();
  ASSERT_TRUE(onTheLine) << "PT never went";
  EXPECT_TRUE(stopNowEnabled) << "Stop Now disabled while the start's settings go";
  EXPECT_FALSE(runEnabled) << "Run enabled while the start's settings go";
  clock.runFor(2000);
  EXPECT_FALSE(w->Acquisition->measuring());
  EXPECT_FALSE(j810.sim.measuring());
  EXPECT_TRUE(w->brun->isEnabled());
  EXPECT_FALSE(w->bstopnow->isEnabled());
  j810.sim.setReplyDelayMs(0);
  w->brun->click();
  ASSERT_TRUE(clock.runUntil([this] { return !w->Acquisition->measuring(); }, 4000));
  EXPECT_NEAR(w->state().Plots.Slot[2].Y[kShotPoints], (40000 - 32768) / 16384.0, 1e-9);
}

}  // namespace
}  // namespace acq
