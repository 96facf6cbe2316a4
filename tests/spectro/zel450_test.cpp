// The ZEL-450/200 detector words and monochromator drive against the simulated board: the words
// as they appear on the lines, step counts and directions of moves, the reference search, the
// DEK detection and the faults mended.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

#include "app/main_timers.h"
#include "core/app_state.h"
#include "core/settings_access.h"
#include "core_app.h"
#include "daq/daq_state.h"
#include "graph/graph_window.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "scripted_clock.h"
#include "sim/scan_kinetic_signal.h"
#include "sim/sim_board.h"
#include "sim/zel450_optics.h"
#include "spectro/dek_sets.h"
#include "spectro/driver_wait.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_config.h"
#include "spectro/zel450_drive.h"
#include "test_paths.h"

namespace {

using namespace spectro;

class Zel450Test : public ::testing::Test {
 protected:
  void SetUp() override {
    previousBoard = platform::SetCurrentBoard(&board);
    app::InstallDriverLinks();
    spectro::SetDriverClock(&clock);
    board.setNoiseEnabled(false);
    board.digitalIO().setLineDirections(0, 87);
    found.speedFactor() = 1;
    found.emissionMonoInUse = core::kTrue;
  }
  void TearDown() override {
    spectro::SetDriverClock(nullptr);
    platform::SetCurrentBoard(previousBoard);
  }
  // The words shifted out since the log was last cleared: data bits read at each clock pulse,
  // a word ending at its latch pulse.
  std::vector<std::int32_t> words() const { return wordsOn(board); }
  static std::vector<std::int32_t> wordsOn(const sim::SimBoard& on) {
    std::vector<std::int32_t> out;
    std::int32_t word = 0;
    int data = 0;
    for (const sim::LineWrite& w : on.lineWrites()) {
      if (w.line == 2) data = w.value;
      if (w.line == 1 && w.value == 1) word = word << 1 | data;
      if (w.line == 0 && w.value == 1) {
        out.push_back(word & 0x7FFF);
        word = 0;
      }
    }
    return out;
  }
  // Step pulses (rising edges) on a line since the log was last cleared.
  int pulses(int line) const {
    int n = 0;
    for (const sim::LineWrite& w : board.lineWrites()) n += w.line == line && w.value == 1;
    return n;
  }

