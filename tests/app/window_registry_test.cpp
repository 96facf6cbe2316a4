#include "app/window_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/app_state.h"
#include "msgbox_answerer.h"

namespace {

using namespace app;
using ::testing::ElementsAre;
using ::testing::Pair;

// Stand-ins for windows: the registry only stores and compares the references, so each test
// window is a distinct address. Its "load code" records the slot it was given.
struct TestWindows {
  std::map<std::int16_t, std::vector<std::int16_t>> loadedSlots;  // by kind
  // Kept until the fixture goes, even after a slot is released, so a later window can't get a
  // closed one's address and compare equal to it.
  std::vector<std::unique_ptr<char>> objects;
  // When set, make returns null before noting a slot or raising the open count, as a window that
  // failed to load.
  bool refuse = false;

  graph::GraphWindow* make(std::int16_t kind, std::int16_t slot) {
    if (refuse) return nullptr;
    EXPECT_EQ(gNewWindowIndex[kind], slot);
    EXPECT_EQ(gNewWindowMode, kind);
    EXPECT_TRUE(WindowSlotInUse(kind, slot));  // reserved before the load code runs
    loadedSlots[kind].push_back(slot);
    ++gOpenWindowCount;  // as a window's initialisation does
    objects.push_back(std::make_unique<char>());
    // The pointer serves only as an identity; it must never be dereferenced, since a single char
    // lies behind it.
    return reinterpret_cast<graph::GraphWindow*>(objects.back().get());
  }
};

class RegistryTest : public ::testing::Test {
 protected:
  TestWindows windows;
  // Kinds start at 1, so the factory of a kind is at index kind - 1.
  std::vector<WindowFactory> previous;

  void SetUp() override {
    ResetAppState();
    for (std::int16_t kind = 1; kind <= kWindowKinds; ++kind) {
      previous.push_back(RegisterWindowFactory(
          kind, [this, kind](std::int16_t slot) { return windows.make(kind, slot); }));
    }
  }
  // The factories capture this fixture, so they must be replaced before it is destroyed.
  void TearDown() override {
    for (std::int16_t kind = 1; kind <= kWindowKinds; ++kind) {
      RegisterWindowFactory(kind, previous[kind - 1]);
    }
    ResetAppState();
  }

