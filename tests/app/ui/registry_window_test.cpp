// The registry opening real graph windows inside the main window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/instrument_bench.h"
#include "app/ui/main_window.h"
#include "core/app_state.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/graph_window_init.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "board_services.h"
#include "scripted_clock.h"
#include "spectro/j810_driver.h"
#include "test_paths.h"
#include "tests/acq/j810_link.h"

namespace {

using namespace app;

// A graph window with nothing of its own: it initialises as every graph window does and gives
// its slot back when it closes.
class TestGraphWindow : public graph::GraphWindowBase {
 public:
  explicit TestGraphWindow(std::int16_t mode) : GraphWindowBase(mode) {
    setAttribute(Qt::WA_DeleteOnClose);
    float first = 0, last = 1000;
    graph::InitGraphWindow(*this, nullptr, first, last);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    graph::ReleaseWindowSlot(windowMode(), state().WindowIndex);
    event->accept();
  }
};

class RegistryWindowTest : public ::testing::Test {
 protected:
  InstrumentBench bench;
  std::unique_ptr<startMDI> main = std::make_unique<startMDI>(bench);

  void SetUp() override {
    main->show();
    for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
      graph::RegisterWindowFactory(kind, [this, kind](std::int16_t, const graph::WindowSource&) {
        auto* window = new TestGraphWindow(kind);
        main->addGraphWindow(window);
        return window;
      });
    }
  }
  void TearDown() override {
    for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind)
      graph::RegisterWindowFactory(kind, nullptr);
    startMDI::setProcessEndHandler([] {});
    main.reset();
    platform::RemoveInstalledParts();
  }
  // The main window loaded with its settings in a folder of its own (the exit saves them).
  void loadWithSettingsIn(const fxtest::TempDir& folder) {
    core::gProfilePath = folder.file("fluxora.ini");
    core::gSystemSettingsPath = folder.file("fxsys.ini");
    core::gUcnSettingsPath = folder.file("fxucn.ini");
    main->MDIForm_Load();
  }
  fxtest::TempDir settings;
  QStringList captions() {
    QStringList list;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) {
      list << sub->widget()->windowTitle();
    }
    return list;
  }
};

TEST_F(RegistryWindowTest, OpensEveryKindOnceAndRefusesASecondOfKinds2To6) {
  fxtest::MsgBoxAnswerer answers;
  for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
    graph::GraphWindow* w = graph::OpenModeWindow(kind);
    ASSERT_NE(w, nullptr) << kind;
    EXPECT_EQ(w->windowMode(), kind);
    EXPECT_EQ(w->state().WindowIndex, 1);
  }
  EXPECT_EQ(core::gOpenWindowCount, 6);
  for (std::int16_t kind = 2; kind <= core::kWindowKinds; ++kind) {
    EXPECT_EQ(graph::OpenModeWindow(kind), nullptr) << kind;
  }
  EXPECT_EQ(answers.texts(), std::vector<std::string>(5, "Device already open"));
  EXPECT_EQ(main->mdiArea()->subWindowList().size(), 6);
  EXPECT_THAT(captions(),
              ::testing::IsSupersetOf({"Analyse 1", "Global mode1", "Acquire Kinetics 1",
                                       "Acquire Spectra 1", "Chart Recorder 1"}));
}

TEST_F(RegistryWindowTest, ClosingWindowsFreesTheirSlots) {
  for (int i = 0; i < 3; ++i) graph::OpenModeWindow(graph::kAnalysisWindow);
  graph::OpenModeWindow(graph::kKineticsWindow);
  // Close "Analyse 1": the window in slot 3 stays reachable, the next one takes slot 1.
  main->mdiArea()->subWindowList().at(0)->close();
  EXPECT_FALSE(graph::WindowSlotInUse(graph::kAnalysisWindow, 1));
  EXPECT_NE(graph::WindowAt(graph::kAnalysisWindow, 3), nullptr);
  EXPECT_EQ(graph::OpenModeWindow(graph::kAnalysisWindow)->state().WindowIndex, 1);
  EXPECT_TRUE(captions().contains("Analyse 1"));
  // Closing the kinetics window lets a fresh one open without a message.
  for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) {
    if (sub->widget()->windowTitle() == "Acquire Kinetics 1") sub->close();
  }
  EXPECT_TRUE(graph::NoWindowOfModeOpen(graph::kKineticsWindow));
  EXPECT_NE(graph::OpenModeWindow(graph::kKineticsWindow), nullptr);
  // The exit closes every child window first (and saves the settings into a folder of its own).
  int ends = 0;
  startMDI::setProcessEndHandler([&] { ++ends; });
  loadWithSettingsIn(settings);
  main->close();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(core::gOpenWindowCount, 0);
  EXPECT_EQ(core::gActiveWindowMode, -1);
}

// The exit while a J-810 start is armed for its trigger (the instrument silent until the shot,
// the start waiting without a limit of its own): the exit ends the start as Stop would, and the
// process can end.
TEST_F(RegistryWindowTest, TheExitEndsAJ810StartArmedForItsTrigger) {
  fxtest::MsgBoxAnswerer answers;
  fxtest::ScriptedClock clock;
  fxtest::BoardServices drivers;
  spectro::SpectrometerServices* before = SetSpectrometers(&drivers);
  fxtest::J810Link link;
  link.open(clock, drivers);
  ASSERT_EQ(spectro::SetJ810AcquisitionParams(drivers.findings(), 0.02, 5, 1),
            core::kSerialAccepted);
  int ends = 0;
  startMDI::setProcessEndHandler([&] { ++ends; });
  loadWithSettingsIn(settings);

  QObject context;
  clock.callAfter(500, &context, [&] {
    EXPECT_TRUE(link.sim.waitsForTrigger());
    main->close();
  });
  // A start the exit left waiting is stopped a minute on, so that the test ends all the same.
  clock.callAfter(60000, &context, [&] { drivers.StopJ810Measurement(); });
  drivers.StartJ810Measurement({});

  EXPECT_EQ(ends, 1);
  EXPECT_LT(clock.nowMs(), 60000) << "the exit ended the start";
  EXPECT_FALSE(spectro::J810MeasurementWaits(drivers.findings()));
  EXPECT_FALSE(link.sim.waitsForTrigger()) << "the instrument was told to stop";
  link.close();
  SetSpectrometers(before);
}

}  // namespace
