/*
 * Checks how window slots are handed out, reserved and given back, with stub windows in place of
 * real ones. RegistryTest installs a factory for each kind that leads to TestWindows::make, so
 * OpenModeWindow calls back into the fixture, where the slot it chose is checked and recorded. The
 * tests compare those records with the registry's global tables, the open-window count and the
 * active window. The factories point into the fixture, so TearDown must put the earlier ones back
 * before the fixture goes.
 */
#include "graph/window_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/app_state.h"
#include "missing_seams.h"
#include "msgbox_answerer.h"

namespace {

using namespace core;
using namespace graph;
using ::testing::ElementsAre;
using ::testing::Pair;

// A window without widgets: its load code records the slot it was given.
struct TestWindow : graph::GraphWindow {
  explicit TestWindow(std::int16_t kind) : kind(kind) {}
  std::int16_t windowMode() const override { return kind; }
  // Null here and in graph(): the registry calls in these tests have to work without a widget.
  QWidget* widget() override { return nullptr; }
  graph::GraphWidget* graph() override { return nullptr; }
  std::int16_t kind;
};

// Stands behind the factories and owns the windows it makes until the test ends. Releasing a slot
// does not delete the window, so a pointer kept by a test stays valid after the close.
struct TestWindows {
  std::map<std::int16_t, std::vector<std::int16_t>> loadedSlots;  // by kind
  std::vector<std::unique_ptr<TestWindow>> objects;
  bool refuse = false;

  // Runs inside OpenModeWindow, so its checks see the registry halfway through an opening: the
  // slot is chosen and flagged, and the gNewWindow globals name the window about to be made. A
  // refusal returns before anything is recorded or counted, which leaves gOpenWindowCount as it
  // was.
  graph::GraphWindow* make(std::int16_t kind, std::int16_t slot) {
    if (refuse) return nullptr;
    EXPECT_EQ(gNewWindowIndex[kind], slot);
    EXPECT_EQ(gNewWindowMode, kind);
    EXPECT_TRUE(WindowSlotInUse(kind, slot));  // reserved before the load code runs
    loadedSlots[kind].push_back(slot);
    ++gOpenWindowCount;  // as a window's initialisation does
    objects.push_back(std::make_unique<TestWindow>(kind));
    objects.back()->state().WindowIndex = slot;
    return objects.back().get();
  }
};

class RegistryTest : public ::testing::Test {
 protected:
  TestWindows windows;
  std::vector<WindowFactory> previous;

  // RegisterWindowFactory returns the factory it replaces. Kinds start at 1, so the one for kind k
  // lands in previous[k - 1], where TearDown looks for it.
  void SetUp() override {
    for (std::int16_t kind = 1; kind <= kWindowKinds; ++kind) {
      previous.push_back(
          RegisterWindowFactory(kind, [this, kind](std::int16_t slot, const graph::WindowSource&) {
            return windows.make(kind, slot);
          }));
    }
  }
  void TearDown() override {
    for (std::int16_t kind = 1; kind <= kWindowKinds; ++kind) {
      RegisterWindowFactory(kind, previous[kind - 1]);
    }
  }