  fxtest::ScopedCoreApp coreApp;
  sim::SimBoard board;
  fxtest::ScriptedClock clock;
  platform::Board* previousBoard = nullptr;
  fxtest::MsgBoxAnswerer answers;
  // What the drivers found and were configured with.
  const std::unique_ptr<DriverRecord> record = std::make_unique<DriverRecord>();
  DriverRecord& found = *record;
};

TEST_F(Zel450Test, ControlWordsAreBitExactOnTheLines) {
  struct Case {
    const char* what;
    DekControl control;
    int word;  // 0 set 1 DEK-450, 1 set 1 DEK-250, 2 set 2
    std::int32_t expected;
  };
  DekControl dek450{};
  dek450.AutoHV = -1;
  dek450.FilterCode = 7;
  dek450.CDRange = 10;
  dek450.SignalKind = 2;
  DekControl closed = dek450;
  closed.ShutterClosed = 1;
  closed.PMx10 = -1;
  closed.CDRange = 100;  // not a range of the word: 00
  closed.SignalKind = 3;
  DekControl set2{};
  set2.Set2FilterCode = 8;
  set2.RefDiodeGain = 1;
  DekControl set2Gain = set2;
  set2Gain.RefDiodeGain = 2;
  DekControl set1{};
  set1.Set1FilterCode = 3;
  const Case cases[] = {
      {"DEK-450", dek450, 0, 10536},
      {"DEK-450 closed", closed, 0, 8 + 16 + 32 + 256 + 4096 + 16384},
      {"set 2", set2, 2, 69},
      {"set 2 gain 2", set2Gain, 2, 965},
      {"set 1 DEK-250", set1, 1, 3 << 5},
  };
  for (const Case& c : cases) {
    board.clearLog();
    if (c.word == 0) WriteDek450Control(board, c.control);
    if (c.word == 1) WriteDek250Set1Control(board, c.control);
    if (c.word == 2) WriteDek250Set2Control(board, c.control);
    EXPECT_EQ(words(), std::vector<std::int32_t>{c.expected}) << c.what;
  }
}

TEST_F(Zel450Test, DacWordsClampInsteadOfWrapping) {
  const std::pair<std::pair<std::int16_t, std::int32_t>, std::int32_t> cases[] = {
      {{0, 2000}, 6558}, {{1, 10000}, 32761}, {{0, 12000}, 32766}, {{0, -50}, 6}};
  for (const auto& [in, expected] : cases) {
    board.clearLog();
    WriteDekDac(board, in.first, in.second);
    EXPECT_EQ(words(), std::vector<std::int32_t>{expected}) << in.second;
  }
}

TEST_F(Zel450Test, GainGoesToEveryPresentSetAndNowhereWithout) {
  ApplyDetectorGain(board, found, 5);
  EXPECT_TRUE(board.lineWrites().empty());
  found.dekSets = {-1, -1, -1};
  ApplyDetectorGain(board, found, 8);
  EXPECT_EQ(words(), (std::vector<std::int32_t>{8 << 5, 5 | 8 << 3, 8 << 5}));
  // The shutter word goes out whatever set is there.
  found.dekSets = {};
  board.clearLog();
  CloseZel450Shutter(board, found);
  EXPECT_EQ(words(), (std::vector<std::int32_t>{(8 << 5) | 4096}));
}

TEST_F(Zel450Test, SignalsMapOntoChannelSlots) {
  std::array<double, 9> values{0, 10, 20, 30, 40, 50, -60, 70, 80};
  MapSignalsToChannels(found, graph::kKineticsWindow, values, {0, 1, 2}, 2, 4, 0, 0);
  EXPECT_EQ(values[1], 20);
  EXPECT_EQ(values[2], 10);
  values = {0, 10, 20, 30, 40, 50, -60, 70, 80};
  found.dekSets.Dek250OnSet2 = -1;
  MapSignalsToChannels(found, graph::kKineticsWindow, values, {0, 4, 6, 3}, 3, 0, 1, 1);
  EXPECT_EQ(values, (std::array<double, 9>{0, 40, 60, 30, 60, 50, -60, 70, 80}));

  // Which signal types swap the first two slots depends on the window kind given, not on the
  // window in front.
  struct Case {
    std::int16_t kind, signalType;
    bool swapped;
  } const cases[] = {{graph::kSpectraWindow, 3, true},
                     {graph::kKineticsWindow, 3, false},
                     {graph::kSpectraWindow, 8, false},
                     {graph::kChartWindow, 8, true}};
  core::gActiveWindowMode = graph::kAnalysisWindow;
  for (const Case& c : cases) {
    values = {0, 10, 20, 30, 40, 50, -60, 70, 80};
    MapSignalsToChannels(found, c.kind, values, {0, 1, 2}, 2, c.signalType, 0, 0);
    EXPECT_EQ(values[1], c.swapped ? 20 : 10) << c.kind << " " << c.signalType;
  }
  core::gActiveWindowMode = core::kNoActiveWindow;
}

TEST_F(Zel450Test, MovesCountStepsAndReachEveryPositionFromBelow) {
  SetMonochromatorPosition(found, 0, 400);
  board.setStepperPosition(0, 6400);
  board.clearLog();
  ASSERT_TRUE(MoveMonochromator(board, found, 0, 300));
  EXPECT_EQ(pulses(4), 1600 + 48 + 48);
  EXPECT_EQ(board.stepperPosition(0), 4800);
  EXPECT_EQ(board.pulseMode(1), 2);  // every move ends upwards
  board.clearLog();
  ASSERT_TRUE(MoveMonochromator(board, found, 0, 400));
  EXPECT_EQ(pulses(4), 1600);
  EXPECT_EQ(board.stepperPosition(0), 6400);
  // No emission monochromator: nothing moves.
  found.emissionMonoInUse = 0;
  gCurrentWavelengths[1] = 250;
  board.clearLog();
  EXPECT_TRUE(MoveMonochromator(board, found, 1, 500));
  EXPECT_EQ(pulses(6), 0);
  EXPECT_EQ(gCurrentWavelengths[1], 250);
}

// The motor settles 250 ms after each change of direction: a downward move changes it twice
// (down, then up for the last 48 steps), an upward move after a move not at all.
TEST_F(Zel450Test, EachChangeOfDirectionWaitsForTheMotorToSettle) {
  SetMonochromatorPosition(found, 0, 400);
  board.setStepperPosition(0, 6400);
  ASSERT_TRUE(MoveMonochromator(board, found, 0, 410));  // the direction is now up, whatever it was
  struct Case {
    float to;
    std::int64_t waitedMs;
  };
  const Case cases[] = {{300, 500}, {400, 0}, {401, 0}, {399, 500}};
  for (const Case& c : cases) {
    const std::int64_t before = clock.nowMs();
    ASSERT_TRUE(MoveMonochromator(board, found, 0, c.to)) << c.to;
    EXPECT_EQ(clock.nowMs() - before, c.waitedMs) << c.to;
  }
}

TEST_F(Zel450Test, TinyMovesInARowDoNotDrift) {
  SetMonochromatorPosition(found, 0, 400);
  board.setStepperPosition(0, 6400);
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(MoveMonochromator(board, found, 0, 400 + 0.05f * i));
  EXPECT_FLOAT_EQ(gCurrentWavelengths[0], 400.5f);
  EXPECT_EQ(board.stepperPosition(0), 6400 + 8);  // 0.5 nm
}

TEST_F(Zel450Test, ReferenceSearchFindsTheSwitchFromEitherSideAndReturns) {
  for (int start : {5000, 900}) {
    gCalibrationOffset = {2.5f, 0};
    gCalibrationNegative = 0;
    SetMonochromatorPosition(found, 0, 350);
    board.setStepperPosition(0, start);
    board.setReferenceSwitch(0, 1000);
    ASSERT_TRUE(FindMonochromatorReference(board, found, 0)) << start;
    // The switch edge, 40 steps of offset up, then back to the believed 350 nm.
    EXPECT_EQ(board.stepperPosition(0), 1000 + 40 + 350 * 16) << start;
    EXPECT_FLOAT_EQ(gCurrentWavelengths[0], 350);
  }
  gCalibrationNegative = -1;
  board.setStepperPosition(0, 3000);
  ASSERT_TRUE(FindMonochromatorReference(board, found, 0));
  EXPECT_EQ(board.stepperPosition(0), 1000 - 40 + 350 * 16);
  EXPECT_TRUE(answers.texts().empty());
}

TEST_F(Zel450Test, ASearchWithoutAnEdgeGivesUpAfter200Rounds) {
  board.setStepperPosition(1, 100000);  // no switch on line 7: it never reads True
  EXPECT_FALSE(FindMonochromatorReference(board, found, 1));
  EXPECT_EQ(answers.texts(), std::vector<std::string>{"Impossible to initialize monochromator."});
  EXPECT_EQ(board.stepperPosition(1), 100000 - 200 * 80);
}

// The search of both monochromators (an acquisition window opening) says once that it failed,
// whichever of them and however many failed; the monochromators stay unready.
TEST_F(Zel450Test, TheSearchOfBothMonochromatorsReportsAFailureOnce) {
  struct Case {
    const char* what;
    bool excitationFound, emissionFound;
  };
  const Case cases[] = {
      {"excitation", false, true}, {"emission", true, false}, {"both", false, false}};
  for (const Case& c : cases) {
    gMonochromatorsReady = 0;
    answers.clear();
    for (int m : {0, 1}) {
      const bool reachable = m == 0 ? c.excitationFound : c.emissionFound;
      SetMonochromatorPosition(found, static_cast<std::int16_t>(m), 350);
      board.setReferenceSwitch(m, 1000);
      board.setStepperPosition(m, reachable ? 5000 : 100000);  // beyond 200 rounds of 80 steps
    }
    InitMonochromators(board, found);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{"Impossible to initialize monochromator."})
        << c.what;
    EXPECT_EQ(gMonochromatorsReady, 0) << c.what;
  }
}