  std::vector<std::int16_t> openSlots(std::int16_t kind) {
    std::vector<std::int16_t> open;
    for (auto& entry : OpenWindowsOfMode(kind)) open.push_back(entry.first);
    return open;
  }
};

TEST_F(RegistryTest, StartsEmpty) {
  for (std::int16_t kind = 1; kind <= kWindowKinds; ++kind) {
    EXPECT_TRUE(NoWindowOfModeOpen(kind));
    EXPECT_EQ(gWindowCount[kind], 0);
    EXPECT_EQ(gWindowInUse[kind].size(), 6u);  // slots 1 to 5
  }
  EXPECT_EQ(gActiveWindowMode, -1);
  EXPECT_EQ(gActiveWindowIndex, -1);
}

// Starts at kind 2 because kind 1 is the analysis window, which may be open several times.
TEST_F(RegistryTest, SingleInstanceKindsRefuseASecondWindow) {
  for (std::int16_t kind = 2; kind <= kWindowKinds; ++kind) {
    // Made anew for each kind, so that texts() holds just this kind's box.
    fxtest::MsgBoxAnswerer answers;
    graph::GraphWindow* first = OpenModeWindow(kind);
    ASSERT_NE(first, nullptr) << kind;
    EXPECT_EQ(WindowAt(kind, 1), first);
    EXPECT_EQ(OpenModeWindow(kind), nullptr);
    EXPECT_THAT(answers.texts(), ElementsAre("Device already open"));
    EXPECT_EQ(answers.shown()[0].buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(answers.shown()[0].title, "fluxora");
    // Still one entry: the second request was refused before the factory ran.
    EXPECT_THAT(windows.loadedSlots[kind], ElementsAre(1));
    EXPECT_EQ(gWindowCount[kind], 1);
    EXPECT_FALSE(NoWindowOfModeOpen(kind));
  }
}

TEST_F(RegistryTest, ClosedSingleInstanceKindOpensAFreshWindow) {
  graph::GraphWindow* first = OpenModeWindow(kChartWindow);
  gAcquisitionForm = first;
  ReleaseWindowSlot(kChartWindow, 1);
  EXPECT_EQ(gWindowCount[kChartWindow], 0);
  EXPECT_TRUE(NoWindowOfModeOpen(kChartWindow));
  EXPECT_EQ(gAcquisitionForm, nullptr);  // no reference to a closed window stays behind
  graph::GraphWindow* second = OpenModeWindow(kChartWindow);
  EXPECT_NE(second, first);
  EXPECT_THAT(windows.loadedSlots[kChartWindow], ElementsAre(1, 1));
}

TEST_F(RegistryTest, AnalysisWindowsReuseTheLowestFreeSlot) {
  for (int i = 0; i < 3; ++i) OpenModeWindow(kAnalysisWindow);
  ReleaseWindowSlot(kAnalysisWindow, 3);
  OpenModeWindow(kAnalysisWindow);
  EXPECT_THAT(windows.loadedSlots[kAnalysisWindow], ElementsAre(1, 2, 3, 3));
}

// The count stays 3 with two windows open, so it bounds the slots in use rather than counting
// windows. The next two opens fill the gap at 1, then take 4, as 2 and 3 are occupied.
TEST_F(RegistryTest, ClosingALowSlotKeepsHigherWindowsReachable) {
  for (int i = 0; i < 3; ++i) OpenModeWindow(kAnalysisWindow);
  graph::GraphWindow* third = WindowAt(kAnalysisWindow, 3);
  ReleaseWindowSlot(kAnalysisWindow, 1);
  // The window in slot 3 is still enumerated and its slot is never handed out again.
  EXPECT_EQ(gWindowCount[kAnalysisWindow], 3);
  EXPECT_THAT(openSlots(kAnalysisWindow), ElementsAre(2, 3));
  OpenModeWindow(kAnalysisWindow);
  OpenModeWindow(kAnalysisWindow);
  EXPECT_THAT(windows.loadedSlots[kAnalysisWindow], ElementsAre(1, 2, 3, 1, 4));
  EXPECT_EQ(WindowAt(kAnalysisWindow, 3), third);
  ReleaseWindowSlot(kAnalysisWindow, 4);
  ReleaseWindowSlot(kAnalysisWindow, 2);
  EXPECT_THAT(openSlots(kAnalysisWindow), ElementsAre(1, 3));
  // Five windows opened, three released.
  EXPECT_EQ(gOpenWindowCount, 2);
}

// The table starts with six entries, index 0 included, so the sixth window needs a seventh; -1
// marks a slot in use.
TEST_F(RegistryTest, InUseTableGrowsKeepingItsFlags) {
  for (int i = 0; i < 6; ++i) OpenModeWindow(kAnalysisWindow);
  EXPECT_EQ(gWindowInUse[kAnalysisWindow].size(), 7u);
  for (std::int16_t slot = 1; slot <= 6; ++slot) {
    EXPECT_EQ(gWindowInUse[kAnalysisWindow][slot], -1) << slot;
  }
  EXPECT_EQ(gWindowCount[kAnalysisWindow], 6);
}

TEST_F(RegistryTest, ClosingTheLastWindowClearsTheActiveWindow) {
  OpenModeWindow(kAnalysisWindow);
  OpenModeWindow(kKineticsWindow);
  gActiveWindowMode = kKineticsWindow;
  gActiveWindowIndex = 1;
  // The result tells whether no window of any kind is left: false here, as the kinetics window is
  // still open and stays active.
  EXPECT_FALSE(ReleaseWindowSlot(kAnalysisWindow, 1));
  EXPECT_EQ(gActiveWindowMode, kKineticsWindow);
  EXPECT_TRUE(ReleaseWindowSlot(kKineticsWindow, 1));
  EXPECT_EQ(gActiveWindowMode, -1);
  EXPECT_EQ(gActiveWindowIndex, -1);
  EXPECT_EQ(gOpenWindowCount, 0);
  // A second release of the same slot changes nothing.
  EXPECT_TRUE(ReleaseWindowSlot(kKineticsWindow, 1));
  EXPECT_EQ(gOpenWindowCount, 0);
}

// The slot is reserved before the factory runs, so a null result must undo that, or a
// single-instance kind would stay blocked.
TEST_F(RegistryTest, AWindowThatCannotBeMadeGivesItsSlotBack) {
  windows.refuse = true;
  EXPECT_EQ(OpenModeWindow(kKineticsWindow), nullptr);
  EXPECT_EQ(OpenModeWindow(kAnalysisWindow), nullptr);
  EXPECT_TRUE(NoWindowOfModeOpen(kKineticsWindow));
  EXPECT_TRUE(NoWindowOfModeOpen(kAnalysisWindow));
  windows.refuse = false;
  EXPECT_NE(OpenModeWindow(kKineticsWindow), nullptr);  // no "Device already open"
  // An empty factory must end the same way as one that returns null.
  RegisterWindowFactory(kDiodeArrayWindow, nullptr);
  EXPECT_EQ(OpenModeWindow(kDiodeArrayWindow), nullptr);
  EXPECT_TRUE(NoWindowOfModeOpen(kDiodeArrayWindow));
}

}  // namespace