  // Keeps the order in which the registry enumerates, so the ElementsAre checks pin ascending
  // slots too.
  std::vector<std::int16_t> openSlots(std::int16_t kind) {
    std::vector<std::int16_t> open;
    for (auto& entry : OpenWindowsOfMode(kind)) open.push_back(entry.first);
    return open;
  }
};

// Index 0 of the in-use table is no slot, hence six entries for five slots. No active window is
// written as -1 in both globals.
TEST_F(RegistryTest, StartsEmpty) {
  for (std::int16_t kind = 1; kind <= kWindowKinds; ++kind) {
    EXPECT_TRUE(NoWindowOfModeOpen(kind));
    EXPECT_EQ(gWindowCount[kind], 0);
    EXPECT_EQ(gWindowInUse[kind].size(), 6u);  // slots 1 to 5
  }
  EXPECT_EQ(gActiveWindowMode, -1);
  EXPECT_EQ(gActiveWindowIndex, -1);
}

// The loop starts at 2 because the one kind below it, the analysis window, may be open several
// times. The second opening must fail before it reaches the factory, so the kind still has a
// single recorded slot. The answerer is made anew for each kind, so its list holds that kind's
// messages only.
TEST_F(RegistryTest, SingleInstanceKindsRefuseASecondWindow) {
  for (std::int16_t kind = 2; kind <= kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers;
    graph::GraphWindow* first = OpenModeWindow(kind);
    ASSERT_NE(first, nullptr) << kind;
    EXPECT_EQ(WindowAt(kind, 1), first);
    EXPECT_EQ(OpenModeWindow(kind), nullptr);
    EXPECT_THAT(answers.texts(), ElementsAre("Device already open"));
    EXPECT_EQ(answers.shown()[0].buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(answers.shown()[0].title, "fluxora");
    EXPECT_THAT(windows.loadedSlots[kind], ElementsAre(1));
    EXPECT_EQ(gWindowCount[kind], 1);
    EXPECT_FALSE(NoWindowOfModeOpen(kind));
  }
}

TEST_F(RegistryTest, ClosedSingleInstanceKindOpensAFreshWindow) {
  graph::GraphWindow* first = OpenModeWindow(graph::kChartWindow);
  ReleaseWindowSlot(graph::kChartWindow, 1);
  EXPECT_EQ(gWindowCount[graph::kChartWindow], 0);
  EXPECT_TRUE(NoWindowOfModeOpen(graph::kChartWindow));
  graph::GraphWindow* second = OpenModeWindow(graph::kChartWindow);
  // The first window is still owned by windows.objects, so its address cannot be reused and a
  // different pointer proves a new window.
  EXPECT_NE(second, first);
  EXPECT_THAT(windows.loadedSlots[graph::kChartWindow], ElementsAre(1, 1));
}

TEST_F(RegistryTest, AnalysisWindowsReuseTheLowestFreeSlot) {
  for (int i = 0; i < 3; ++i) OpenModeWindow(graph::kAnalysisWindow);
  ReleaseWindowSlot(graph::kAnalysisWindow, 3);
  OpenModeWindow(graph::kAnalysisWindow);
  EXPECT_THAT(windows.loadedSlots[graph::kAnalysisWindow], ElementsAre(1, 2, 3, 3));
}

// gWindowCount is not the number of open windows: it stays 3 with only slots 2 and 3 open, so that
// slot 3 is still reached. The next openings fill the gap at 1 and then, with 1 to 3 taken, go on
// to 4. Five openings less three releases leave gOpenWindowCount at 2.
TEST_F(RegistryTest, ClosingALowSlotKeepsHigherWindowsReachable) {
  for (int i = 0; i < 3; ++i) OpenModeWindow(graph::kAnalysisWindow);
  graph::GraphWindow* third = WindowAt(graph::kAnalysisWindow, 3);
  ReleaseWindowSlot(graph::kAnalysisWindow, 1);
  // The window in slot 3 is still enumerated and its slot is never handed out again.
  EXPECT_EQ(gWindowCount[graph::kAnalysisWindow], 3);
  EXPECT_THAT(openSlots(graph::kAnalysisWindow), ElementsAre(2, 3));
  OpenModeWindow(graph::kAnalysisWindow);
  OpenModeWindow(graph::kAnalysisWindow);
  EXPECT_THAT(windows.loadedSlots[graph::kAnalysisWindow], ElementsAre(1, 2, 3, 1, 4));
  EXPECT_EQ(WindowAt(graph::kAnalysisWindow, 3), third);
  ReleaseWindowSlot(graph::kAnalysisWindow, 4);
  ReleaseWindowSlot(graph::kAnalysisWindow, 2);
  EXPECT_THAT(openSlots(graph::kAnalysisWindow), ElementsAre(1, 3));
  EXPECT_EQ(gOpenWindowCount, 2);
}

// The table starts with room for slots 1 to 5, so the sixth opening makes it grow to 7 entries.
// Flags lost in that step would let slots of open windows be handed out again.
TEST_F(RegistryTest, InUseTableGrowsKeepingItsFlags) {
  for (int i = 0; i < 6; ++i) OpenModeWindow(graph::kAnalysisWindow);
  EXPECT_EQ(gWindowInUse[graph::kAnalysisWindow].size(), 7u);
  for (std::int16_t slot = 1; slot <= 6; ++slot) {
    EXPECT_EQ(gWindowInUse[graph::kAnalysisWindow][slot], -1) << slot;
  }
  EXPECT_EQ(gWindowCount[graph::kAnalysisWindow], 6);
}

// The result of ReleaseWindowSlot tells whether no window of any kind is left: false while the
// kinetics window is open, true once it has gone. Closing a window that is not the active one must
// leave the active pair alone.
TEST_F(RegistryTest, ClosingTheLastWindowClearsTheActiveWindow) {
  OpenModeWindow(graph::kAnalysisWindow);
  OpenModeWindow(graph::kKineticsWindow);
  gActiveWindowMode = graph::kKineticsWindow;
  gActiveWindowIndex = 1;
  EXPECT_FALSE(ReleaseWindowSlot(graph::kAnalysisWindow, 1));
  EXPECT_EQ(gActiveWindowMode, graph::kKineticsWindow);
  EXPECT_EQ(gActiveWindowIndex, 1);
  EXPECT_TRUE(ReleaseWindowSlot(graph::kKineticsWindow, 1));
  EXPECT_EQ(gActiveWindowMode, -1);
  EXPECT_EQ(gActiveWindowIndex, -1);
  EXPECT_EQ(gOpenWindowCount, 0);
  // A second release of the same slot changes nothing.
  EXPECT_TRUE(ReleaseWindowSlot(graph::kKineticsWindow, 1));
  // A release that counted down without looking at the slot's flag would leave -1 here.
  EXPECT_EQ(gOpenWindowCount, 0);
}

// Slot 2 stays open throughout, so the active pair is cleared because its own window closed, not
// because the last one did.
TEST_F(RegistryTest, ClosingTheActiveWindowLeavesNoStaleActiveSlot) {
  OpenModeWindow(graph::kAnalysisWindow);
  OpenModeWindow(graph::kAnalysisWindow);
  gActiveWindowMode = graph::kAnalysisWindow;
  gActiveWindowIndex = 1;
  ReleaseWindowSlot(graph::kAnalysisWindow, 1);
  // A new window will take slot 1 again; it must not look already active.
  EXPECT_EQ(gActiveWindowMode, -1);
  EXPECT_EQ(gActiveWindowIndex, -1);
}

// The slot is reserved before the factory runs, so a null result has to undo the reservation. For
// a single-instance kind a slot left reserved would block every later opening.
TEST_F(RegistryTest, AWindowThatCannotBeMadeGivesItsSlotBack) {
  windows.refuse = true;
  EXPECT_EQ(OpenModeWindow(graph::kKineticsWindow), nullptr);
  EXPECT_EQ(OpenModeWindow(graph::kAnalysisWindow), nullptr);
  EXPECT_TRUE(NoWindowOfModeOpen(graph::kKineticsWindow));
  EXPECT_TRUE(NoWindowOfModeOpen(graph::kAnalysisWindow));
  windows.refuse = false;
  EXPECT_NE(OpenModeWindow(graph::kKineticsWindow), nullptr);  // no "Device already open"
  // No factory at all is a wiring fault: reported by name, and the slot given back.
  RegisterWindowFactory(graph::kDiodeArrayWindow, nullptr);
  // Has to exist before the opening, to collect the name reported. The 6 in that name is the value
  // of kDiodeArrayWindow; TearDown restores that kind's factory as well.
  fxtest::MissingSeams missing;
  EXPECT_EQ(OpenModeWindow(graph::kDiodeArrayWindow), nullptr);
  EXPECT_TRUE(NoWindowOfModeOpen(graph::kDiodeArrayWindow));
  EXPECT_EQ(missing.seen, std::vector<std::string>{"graph::RegisterWindowFactory(6)"});
}

}  // namespace