TEST_F(Zel450Test, ABoardFailureStopsTheMoveAndAsksForANewSearch) {
  gMonochromatorsReady = -1;
  SetMonochromatorPosition(found, 0, 400);
  board.failOn("dio.write", platform::kBoardBadLine, 1);
  EXPECT_FALSE(MoveMonochromator(board, found, 0, 500));
  EXPECT_EQ(gMonochromatorsReady, 0);
  EXPECT_FLOAT_EQ(gCurrentWavelengths[0], 400);
  ASSERT_EQ(answers.texts().size(), 1u);
}

// A move the board stops part-way leaves its stepper where no step count says: the next move of
// that monochromator, computed from where the record still says it stands, would land anywhere.
// It is refused, saying so, and nothing steps, until a reference search (any of the three roads)
// finds the reference again; then a move reaches its target exactly. The other monochromator
// moves on meanwhile.
TEST_F(Zel450Test, AMoveTheBoardStoppedPartWayIsFollowedOnlyByASearch) {
  const std::function<void()> none;
  struct Case {
    const char* what;
    std::function<void()> search;  // none: the next move comes at once
  };
  const Case cases[] = {
      {"no search", none},
      {"its reference search", [&] { EXPECT_TRUE(FindMonochromatorReference(board, found, 0)); }},
      {"the search of both", [&] { InitMonochromators(board, found); }},
      {"the advanced settings' search", [&] { SearchReferenceForReadiness(board, found, 0); }},
      // That search of the other monochromator says the monochromators are ready: the opening
      // of an acquisition window still searches the one lost.
      {"the search of both after the other's",
       [&] {
         SearchReferenceForReadiness(board, found, 1);
         ASSERT_EQ(gMonochromatorsReady, core::kTrue);
         InitMonochromators(board, found);
       }},
  };
  constexpr int kReference = 1000;  // the switch edge, 0 nm with no calibration offset
  gCalibrationOffset = {0, 0};
  gCalibrationNegative = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answers.clear();
    for (std::int16_t m : {0, 1}) {
      board.setReferenceSwitch(m, kReference);
      SetMonochromatorPosition(found, m, 350);
      board.setStepperPosition(m, kReference + 350 * 16);
    }
    found.position().direction = {0, 0};
    gMonochromatorsReady = core::kTrue;
    // 350 -> 300: down 800 + 48 steps, then the motor settles the way up (250..500 ms) and the
    // board fails at the first of the 48 steps up; it serves again at once.
    QObject context;
    clock.callAfter(400, &context, [&] { board.failOn("dio.write", platform::kBoardBadLine, 1); });
    ASSERT_FALSE(MoveMonochromator(board, found, 0, 300));
    const int stopped = board.stepperPosition(0);
    ASSERT_EQ(stopped, kReference + 300 * 16 - 48);
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_FALSE(found.position().known(0));
    EXPECT_TRUE(found.position().known(1));
    answers.clear();
    if (c.search) c.search();
    const bool moved = MoveMonochromator(board, found, 0, 400);
    if (c.search) {
      EXPECT_TRUE(moved);
      EXPECT_EQ(board.stepperPosition(0), kReference + 400 * 16);
      EXPECT_FLOAT_EQ(gCurrentWavelengths[0], 400);
      EXPECT_TRUE(answers.texts().empty());
      continue;
    }
    EXPECT_FALSE(moved);
    EXPECT_EQ(board.stepperPosition(0), stopped);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{PositionUnknownText(0)});
    EXPECT_FALSE(found.motion().moving());
    answers.clear();
    ASSERT_TRUE(MoveMonochromator(board, found, 1, 450));
    EXPECT_EQ(board.stepperPosition(1), kReference + 450 * 16);
    EXPECT_TRUE(answers.texts().empty());
  }
}

// A reference search that never meets its switch (the 200 rounds spent stepping down) leaves the
// stepper far below where it began, and the record where it was: the next move, counted from
// there, would land anywhere while the box names its target. Whichever road searched, that
// monochromator's moves are refused, saying so, and nothing steps until a search finds the
// reference.
TEST_F(Zel450Test, ASearchThatFindsNoReferenceLeavesTheMonochromatorUnknown) {
  const struct {
    const char* what;
    std::function<void()> search;
  } cases[] = {
      {"its reference search", [&] { EXPECT_FALSE(FindMonochromatorReference(board, found, 0)); }},
      {"the search of both", [&] { InitMonochromators(board, found); }},
      {"the advanced settings' search", [&] { SearchReferenceForReadiness(board, found, 0); }},
  };
  constexpr int kReference = 1000;
  gCalibrationOffset = {0, 0};
  gCalibrationNegative = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    board.removeReferenceSwitch(0);
    board.setReferenceSwitch(1, kReference);
    for (std::int16_t m : {0, 1}) {
      SetMonochromatorPosition(found, m, 350);
      board.setStepperPosition(m, kReference + 350 * 16);
    }
    found.position().direction = {0, 0};
    gMonochromatorsReady = 0;
    c.search();
    const int left = board.stepperPosition(0);
    ASSERT_NE(left, kReference + 350 * 16);
    answers.clear();
    EXPECT_FALSE(MoveMonochromator(board, found, 0, 400));
    EXPECT_EQ(board.stepperPosition(0), left);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{PositionUnknownText(0)});
    EXPECT_FALSE(found.position().known(0));
    EXPECT_NE(found.position().ready(), core::kTrue);
  }
}

// A move, a reference search or a speed measurement asked inside another move's wait (a handler
// that runs while the motor settles a new direction) is refused with a message, after a reset of
// the mover too: the move under way ends where it was going, and the stepper stands where the
// driver says.
TEST_F(Zel450Test, NothingMovesTheMonochromatorsInsideAMovesWait) {
  struct Case {
    const char* what;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"a move", [&] { MoveMonochromator(board, found, 0, 500); }},
      {"a move of the other monochromator", [&] { MoveMonochromator(board, found, 1, 500); }},
      {"a reference search", [&] { FindMonochromatorReference(board, found, 0); }},
      {"the search of both",
       [&] {
         gMonochromatorsReady = 0;
         InitMonochromators(board, found);
       }},
      {"a speed measurement", [&] { CalibrateMotorSpeed(board, found); }},
      // The process reset drops what waits for the moves, not the move under way.
      {"a move after the mover's reset",
       [&] {
         found.motion().reset();
         MoveMonochromator(board, found, 0, 500);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answers.clear();
    board.setReferenceSwitch(0, 1000);
    board.setReferenceSwitch(1, 1000);
    SetMonochromatorPosition(found, 0, 400);
    board.setStepperPosition(0, 400 * 16);
    SetMonochromatorPosition(found, 1, 300);
    board.setStepperPosition(1, 300 * 16);
    found.position().direction = {0, 0};
    QObject context;
    bool asked = false;
    clock.callAfter(50, &context, [&] {
      asked = true;
      c.ask();
    });
    // Downwards: the motor settles 250 ms after the change of direction, events running.
    ASSERT_TRUE(MoveMonochromator(board, found, 0, 200));
    ASSERT_TRUE(asked);
    EXPECT_EQ(board.stepperPosition(0), 200 * 16);
    EXPECT_EQ(found.position().steps[0], 200 * 16);
    EXPECT_FLOAT_EQ(gCurrentWavelengths[0], 200);
    EXPECT_EQ(board.stepperPosition(1), 300 * 16);
    EXPECT_FLOAT_EQ(gCurrentWavelengths[1], 300);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{kMoveUnderWayText});
    EXPECT_FALSE(found.motion().moving());
  }
  EXPECT_EQ(found.speedFactor(), 1);
}

// While a run that scans holds the right to acquire, its claim keeps the monochromators for its
// own moves: anything else is refused with a message, a calibration too. Before the run holds
// the right and once it has given it back, everything goes.
TEST_F(Zel450Test, WhileARunHoldsTheRightOnlyItsMovesGo) {
  platform::AcquisitionRight right;
  platform::AcquisitionHold hold;
  const MotionClaim claim(&found.motion(), hold);
  SetMonochromatorPosition(found, 0, 400);
  board.setStepperPosition(0, 400 * 16);
  EXPECT_TRUE(MoveMonochromator(board, found, 0, 410)) << "claimed while the run is idle";
  ASSERT_TRUE(hold.take(right));

  struct Case {
    const char* what;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"a move", [&] { EXPECT_FALSE(MoveMonochromator(board, found, 0, 500)); }},
      {"a reference search", [&] { EXPECT_FALSE(FindMonochromatorReference(board, found, 0)); }},
      {"the search of both", [&] { InitMonochromators(board, found); }},
      {"a reference search for the readiness",
       [&] { SearchReferenceForReadiness(board, found, 0); }},
      {"a speed measurement", [&] { CalibrateMotorSpeed(board, found); }},
      {"a calibration", [&] { EXPECT_FALSE(found.motion().mayBegin()); }},
  };
  gMonochromatorsReady = core::kTrue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answers.clear();
    board.clearLog();
    if (std::string(c.what) == "the search of both") gMonochromatorsReady = 0;
    c.ask();
    EXPECT_EQ(pulses(4) + pulses(6), 0);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{kMonochromatorsClaimedText});
    gMonochromatorsReady = core::kTrue;
  }
  EXPECT_EQ(found.speedFactor(), 1);
  EXPECT_FLOAT_EQ(gCurrentWavelengths[0], 410);

  answers.clear();
  EXPECT_TRUE(MoveMonochromator(board, found, 0, 420, &claim)) << "the run's own move";
  EXPECT_EQ(board.stepperPosition(0), 420 * 16);
  hold.release();
  EXPECT_TRUE(MoveMonochromator(board, found, 0, 430)) << "the run has given the right back";
  EXPECT_TRUE(found.motion().mayBegin());
  EXPECT_TRUE(answers.texts().empty());
}

// "PM gain x 10" as the set-ups store it travels in the DEK-450 word the next set-up sends, and
// leaves it once unticked.
TEST_F(Zel450Test, ThePmGainTheSetUpsStoreReachesTheDek450Word) {
  found.dekSets.Dek450OnSet1 = core::kTrue;
  const std::pair<std::int16_t, std::int32_t> cases[] = {{core::kTrue, 1 << 4}, {0, 0}};
  for (const auto& [stored, bit] : cases) {
    found.pmGainX10() = stored;
    board.clearLog();
    std::int16_t rewrite = 0;
    ApplyDetectorSettings(board, found, graph::kKineticsWindow, core::kTrue, 0, 0, rewrite, 0, 0,
                          0);
    ASSERT_FALSE(words().empty());
    EXPECT_EQ(words().front() & (1 << 4), bit) << stored;
    EXPECT_EQ(found.dekControl().PMx10, stored);
  }
}

// The DEK-450's modulator level is set for where the excitation stands: detector settings applied
// inside a move's wait (a set-up's OK while the motor settles a new direction) set it once the
// move has ended, for where the move left the excitation, and by the signal kind then set; never
// for where the move began. A move the board stopped part-way leaves nobody knowing where the
// excitation stands: no level goes for it, inside the wait or after.
TEST_F(Zel450Test, TheModulatorLevelFollowsWhereAMoveLeavesTheExcitation) {
  found.dekSets.Dek450OnSet1 = core::kTrue;
  daq::gCdCalibration.kDac0 = 0.005f;  // mV per nm
  // The chart set-up's signal of set 1: 4 CD, 8 polarisation, 0 plain.
  const auto apply = [&](std::int16_t chartMode) {
    daq::gChartSettings.Mode1 = chartMode;
    std::int16_t no = 0;
    ApplyDetectorSettings(board, found, graph::kChartWindow, core::kTrue, 0, 0, no, 0, 0, 0);
  };
  // The modulator words sent since the log was cleared.
  const auto levels = [&] {
    std::vector<std::int32_t> out;
    for (const std::int32_t w : words())
      if ((w & 7) == 6) out.push_back(w);
    return out;
  };
  const std::vector<std::int32_t> cdAt200{DekDacWord(0, 1000)};
  struct Case {
    const char* what;
    bool insideTheWait;
    std::function<void()> ask;
    std::vector<std::int32_t> levels;  // once the move has ended and events ran
    bool boardStops = false;  // the board fails at the first step up: the move stops part-way
  };
  const Case cases[] = {
      {"CD set once the move has ended", false, [&] { apply(4); }, cdAt200},
      {"CD set inside the wait", true, [&] { apply(4); }, cdAt200},
      {"polarisation set inside the wait", true, [&] { apply(8); }, {DekDacWord(0, 2000)}},
      {"CD, then a plain signal, inside the wait",
       true,
       [&] {
         apply(4);
         apply(0);
       },
       {}},
      {"CD set inside the wait of a move the board stopped", true, [&] { apply(4); }, {}, true},
      {"CD set after a move the board stopped", false, [&] { apply(4); }, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMonochromatorPosition(found, 0, 400);
    board.setStepperPosition(0, 400 * 16);
    found.position().direction = {0, 0};
    board.clearLog();
    QObject context;
    if (c.insideTheWait) clock.callAfter(50, &context, c.ask);
    // Down 3200 + 48 steps, then up 48: the motor settles each new direction for 250 ms, events
    // running.
    if (c.boardStops) {
      clock.callAfter(400, &context, [&] { board.failOn("dio.write", platform::kBoardBadLine); });
    }
    ASSERT_EQ(MoveMonochromator(board, found, 0, 200), !c.boardStops);
    if (c.boardStops) {
      ASSERT_FALSE(found.position().known(0));
      EXPECT_EQ(answers.texts().size(), 1u) << "the drive's stop said";
      answers.clear();
    }
    if (c.insideTheWait) {
      EXPECT_EQ(levels(), std::vector<std::int32_t>{}) << "a level set during the move";
    } else {
      c.ask();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(levels(), c.levels);
  }
  EXPECT_TRUE(answers.texts().empty());
}

// Each set is present when its reading counts at most 100 pulses; the three readings come
// 100 ms apart, one source after the other, and the counter is reset after the third.
TEST_F(Zel450Test, DekDetectionReadsTheThreeSetsOnItsOwnTimer) {
  struct Case {
    std::int32_t dek450Set1, dek250Set1, dek250Set2;  // counts of sources 0, 4 and 3
    std::int16_t expect450Set1, expect250Set1, expect250Set2;
  };
  const Case cases[] = {
      {101, 500, 2000, 0, 0, 0},  // no detector connected
      {100, 500, 0, -1, 0, -1},
      {0, 3, 101, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dek450Set1);
    found.dekSets = {};
    board.clearLog();
    board.setCounterSourceCount(0, c.dek450Set1);
    board.setCounterSourceCount(4, c.dek250Set1);
    board.setCounterSourceCount(3, c.dek250Set2);
    const std::int64_t start = clock.nowMs();
    ResetBoardAndDetectDek(board, found);
    EXPECT_EQ(clock.nowMs() - start, 300);
    EXPECT_EQ(found.dekDetectionTicks, 3);
    EXPECT_EQ(found.dekSets.Dek450OnSet1, c.expect450Set1);
    EXPECT_EQ(found.dekSets.Dek250OnSet1, c.expect250Set1);
    EXPECT_EQ(found.dekSets.Dek250OnSet2, c.expect250Set2);
    const auto& log = board.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "counter.configure source=4"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "counter.configure source=3"), 1);
    EXPECT_EQ(log.back(), "counter.reset");
  }
}

TEST_F(Zel450Test, ADetectionTheBoardCannotServeFindsNothingAndSaysNothing) {
  // A reading the board cannot make finds no set.
  board.setCounterSourceCount(0, 0);
  board.failOn("counter.read", platform::kBoardBadCounter);
  ResetBoardAndDetectDek(board, found);
  EXPECT_EQ(found.dekSets.Dek450OnSet1, 0);
  // Without a board the detection does not start.
  found.dekSets = {};
  board.failOn("counter.configure", platform::kBoardNotFound, -1);
  ResetBoardAndDetectDek(board, found);
  EXPECT_EQ(found.dekSets.Dek450OnSet1, 0);
  EXPECT_EQ(found.dekDetectionTicks, 0);
  EXPECT_TRUE(answers.texts().empty());
}

TEST_F(Zel450Test, RangeCheck) {
  gCalibrationOffset = {0, -2.5f};
  EXPECT_TRUE(CheckZel450Wavelength(0, 0, 0, 1));
  EXPECT_TRUE(CheckZel450Wavelength(820, 0, 0, 0));
  EXPECT_TRUE(CheckZel450Wavelength(822, 1, 1, 0));  // round(819.5) = 820
  EXPECT_FALSE(CheckZel450Wavelength(821, 1, 0, 0));
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"Detection wavelength out of mechanical range [0...820]"});
}

// The ZEL-450's optics as the simulated bench fits them: the detection finds a DEK-450 on set 1
// and a DEK-250 on set 2, each monochromator's reference search finds its home switch and comes
// back to the wavelength the program believed, and from then on the detectors see the spectrum
// at the wavelengths the program moves to.
TEST_F(Zel450Test, TheBenchOpticsAreFoundAndFollowTheMoves) {
  sim::InstallZel450Optics(board);
  ResetBoardAndDetectDek(board, found);
  EXPECT_EQ(found.dekSets.Dek450OnSet1, -1);
  EXPECT_EQ(found.dekSets.Dek250OnSet1, 0);
  EXPECT_EQ(found.dekSets.Dek250OnSet2, -1);
  SetMonochromatorPosition(found, 0, 300);
  SetMonochromatorPosition(found, 1, 500);
  found.speedFactor() = 1;
  EXPECT_TRUE(FindMonochromatorReference(board, found, 0));
  EXPECT_TRUE(FindMonochromatorReference(board, found, 1));
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(sim::Zel450WavelengthOf(board, 0), 300);
  EXPECT_EQ(sim::Zel450WavelengthOf(board, 1), 500);
  const auto detector = [&](int input) { return board.signal(input).at(1.0); };
  for (float nm : {440.f, 450.f, 455.25f, 380.f}) {
    ASSERT_TRUE(MoveMonochromator(board, found, 1, nm));
    EXPECT_EQ(sim::Zel450WavelengthOf(board, 1), nm);
    const double level = sim::Zel450FluorescenceAt(300, nm);
    EXPECT_NEAR(detector(0), sim::kScanKineticBaseline + level, 1e-9) << nm;
    EXPECT_NEAR(detector(2), sim::kScanKineticBaseline + level / 2, 1e-9) << nm;
  }
  sim::RemoveZel450Optics(board);
}

// An emission monochromator put in use once the excitation side is referenced is searched for its
// reference when the configuration is confirmed: its moves then land where the program believes.
TEST_F(Zel450Test, AnEmissionMonochromatorPutInUseIsReferencedAtOnce) {
  fxtest::TempDir settings;
  core::gSystemSettingsPath = settings.file("fxsys.ini");
  sim::InstallZel450Optics(board);  // the emission monochromator stands at 450 nm
  found.emissionMonoInUse = 0;
  gMonochromatorsReady = 0;
  SetMonochromatorPosition(found, 0, 350);
  SetMonochromatorPosition(found, 1, 1);  // what the profile last said
  InitMonochromators(board, found);
  ASSERT_EQ(gMonochromatorsReady, -1);
  EXPECT_EQ(sim::Zel450WavelengthOf(board, 1), 450) << "not searched while not in use";

  ApplyZel450Config(board, found, true, false, "");
  EXPECT_EQ(found.emissionMonoInUse, -1);
  EXPECT_EQ(gMonochromatorsReady, -1);
  EXPECT_EQ(sim::Zel450WavelengthOf(board, 1), 1);
  ASSERT_TRUE(MoveMonochromator(board, found, 1, 450));
  EXPECT_EQ(sim::Zel450WavelengthOf(board, 1), 450);
  EXPECT_TRUE(answers.texts().empty());

  // Confirmed again while in use: no new search.
  board.clearLog();
  ApplyZel450Config(board, found, true, false, "");
  EXPECT_EQ(pulses(6), 0);
  sim::RemoveZel450Optics(board);
  core::gSystemSettingsPath.clear();
}

// Installed in a session that used a ZEL-250 (which puts its emission monochromator in use) or a
// J-810 (which has none), the ZEL-450 takes the choice saved for it, as a restart would: an
// emission monochromator left out is neither searched nor moved from where it stands.
TEST_F(Zel450Test, InstalledAfterAnotherSpectrometerItTakesItsSavedEmissionChoice) {
  fxtest::TempDir settings;
  core::gSystemSettingsPath = settings.file("fxsys.ini");
  sim::InstallZel450Optics(board);  // the emission monochromator stands at 450 nm
  for (const std::int16_t saved : {std::int16_t{0}, core::kTrue}) {
    core::WriteIniValue("Spectrometer", "UseEmissionMonochromator", saved,
                        core::gSystemSettingsPath);
    found.emissionMonoInUse = saved == 0 ? core::kTrue : core::kFalse;  // the other device's value
    gMonochromatorsReady = 0;
    InitZel450(board, found);
    EXPECT_EQ(found.emissionMonoInUse, saved);
    InitMonochromators(board, found);
    ASSERT_EQ(gMonochromatorsReady, -1) << saved;
    if (saved == 0) {
      EXPECT_EQ(sim::Zel450WavelengthOf(board, 1), 450) << "an emission monochromator not in use";
    }
  }
  sim::RemoveZel450Optics(board);
  core::gSystemSettingsPath.clear();
}

}  // namespace
