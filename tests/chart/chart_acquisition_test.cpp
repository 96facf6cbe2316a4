// A chart recorder run without a window, on the simulated board its instruments hand it (no board
// and no controller installed for the process) and the scripted clock: its states and Stop in
// each, Pause and Resume, the slow mode's starts on the clock, the trigger block, the questions it
// asks, and each way a run fails.

#include "chart/chart_acquisition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "chart/chart_state.h"
#include "chart_test_setup.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "fake_instruments.h"
#include "graph/graph_window.h"
#include "msgbox_answerer.h"
#include "nothing_installed.h"
#include "plain_user.h"
#include "platform/beep.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "spectro/driver_wait.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace chart {
namespace {

namespace fs = std::filesystem;
using State = ChartAcquisition::State;
using Kind = ChartAcquisition::MessageKind;
using BoardState = platform::AnalogInput::State;

struct Shown {
  std::string text;
  Kind kind;
};

// The waits of a run (see kRunWaits).
enum class At {
  Discard,
  TimingBox,
  FolderMessage,
  OpenMessage,
  RecordsOpened,
  RunState,
  BoardRefusal,
  TriggeredState,
  Points,
  Progress,
  PausedState,
  ResumedState,
  WriteFailure,
  BoardMessage,
  IdleState,
  EndWarning,
  BadValueWarning,
  BadLogWarning,
  CompleteWarning,
  ReadBackWarning,
  Ended
};
struct RunWait;

class ChartAcquisitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSteadyBoard(board);
    instruments.devices.handOnly(board);
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    folder = fs::temp_directory_path() /
             ("chart-acquisition-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    data::gTempFolder = folder.string();
    data::gTempFiles.Letters = "AB";
    data::gTempFiles.Number = 7;

    run.setClock(&clock);
    QObject::connect(&run, &ChartAcquisition::stateChanged,
                     [this](State s) { states.push_back(s); });
    QObject::connect(&run, &ChartAcquisition::message, [this](const std::string& text, Kind kind) {
      shown.push_back({text, kind});
    });
    QObject::connect(&run, &ChartAcquisition::ended, [this](std::int32_t n, bool readBack) {
      ends.push_back(n);
      endedReadBack = readBack;
    });
  }
  void TearDown() override {
    platform::SetBeepHandler(previousBeep);
    fs::remove_all(folder);
  }

  // One pass of a table of the run's waits: a clean record folder and a saturated signal (a
  // warning at the end); a file for the folder where the folder's message is the wait, a period
  // the board cannot time where its box is, a signal divided by an input at 0 V where the
  // bad-value warning is, a trigger where the first point after it is.
  void prepareWait(At at) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    data::gTempFolder = folder.string();
    data::gTempFiles.Number = 7;
    board.setSignal(0, sim::SimSignal::Constant(10.0));
    setUp(0.5f, 100, {1}, at == At::TriggeredState);
    settings.Reference1 = at == At::BadValueWarning ? core::kTrue : core::kFalse;
    if (at == At::BadLogWarning) board.setSignal(0, sim::SimSignal::Constant(-10.0));
    if (at == At::FolderMessage) {
      const fs::path file = folder / "not-a-folder";
      std::ofstream(file) << "x";
      data::gTempFolder = file.string();
    }
    if (at == At::TimingBox) settings.Period = 0;
  }
  void runThrough(const RunWait& c, ChartAcquisition& r, const bool& met,
                  std::optional<fxtest::FileSizeLimit>& limit);
  fs::path firstRecord() const { return folder / "ab0007.tmp"; }
  // Pause, then Resume on a board that refuses to start.
  void resumeRefused(ChartAcquisition& r) {
    r.pauseOrResume();
    board.failOn("ai.start", platform::kBoardOverrun);
    r.pauseOrResume();
  }
  // Starts a table's run: where the record file's message is the wait no file may grow (it is
  // not made), where its write fails none beyond its header once the run is started.
  template <typename Start>
  void startWithin(At at, std::optional<fxtest::FileSizeLimit>& limit, Start&& start) {
    if (at == At::OpenMessage) {
      ASSERT_TRUE(limit.emplace(0).set());
    }
    start();
    if (at == At::OpenMessage) limit.reset();
    if (at == At::WriteFailure) {
      ASSERT_TRUE(limit.emplace(ChartRecordFileSize(0)).set());
    }
  }
  // Just before a table's run ends: what its record file meets there (a file that cannot be
  // completed past 40 bytes, a link in the record's place).
  void beforeTheEnd(At at, std::optional<fxtest::FileSizeLimit>& limit) {
    if (at == At::CompleteWarning) {
      ASSERT_TRUE(limit.emplace(40).set());
    }
    if (at == At::ReadBackWarning) {
      fs::remove(firstRecord());
      fs::create_symlink(folder / "elsewhere", firstRecord());
    }
  }
  void setUp(float period, std::int16_t points, std::initializer_list<std::int16_t> shownSignals,
             bool trigger = false) {
    SetShownSignals(settings, period, points, shownSignals, trigger);
    run.prepare();
  }
  bool start(bool record = false) {
    ChartAcquisition::StartRequest request;
    request.Record = record;
    request.Comment = "sample";
    return run.start(request) == ChartAcquisition::StartResult::Started;
  }
  void blocks(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(board.deliverBlock()) << "block " << i;
  }
  const data::DataSet& slot(int k) const { return plots.Slot[static_cast<std::size_t>(k)]; }
  bool atRest() {
    return run.state() == State::Idle && !instruments.right.held() && !gTriggerBlockPending &&
           !run.timer().isActive() && board.analogInput().state() == BoardState::Idle;
  }

  sim::SimBoard board;
  fxtest::ScriptedClock clock;
  fxtest::FakeInstruments instruments;
  fxtest::NothingInstalled nothingInstalled;
  ChartSettings settings;
  data::PlotSet plots;
  ChartMarkers markers;
  ChartAcquisition run{instruments, settings, plots, markers};
  std::vector<State> states;
  std::vector<Shown> shown;
  std::vector<std::int32_t> ends;
  bool endedReadBack = false;
  int beeps = 0;
  fs::path folder;
  std::function<void()> previousBeep;
};

TEST_F(ChartAcquisitionTest, RunPauseResumeAndStopMoveThroughTheStates) {
  setUp(0.05f, 100, {1, 3});
  ASSERT_TRUE(start());
  EXPECT_EQ(run.state(), State::Running);
  EXPECT_TRUE(instruments.right.held());
  EXPECT_EQ(board.analogInput().state(), BoardState::Running);
  EXPECT_EQ(slot(1).FileName, "Channel1");
  EXPECT_EQ(slot(3).Header.Comment, "sample");
  blocks(2);
  EXPECT_EQ(run.counters().Acquired, 20);

  run.pauseOrResume();
  EXPECT_EQ(run.state(), State::Paused);
  EXPECT_EQ(board.analogInput().state(), BoardState::Idle);
  EXPECT_FALSE(board.deliverBlock());
  run.pauseOrResume();
  EXPECT_EQ(run.state(), State::Running);
  blocks(1);
  EXPECT_EQ(run.counters().Acquired, 30);

  run.stop();
  EXPECT_TRUE(atRest());
  EXPECT_EQ(states,
            (std::vector<State>{State::Running, State::Paused, State::Running, State::Idle}));
  EXPECT_EQ(ends, std::vector<std::int32_t>{30});
  EXPECT_FALSE(endedReadBack);
  // Without recording the strips are trimmed to the run, the first point at 0.
  for (int k : {1, 3}) {
    ASSERT_EQ(slot(k).PointCount, 30) << k;
    EXPECT_DOUBLE_EQ(slot(k).X[1], 0) << k;
    EXPECT_NEAR(slot(k).X[30], 1.45, 1e-6) << k;
    EXPECT_NEAR(slot(k).Header.LastX, 1.45f, 1e-6) << k;
  }
  EXPECT_DOUBLE_EQ(slot(3).Y[30], -2.0);
  EXPECT_TRUE(shown.empty());
}

// Stop ends a run waiting for its trigger or running; at rest it does nothing, and a paused run
// waits for Resume (its board is already stopped).
TEST_F(ChartAcquisitionTest, StopInEachState) {
  struct Case {
    const char* name;
    bool trigger;
    int blocksBefore;
    bool pause;
    State before;
    State after;
    std::vector<std::int32_t> ends;
  } cases[] = {
      {"at rest", false, -1, false, State::Idle, State::Idle, {}},
      {"waiting for the trigger", true, 0, false, State::WaitingForTrigger, State::Idle, {0}},
      {"running, no point yet", false, 0, false, State::Running, State::Idle, {0}},
      {"running", false, 1, false, State::Running, State::Idle, {10}},
      {"paused", false, 1, true, State::Paused, State::Paused, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUp(0.05f, 100, {1}, c.trigger);
    ends.clear();
    const int beepsBefore = beeps;
    if (c.blocksBefore >= 0) {
      ASSERT_TRUE(start());
      blocks(c.blocksBefore);
    }
    if (c.pause) run.pauseOrResume();
    ASSERT_EQ(run.state(), c.before);
    run.stop();
    EXPECT_EQ(run.state(), c.after);
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(beeps - beepsBefore, c.ends.empty() ? 0 : 1);
    if (c.after == State::Idle) {
      EXPECT_TRUE(atRest());
    }
    if (c.pause) {
      // Resume, then Stop ends it.
      run.pauseOrResume();
      run.stop();
      EXPECT_TRUE(atRest());
      EXPECT_EQ(ends, std::vector<std::int32_t>{10});
    }
  }
  // No pause while waiting for the trigger.
  setUp(0.05f, 100, {1}, true);
  ASSERT_TRUE(start());
  run.pauseOrResume();
  EXPECT_EQ(run.state(), State::WaitingForTrigger);
  run.stop();
}

TEST_F(ChartAcquisitionTest, TheSlowModeStartsEachPointOnTheClockOneWholePeriodApart) {
  for (std::int16_t shutterMode : {0, 1}) {
    SCOPED_TRACE(shutterMode);
    gChartShutterMode = shutterMode;
    setUp(5.0f, 10, {1});
    ASSERT_TRUE(run.timing().Slow);
    ASSERT_TRUE(start());
    blocks(1);  // the first point, measured at once
    EXPECT_EQ(run.counters().Acquired, 1);
    clock.runFor(4999);
    EXPECT_FALSE(board.deliverBlock()) << "started early";
    clock.runFor(1);
    blocks(1);
    EXPECT_EQ(run.counters().Acquired, 2);
    clock.runFor(5000);
    blocks(1);
    EXPECT_EQ(run.counters().Acquired, 3);
    // Paused, nothing starts; Resume starts at once and the clock takes over again.
    run.pauseOrResume();
    clock.runFor(10000);
    EXPECT_FALSE(board.deliverBlock());
    run.pauseOrResume();
    blocks(1);
    run.stop();
    EXPECT_TRUE(atRest());
    clock.runFor(10000);
    EXPECT_EQ(board.analogInput().state(), BoardState::Idle) << "the timer outlived the run";
  }
}

// A run stopped while the shutter opened before a start leaves a short interval behind; the
// next run still waits whole periods.
TEST_F(ChartAcquisitionTest, ARunStoppedAtTheShutterTickLeavesTheNextRunsPeriodWhole) {
  gChartShutterMode = 1;
  setUp(5.0f, 10, {1});
  ASSERT_TRUE(start());
  blocks(1);
  clock.runFor(4900);  // the shutter is open, the start is 100 ms away
  ASSERT_LT(run.timer().interval(), 1000);
  run.stop();
  ASSERT_TRUE(start());
  blocks(1);
  clock.runFor(4999);
  EXPECT_FALSE(board.deliverBlock()) << "started early";
  clock.runFor(1);
  EXPECT_TRUE(board.deliverBlock());
  run.stop();
}

TEST_F(ChartAcquisitionTest, OnTheTriggerTheTriggerBlockOnlyStartsTheFirstPoint) {
  setUp(2.0f, 10, {1}, true);
  ASSERT_TRUE(start());
  EXPECT_EQ(run.state(), State::WaitingForTrigger);
  EXPECT_TRUE(gTriggerBlockPending);
  EXPECT_FALSE(run.timer().isActive());
  EXPECT_FALSE(board.deliverBlock()) << "nothing before the trigger";
  ASSERT_TRUE(board.trigger());
  blocks(1);
  EXPECT_EQ(run.counters().Acquired, 0);
  EXPECT_EQ(run.state(), State::WaitingForTrigger);
  EXPECT_TRUE(run.timer().isActive());
  blocks(1);
  EXPECT_EQ(run.counters().Acquired, 1);
  EXPECT_EQ(run.state(), State::Running);
  EXPECT_DOUBLE_EQ(slot(1).Y[10], 1.5);
  clock.runFor(2000);
  blocks(1);
  EXPECT_EQ(run.counters().Acquired, 2);
  run.stop();
  EXPECT_TRUE(atRest());
}

// Each board failure is reported once, with its context, and leaves everything at rest; the
// points already acquired stay the run's.
TEST_F(ChartAcquisitionTest, BoardFailuresEndTheRunWithTheirMessage) {
  struct Case {
    const char* name;
    const char* operation;  // failing board call at Run, or empty
    bool badInput;          // an input the board does not have
    bool duringRun;         // a board error after a block
    bool atResume;          // the start at Resume fails
    const char* context;
    std::int32_t acquired;
  } cases[] = {
      {"configuration", "", true, false, false, "Analog input configuration", 0},
      {"configure", "ai.configure", false, false, false, "Analog input start", 0},
      {"start", "ai.start", false, false, false, "Analog input start", 0},
      {"resume", "", false, false, true, "Analog input start", 10},
      {"overrun", "", false, true, false, nullptr, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUp(0.05f, 100, {1});
    if (c.badInput) settings.Ch[1] = 9;
    shown.clear();
    ends.clear();
    if (*c.operation) board.failOn(c.operation, platform::kBoardOverrun);
    ASSERT_TRUE(start());
    if (c.duringRun || c.atResume) blocks(1);
    if (c.atResume) {
      run.pauseOrResume();
      board.failOn("ai.start", platform::kBoardOverrun);
      run.pauseOrResume();
    }
    if (c.duringRun) board.injectError(platform::kBoardOverrun, "test");
    EXPECT_TRUE(atRest());
    EXPECT_EQ(ends, std::vector<std::int32_t>{c.acquired});
    if (c.context) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text.rfind(std::string(c.context) + " : ", 0), 0u) << shown[0].text;
      EXPECT_EQ(shown[0].kind, Kind::BoardError);
    }
    if (c.duringRun) {
      // The run hears the board's error itself: its message, then the end.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].kind, Kind::BoardEvent);
      EXPECT_EQ(shown[0].text.rfind("Overrun error : ", 0), 0u) << shown[0].text;
    }
    board.clearFailures();
  }
}

TEST_F(ChartAcquisitionTest, AKeptUnsavedTraceOrABusyBoardStartsNothing) {
  setUp(0.05f, 100, {1});
  plots.Slot[1].FileName = "kept";
  bool asked = false;
  run.confirmDiscardUnsaved = [&asked] {
    asked = true;
    return false;
  };
  EXPECT_FALSE(start(true));
  EXPECT_TRUE(asked);
  daq::AcquisitionHold other = instruments.right.take();  // another window acquires
  run.confirmDiscardUnsaved = nullptr;
  EXPECT_FALSE(start(true));
  other.release();
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(slot(1).FileName, "kept");
  EXPECT_EQ(data::gTempFiles.Number, 7);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(board.analogInput().state(), BoardState::Idle);
}

// Every way Run refuses gives the right back: no later Run of any window is refused as Busy for
// a run that never started. A refusal is said once, before the question about unsaved traces,
// whose Yes would lead to nothing else.
TEST_F(ChartAcquisitionTest, EveryRefusalGivesTheRightBack) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool record;
    bool said;  // a message says why
  };
  const Case cases[] = {
      {"the curves kept", [this] { run.confirmDiscardUnsaved = [] { return false; }; }, false,
       false},
      {"a period the board cannot time", [this] { settings.Period = 0; }, false, true},
      {"no record file",
       [this] {
         const fs::path file = folder / "not-a-folder";
         std::ofstream(file) << "x";
         data::gTempFolder = file.string();
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUp(0.05f, 100, {1});
    data::gTempFolder = folder.string();
    shown.clear();
    bool asked = false;
    run.confirmDiscardUnsaved = [&asked] {
      asked = true;
      return true;
    };
    c.arrange();
    fxtest::MsgBoxAnswerer boxes;
    EXPECT_FALSE(start(c.record));
    EXPECT_FALSE(asked) << "asked about the traces before the refusal";
    EXPECT_EQ(boxes.shown().size() + shown.size(), c.said ? 1u : 0u);
    EXPECT_FALSE(instruments.right.held());
    EXPECT_TRUE(atRest());
  }
}

// Run entered again from its own question is refused as Busy, and the first Run keeps the right
// it took: another mode's Run is refused until the run ends.
TEST_F(ChartAcquisitionTest, RunFromInsideItsOwnQuestionLeavesTheRightWithTheFirst) {
  setUp(0.05f, 100, {1});
  ChartAcquisition::StartResult inner{};
  bool otherTook = true;
  run.confirmDiscardUnsaved = [&] {
    inner = run.start({});
    otherTook = static_cast<bool>(instruments.right.take());
    return true;
  };
  ASSERT_TRUE(start());
  EXPECT_EQ(inner, ChartAcquisition::StartResult::Busy);
  EXPECT_FALSE(otherTook);
  EXPECT_TRUE(instruments.right.held());
  EXPECT_FALSE(instruments.right.take());
  run.stop();
  EXPECT_TRUE(atRest());
}

TEST_F(ChartAcquisitionTest, AnUnusableTemporaryFolderRefusesARecordedRun) {
  setUp(0.05f, 100, {1});
  const fs::path file = folder / "not-a-folder";
  { std::ofstream(file) << "x"; }
  data::gTempFolder = file.string();
  EXPECT_FALSE(start(true));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The temporary folder " + file.string() +
                               " cannot be used: it is a file, not a folder.\rNothing can be "
                               "recorded.");
  EXPECT_TRUE(run.counters().RecordFailure);
  EXPECT_TRUE(states.empty());
  EXPECT_FALSE(run.recording());
  EXPECT_EQ(board.analogInput().state(), BoardState::Idle);
}

// The temporary folder of a recorded run reached through a link to a folder that is gone (a disk
// taken away): the run is refused naming the folder that is missing, where the link leads, as
// every writer names it.
TEST_F(ChartAcquisitionTest, ATemporaryFolderBeyondALinkToNothingNamesTheMissingFolder) {
  setUp(0.05f, 100, {1});
  const fs::path gone = folder / "gone";
  fs::create_directory_symlink(gone, folder / "lnk");
  const struct {
    fs::path temporary;
    std::string missing;
  } cases[] = {
      {folder / "lnk" / "records", gone.string()},
      {folder / "lnk" / "day" / "records", gone.string()},
      {folder / "missing" / "records", (folder / "missing").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.temporary);
    shown.clear();
    data::gTempFolder = c.temporary.string();
    EXPECT_FALSE(start(true));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The temporary folder " + c.temporary.string() +
                                 " cannot be used: the folder " + c.missing +
                                 " does not exist.\rNothing can be recorded.");
    EXPECT_TRUE(run.counters().RecordFailure);
    EXPECT_FALSE(fs::exists(gone));
  }
}

// A recorded run whose record file cannot be made (its folder closed to this user, as a read-only
// disk is) says why in the writers' words, and records nothing.
TEST_F(ChartAcquisitionTest, ARecordThatCannotBeMadeSaysWhyAsEveryWriterSaysIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  setUp(0.05f, 100, {1});
  const fs::path records = folder / "records";
  fs::create_directory(records);
  ASSERT_EQ(::chown(records.c_str(), fxtest::kPlainUserId, fxtest::kPlainUserId), 0);
  fs::permissions(records, fs::perms::owner_read | fs::perms::owner_exec);
  data::gTempFolder = records.string();
  bool started = true;
  {
    fxtest::AsPlainUser user;
    started = start(true);
  }
  EXPECT_FALSE(started);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Cannot create file " + (records / "ab0007.tmp").string() +
                               "\rPermission denied: the folder does not allow this user to make "
                               "files in it.");
  EXPECT_TRUE(run.counters().RecordFailure);
  fs::permissions(records, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(records));
}

TEST_F(ChartAcquisitionTest, ARecordedRunIsReadBackFromItsFilesAtTheEnd) {
  setUp(0.5f, 20, {1, 5});
  ASSERT_TRUE(start(true));
  const fs::path a = folder / "ab0007.tmp";
  EXPECT_EQ(slot(1).FileName, a.string());
  EXPECT_EQ(slot(5).FileName, (folder / "ab0008.tmp").string());
  EXPECT_FALSE(fs::exists(folder / "ab0008.tmp")) << "a computed signal has no file";
  EXPECT_EQ(data::gTempFiles.Number, 9);
  blocks(30);  // one point a block, past the strip's 20
  run.stop();
  EXPECT_TRUE(atRest());
  EXPECT_TRUE(endedReadBack);
  EXPECT_EQ(fs::file_size(a), static_cast<std::uintmax_t>(ChartRecordFileSize(30)));
  EXPECT_EQ(slot(1).PointCount, 30);
  EXPECT_EQ(slot(1).Header.Comment, "sample");
  EXPECT_DOUBLE_EQ(slot(1).Y[30], 1.5);
}

// A run that ends itself (its run time, a bad logarithm) gives its warnings, in order, before
// its end; a bad logarithm ends it before its block's marks are kept.
// A record file that cannot grow ends the run at once; what the files hold is completed and
// read back.
TEST_F(ChartAcquisitionTest, AWriteFailureEndsTheRunAndKeepsWhatTheFilesHold) {
  setUp(0.05f, 100, {1, 3});
  ASSERT_TRUE(start(true));
  blocks(2);  // 20 points in each file
  ASSERT_TRUE(WithFileSizeLimit(ChartRecordFileSize(25), [this] { board.deliverBlock(); }));

  EXPECT_TRUE(atRest());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].kind, Kind::WriteError);
  EXPECT_NE(shown[0].text.find("ab0007.tmp"), std::string::npos) << shown[0].text;
  EXPECT_NE(shown[0].text.find(std::strerror(EFBIG)), std::string::npos) << shown[0].text;
  for (const char* name : {"ab0007.tmp", "ab0008.tmp"}) {
    const data::TraceReadResult r = data::ReadBinaryTrace((folder / name).string());
    ASSERT_TRUE(r.ok()) << name << ": " << r.message;
    EXPECT_GE(r.trace.Count, 20) << name;
  }
  EXPECT_TRUE(endedReadBack);
  EXPECT_EQ(slot(1).PointCount, 25);
}

TEST_F(ChartAcquisitionTest, ARunEndsItselfAfterItsWarnings) {
  struct Case {
    const char* name;
    double volts;  // clipped: saturated either way
    bool logY;
    int blocksToEnd;
    std::vector<std::string> warnings;
    bool saturationKept;
  } cases[] = {
      {"run time", 10.0, false, 3, {"WARNING : saturation on analogic input."}, true},
      {"bad logarithm", -10.0, true, 1, {"Scan stop : bad Log value"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.setSignal(0, sim::SimSignal::Constant(c.volts));
    setUp(1.0f, 100, {1});
    settings.UseRunTime = c.logY ? core::kFalse : core::kTrue;
    settings.RunTime = 1;  // points stamped 0, 1, 2: the third ends the run
    run.setLogY(c.logY);
    shown.clear();
    ends.clear();
    ASSERT_TRUE(start());
    blocks(c.blocksToEnd - 1);
    EXPECT_EQ(run.state(), State::Running);
    blocks(1);
    EXPECT_TRUE(atRest());
    std::vector<std::string> texts;
    for (const Shown& m : shown) {
      texts.push_back(m.text);
      EXPECT_EQ(m.kind, Kind::Warning);
    }
    EXPECT_EQ(texts, c.warnings);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(run.counters().Saturation != 0, c.saturationKept);
  }
}

// A run that a bad logarithm ended keeps that block's marks; not a run begun (and ended) in its
// end's warning, whatever way it ended: stopped, or refused by the board.
TEST_F(ChartAcquisitionTest, TheBlockThatEndedARunGivesItsMarksToNoRunBegunInItsWarning) {
  const struct {
    const char* name;
    const char* failing;  // the board call that refuses the new run
  } cases[] = {{"a run stopped at once", ""}, {"a run the board refuses", "ai.start"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board.setSignal(0, sim::SimSignal::Constant(-10.0));
    setUp(1.0f, 100, {1});
    settings.UseRunTime = core::kFalse;
    run.setLogY(true);
    bool pressed = false;
    QObject window;
    QObject::connect(&run, &ChartAcquisition::message, &window, [&](const std::string& text, Kind) {
      if (text.rfind("Scan stop : bad Log", 0) != 0 || std::exchange(pressed, true)) return;
      board.setSignal(0, sim::SimSignal::Constant(1.0));
      run.setLogY(false);
      if (*c.failing) board.failOn(c.failing, platform::kBoardOverrun);
      (void)run.start({});
      run.stop();
    });
    ASSERT_TRUE(start());
    blocks(1);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(atRest());
    EXPECT_EQ(run.counters().Saturation, 0) << "the ended run's marks went to the run begun after";
    board.clearFailures();
  }
}

// The ZEL-250 adaptor (the one in use) and the spectrometer's detectors (handed to the run), as
// the run sets them.
class RecordedDetectors : public fxtest::BoardServices, public daq::DetectorAdaptor {
 public:
  explicit RecordedDetectors(platform::Board& board)
      : BoardServices(board), DetectorAdaptor(board) {}
  void ApplyAdaptorSettings(std::int16_t windowKind, std::int16_t& configure, std::int16_t&,
                            std::int16_t& writeHV, std::int16_t&) override {
    EXPECT_EQ(windowKind, graph::kChartWindow);
    calls.push_back("adaptor " + std::to_string(configure) + " " + std::to_string(writeHV));
  }
  void SetAdaptorAutoHV(std::int16_t& on, const core::Installation&) override {
    calls.push_back("auto HV " + std::to_string(on));
  }
  void ApplyDetectorSettings(std::int16_t windowKind, std::int16_t& a, std::int16_t& b,
                             std::int16_t& c, std::int16_t& d, std::int16_t& e, std::int16_t& f,
                             std::int16_t& g) override {
    EXPECT_EQ(windowKind, graph::kChartWindow);
    std::string text = "detectors";
    for (std::int16_t v : {a, b, c, d, e, f, g}) text += " " + std::to_string(v != 0);
    calls.push_back(text);
  }
  void ApplyDetectorGain(std::int16_t code) override {
    calls.push_back("gain " + std::to_string(code));
  }

  // Puts 7 V in channel 1's place, as a set-up that measures it elsewhere would.
  void MapSignalsToChannels(std::int16_t windowKind, std::array<double, 9>& means,
                            const std::array<std::int16_t, 9>&, std::int16_t, std::int16_t,
                            std::int16_t, std::int16_t) override {
    EXPECT_EQ(windowKind, graph::kChartWindow);
    means[1] = 7.0;
  }

  std::vector<std::string> calls;
};

TEST_F(ChartAcquisitionTest, RunSetsTheDetectorsAndTheShutterFollowsTheMeasurements) {
  RecordedDetectors detectors{board};
  instruments.services = &detectors;
  instruments.adaptor = &detectors;
  instruments.installed.zel450 = true;
  spectro::gZel250Connected = -1;
  const auto shutterOpen = [] { return spectro::gDekControl.ShutterClosed == 0; };
  spectro::gDekControl.ShutterClosed = 1;
  setUp(0.05f, 100, {1});
  ASSERT_TRUE(start());
  const std::string gain = "gain " + std::to_string(spectro::GetFilterCode(0.01));
  EXPECT_EQ(detectors.calls, (std::vector<std::string>{"adaptor 1 0", "auto HV 0",
                                                       "detectors 0 1 0 0 1 0 0", gain}));
  EXPECT_TRUE(shutterOpen());
  // Always open: Pause and Stop leave it open.
  run.pauseOrResume();
  EXPECT_TRUE(shutterOpen());
  run.pauseOrResume();
  run.stop();
  EXPECT_TRUE(shutterOpen());

  // Opened for each measurement of the slow mode: closed after each point, opened 250 ms before
  // the next, closed at Pause and at the end.
  gChartShutterMode = 1;
  setUp(5.0f, 10, {1});
  ASSERT_TRUE(start());
  EXPECT_TRUE(shutterOpen());
  blocks(1);
  EXPECT_FALSE(shutterOpen());
  clock.runFor(4700);
  EXPECT_FALSE(shutterOpen());
  clock.runFor(100);
  EXPECT_TRUE(shutterOpen());
  EXPECT_FALSE(board.deliverBlock()) << "the measurement waits for the shutter";
  clock.runFor(200);
  blocks(1);
  EXPECT_FALSE(shutterOpen());
  run.pauseOrResume();
  EXPECT_FALSE(shutterOpen());
  run.pauseOrResume();
  EXPECT_TRUE(shutterOpen());
  run.stop();
  EXPECT_FALSE(shutterOpen());

  // A run deleted (its window closed) while the shutter is open for its next point closes it.
  auto doomed = std::make_unique<ChartAcquisition>(instruments, settings, plots, markers);
  doomed->setClock(&clock);
  doomed->prepare();
  ASSERT_EQ(doomed->start({}), ChartAcquisition::StartResult::Started);
  blocks(1);
  clock.runFor(4800);
  ASSERT_TRUE(shutterOpen());
  doomed.reset();
  EXPECT_FALSE(shutterOpen()) << "the shutter left open by a deleted run";
  EXPECT_FALSE(instruments.right.held());
}

// The run's points come through the drivers it is handed when a scanning spectrometer is
// installed, and straight from the board inputs otherwise (the drivers left alone).
TEST_F(ChartAcquisitionTest, AScanningSpectrometerPutsTheInputsInChannelOrderThroughItsDrivers) {
  RecordedDetectors detectors{board};
  instruments.services = &detectors;
  instruments.adaptor = &detectors;
  struct Case {
    const char* what;
    bool zel450, zel200;
    double volts;
  } cases[] = {
      {"none", false, false, 1.5}, {"ZEL-200/M", false, true, 7.0}, {"ZEL-450", true, false, 7.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    detectors.calls.clear();
    instruments.installed.zel450 = c.zel450;
    instruments.installed.zel200 = c.zel200;
    setUp(0.05f, 100, {1});
    ASSERT_TRUE(start());
    blocks(1);
    EXPECT_EQ(slot(1).Y[static_cast<std::size_t>(slot(1).PointCount)], c.volts);
    EXPECT_EQ(detectors.calls.empty(), !c.zel450 && !c.zel200);
    run.stop();
  }
}

// The waits of a run: its questions, the box refusing its period, its record files' messages and
// their opening, the board's refusals, the handlers of its state's changes and of its points, a
// board error's message, its end's warnings and its end.
struct RunWait {
  const char* name;
  At at;
  bool record;
  const char* failing = "";  // the board call that refuses Run
  bool atResume = false;     // the board refuses to start again at Resume, after a block
};
const RunWait kRunWaits[] = {
    {"the unsaved-curves question", At::Discard, false},
    {"the box refusing a period the board cannot time", At::TimingBox, false},
    {"the unusable temporary folder's message", At::FolderMessage, true},
    {"the message of a record file that cannot be made", At::OpenMessage, true},
    {"the record files' opening", At::RecordsOpened, true},
    {"the state's change at Run", At::RunState, true},
    {"the board's refusal to configure", At::BoardRefusal, false, "ai.configure"},
    {"the board's refusal to start", At::BoardRefusal, true, "ai.start"},
    {"the state's change at the first point after the trigger", At::TriggeredState, true},
    {"the points' handler", At::Points, false},
    {"the progress' handler", At::Progress, true},
    {"the state's change at Pause", At::PausedState, true},
    {"the state's change at Resume", At::ResumedState, true},
    {"the board's refusal at Resume", At::BoardRefusal, true, "", true},
    {"a record file's write failure", At::WriteFailure, true},
    {"a board error's message", At::BoardMessage, true},
    {"the state's change at the end", At::IdleState, true},
    {"the saturation warning at the end", At::EndWarning, true},
    {"the bad-value warning at the end", At::BadValueWarning, true},
    {"the bad-log warning at the end", At::BadLogWarning, true},
    {"the message of a record file that cannot be completed", At::CompleteWarning, true},
    {"the message of a record file that is not read back", At::ReadBackWarning, true},
    {"the handler of the end", At::Ended, true},
};
// Where a message's box is: which wait of the table it is.
At MessageWait(const std::string& text, ChartAcquisition::MessageKind kind) {
  using Kind = ChartAcquisition::MessageKind;
  if (kind == Kind::BoardError) return At::BoardRefusal;
  if (kind == Kind::BoardEvent) return At::BoardMessage;
  if (kind == Kind::WriteError) return At::WriteFailure;
  const auto starts = [&text](const char* head) { return text.rfind(head, 0) == 0; };
  if (starts("WARNING")) return At::EndWarning;
  if (starts("Flux-Ora has found bad")) return At::BadValueWarning;
  if (starts("Scan stop : bad Log")) return At::BadLogWarning;
  if (starts("Cannot create file")) return At::OpenMessage;
  if (starts("Cannot complete file")) return At::CompleteWarning;
  if (starts("The record file")) return At::ReadBackWarning;
  return At::FolderMessage;
}
// Where a change of state is: which wait of the table it is.
At StateWait(State now, State previous) {
  if (now == State::Idle) return At::IdleState;
  if (now == State::Paused) return At::PausedState;
  if (previous == State::Idle) return At::RunState;
  return previous == State::Paused ? At::ResumedState : At::TriggeredState;
}
// Where the run stands when the handler runs: before it started (a Stop ends nothing there),
// running, paused (a Stop waits for Resume), or ending already.
enum class Phase { Before, Running, Paused, Ending };
Phase PhaseOf(At at) {
  switch (at) {
    case At::Discard:
    case At::TimingBox:
    case At::FolderMessage:
    case At::OpenMessage:
    case At::RecordsOpened:
      return Phase::Before;
    case At::PausedState:
      return Phase::Paused;
    case At::IdleState:
    case At::EndWarning:
    case At::BadValueWarning:
    case At::BadLogWarning:
    case At::CompleteWarning:
    case At::ReadBackWarning:
    case At::Ended:
      return Phase::Ending;
    default:
      return Phase::Running;
  }
}

// Calls at() from the handler of each of r's signals and questions, as the window's would run.
void OnEachWait(ChartAcquisition& r, QObject& peer, const std::function<void(At)>& at) {
  r.confirmDiscardUnsaved = [at] {
    // A copy: the run, and this question with it, may go in the call.
    const std::function<void(At)> call = at;
    call(At::Discard);
    return true;
  };
  QObject::connect(&r, &ChartAcquisition::message, &peer,
                   [at](const std::string& text, Kind kind) { at(MessageWait(text, kind)); });
  QObject::connect(&r, &ChartAcquisition::recordsOpened, &peer, [at] { at(At::RecordsOpened); });
  QObject::connect(&r, &ChartAcquisition::stateChanged, &peer,
                   [at](State now, State previous) { at(StateWait(now, previous)); });
  QObject::connect(&r, &ChartAcquisition::pointsAdded, &peer,
                   [at](std::int32_t, bool) { at(At::Points); });
  QObject::connect(&r, &ChartAcquisition::progress, &peer,
                   [at](std::int32_t, double) { at(At::Progress); });
  QObject::connect(&r, &ChartAcquisition::ended, &peer,
                   [at](std::int32_t, bool) { at(At::Ended); });
}

// A table's run from Run to its end, until the wait is met (met: true): its first block, where
// the wait is at Pause or Resume a Pause and a Resume (on a board that refuses to start again
// where that is the wait), its other blocks, a board error where its message is the wait, and
// Stop.
void ChartAcquisitionTest::runThrough(const RunWait& c, ChartAcquisition& r, const bool& met,
                                      std::optional<fxtest::FileSizeLimit>& limit) {
  if (!met && c.at == At::TriggeredState) {
    ASSERT_TRUE(board.trigger());
  }
  for (int i = 0; i < 3 && !met; ++i) {
    board.deliverBlock();
    if (met || i != 0) continue;
    if (c.atResume) resumeRefused(r);
    if (c.at == At::PausedState || c.at == At::ResumedState) {
      r.pauseOrResume();
      if (!met) r.pauseOrResume();
    }
  }
  limit.reset();
  if (!met && c.at == At::BoardMessage)
    board.injectError(platform::kBoardOverrun, "Analog input acquisition");
  if (!met) beforeTheEnd(c.at, limit);
  if (!met) r.stop();
  limit.reset();
}

// A run deleted (its window closed) in any of its waits returns without touching itself again
// and gives the right back.
TEST_F(ChartAcquisitionTest, ARunDeletedInAnyOfItsWaitsIsNotTouchedAgain) {
  for (const RunWait& c : kRunWaits) {
    SCOPED_TRACE(c.name);
    prepareWait(c.at);
    QObject peer;
    auto* doomed = new ChartAcquisition{instruments, settings, plots, markers};
    doomed->setClock(&clock);
    doomed->setLogY(c.at == At::BadLogWarning);
    bool gone = false;
    const auto closeAt = [&](At where) {
      if (where == c.at && doomed) delete std::exchange(doomed, nullptr);
      gone = doomed == nullptr;
    };
    // The board's refusal of the period is the one box a run shows itself.
    const platform::MsgHandler previous =
        c.at != At::TimingBox ? platform::MsgHandler()
                              : platform::SetMsgHandler([&](const platform::MsgRequest&) {
                                  closeAt(At::TimingBox);
                                  return platform::MsgResult::Ok;
                                });
    OnEachWait(*doomed, peer, closeAt);
    if (*c.failing) board.failOn(c.failing, platform::kBoardOverrun);
    ChartAcquisition::StartRequest request;
    request.Record = c.record;
    std::optional<fxtest::FileSizeLimit> limit;
    startWithin(c.at, limit, [&] { doomed->start(request); });
    if (doomed) runThrough(c, *doomed, gone, limit);
    if (c.at == At::TimingBox) platform::SetMsgHandler(previous);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_FALSE(instruments.right.held());
    clock.runFor(3000);
    delete doomed;
    board.clearFailures();
    board.analogInput().stop();
  }
}

// Stop, and Stop then Run, in any of the run's waits. Stop: the run ends there, once, and nothing
// of it follows (no call of the board, no message); before the run started it ends nothing and
// the start goes on, while paused it waits for Resume, and once the run is ending its end goes
// on, once. Stop then Run: what the stopped run does after the wait touches nothing of the new
// run (its board, its right, its record files, its end, its marks), and the new run takes its own
// points and ends with them, with no message. Before the run started, Run is refused as busy with
// the start under way, which goes on (or is refused, and Run then starts); while paused, Run is
// refused as busy.
TEST_F(ChartAcquisitionTest, StopOrStopThenRunInAnyOfItsWaits) {
  for (const RunWait& c : kRunWaits) {
    for (const bool thenRun : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (thenRun ? ": Stop then Run" : ": Stop"));
      const Phase phase = PhaseOf(c.at);
      prepareWait(c.at);
      std::optional<fxtest::FileSizeLimit> limit;
      bool pressed = false;
      std::optional<ChartAcquisition::StartResult> again;
      std::size_t logAt = 0, endsAt = 0, shownAt = 0;
      int heard = 0, heardAt = 0;  // the run's signals and questions
      const auto mark = [&] {
        logAt = board.log().size();
        endsAt = ends.size();
        shownAt = shown.size();
        heardAt = heard;
      };
      const auto pressAt = [&](At where) {
        ++heard;
        if (where != c.at || std::exchange(pressed, true)) return;
        run.stop();
        // What runs next finds a board, a period, a folder and record files that serve it, and
        // reads 1 V.
        board.clearFailures();
        settings.Period = 0.5f;
        settings.Reference1 = core::kFalse;
        settings.Trigger = core::kFalse;
        data::gTempFolder = folder.string();
        limit.reset();
        board.setSignal(0, sim::SimSignal::Constant(1.0));
        if (thenRun) {
          ChartAcquisition::StartRequest request;
          request.Record = c.record;
          again = run.start(request);
        }
        mark();
      };
      QObject peer;
      // The board's refusal of the period is the one box a run shows itself.
      const platform::MsgHandler previous =
          c.at != At::TimingBox ? platform::MsgHandler()
                                : platform::SetMsgHandler([&](const platform::MsgRequest&) {
                                    pressAt(At::TimingBox);
                                    return platform::MsgResult::Ok;
                                  });
      OnEachWait(run, peer, pressAt);
      if (*c.failing) board.failOn(c.failing, platform::kBoardOverrun);
      ChartAcquisition::StartRequest request;
      request.Record = c.record;
      run.setLogY(c.at == At::BadLogWarning);
      ChartAcquisition::StartResult first{};
      startWithin(c.at, limit, [&] { first = run.start(request); });
      // Before the run started, the start goes on after the wait.
      if (phase == Phase::Before) mark();
      runThrough(c, run, pressed, limit);
      if (c.at == At::TimingBox) platform::SetMsgHandler(previous);
      ASSERT_TRUE(pressed);
      for (std::size_t i = logAt; i < board.log().size(); ++i)
        ADD_FAILURE() << "the board was called after the wait: " << board.log()[i];
      // An end under way goes on with its warnings.
      for (std::size_t i = shownAt; phase != Phase::Ending && i < shown.size(); ++i)
        ADD_FAILURE() << "shown after the wait: " << shown[i].text;

      const bool refusedStart =
          phase == Phase::Before && c.at != At::Discard && c.at != At::RecordsOpened;
      if (phase == Phase::Paused) {
        // Stop and Run wait for Resume; then Stop ends the run, once.
        if (thenRun) {
          EXPECT_EQ(again, ChartAcquisition::StartResult::Busy);
        }
        EXPECT_EQ(run.state(), State::Paused);
        EXPECT_EQ(ends.size(), endsAt);
        run.pauseOrResume();
        run.stop();
        EXPECT_EQ(ends.size(), endsAt + 1);
      } else if (!thenRun && phase != Phase::Before) {
        EXPECT_TRUE(atRest());
        EXPECT_EQ(ends.size(), 1u) << "the run ended more than once";
        // An end under way goes on; a run stopped says nothing more.
        if (phase == Phase::Running) {
          EXPECT_EQ(heard, heardAt) << "a signal of the run after its Stop";
        }
      } else if (!thenRun && refusedStart) {
        EXPECT_EQ(first, ChartAcquisition::StartResult::Refused);
        EXPECT_TRUE(atRest());
        EXPECT_TRUE(ends.empty());
      } else {
        if (phase == Phase::Before) {
          // Inside the start, before the run runs: the start goes on (a period the board cannot
          // time or a record file that cannot be made refuses it), and Run again then starts.
          if (thenRun) {
            EXPECT_EQ(again, ChartAcquisition::StartResult::Busy);
          }
          if (refusedStart) {
            EXPECT_EQ(first, ChartAcquisition::StartResult::Refused);
            EXPECT_TRUE(atRest());
            ASSERT_EQ(run.start(request), ChartAcquisition::StartResult::Started);
            mark();
          } else {
            EXPECT_EQ(first, ChartAcquisition::StartResult::Started);
          }
        } else {
          EXPECT_EQ(again, ChartAcquisition::StartResult::Started);
        }
        EXPECT_EQ(run.state(), State::Running) << "the stopped run ended the new one";
        EXPECT_EQ(run.counters().Saturation, 0) << "the stopped run's marks went to the new one";
        EXPECT_TRUE(instruments.right.held()) << "the stopped run gave the new one's right back";
        EXPECT_EQ(board.analogInput().state(), BoardState::Running);
        EXPECT_EQ(ends.size(), endsAt) << "the stopped run ended the new one";
        // The new run's own points, to its end.
        const std::int32_t acquired = run.counters().Acquired;
        blocks(3);  // enough for a record file to be read back
        EXPECT_GT(run.counters().Acquired, acquired);
        run.confirmDiscardUnsaved = nullptr;
        run.stop();
        EXPECT_TRUE(atRest());
        EXPECT_EQ(ends.size(), endsAt + 1);
        EXPECT_EQ(ends.back(), run.counters().Acquired);
        // Its own points, read back or trimmed: the 1 V its board reads, every one.
        const data::DataSet& d = slot(1);
        EXPECT_EQ(d.PointCount, run.counters().Acquired);
        for (std::int32_t i = 1; i <= d.PointCount; ++i) {
          if (d.Y[static_cast<std::size_t>(i)] == 1.0) continue;
          ADD_FAILURE() << "point " << i
                        << " is not the new run's: " << d.Y[static_cast<std::size_t>(i)];
          break;
        }
        for (std::size_t i = shownAt; i < shown.size(); ++i)
          ADD_FAILURE() << "shown in the new run: " << shown[i].text;
      }
      run.confirmDiscardUnsaved = nullptr;
      run.stop();
      clock.runFor(3000);
      board.clearFailures();
      board.analogInput().stop();
      shown.clear();
      ends.clear();
    }
  }
}

// A run deleted inside the shutter's settling wait, at the first start, at the shutter tick of the
// slow mode, at Resume and at the trigger block: nothing of it is touched again, the board stays
// idle and the shutter closed.
TEST_F(ChartAcquisitionTest, ARunDeletedInsideTheShuttersWaitLeavesTheBoardIdle) {
  instruments.installed.zel450 = true;
  gChartShutterMode = 1;
  spectro::gDekControl.ShutterClosed = 1;
  const auto shutterOpen = [] { return spectro::gDekControl.ShutterClosed == 0; };
  enum class In { Start, Tick, Resume, TriggerBlock };
  const std::pair<In, const char*> waits[] = {
      {In::Start, "inside the start's wait"},
      {In::Tick, "inside the tick's wait"},
      {In::Resume, "inside Resume's wait"},
      {In::TriggerBlock, "inside the trigger block's wait"},
  };
  for (const auto& [in, name] : waits) {
    SCOPED_TRACE(name);
    SetShownSignals(settings, 5.0f, 10, {1}, in == In::TriggerBlock);
    auto* doomed = new ChartAcquisition(instruments, settings, plots, markers);
    doomed->setClock(&clock);
    doomed->prepare();
    ASSERT_TRUE(doomed->timing().Slow);
    QObject ctx;
    bool deleted = false;
    // The window closes 100 ms into the wait that follows.
    const auto closeInTheWait = [&] {
      spectro::SetDriverClock(&clock);
      clock.callAfter(100, &ctx, [&] {
        delete doomed;
        deleted = true;
      });
    };
    switch (in) {
      case In::Start:
        closeInTheWait();
        doomed->start({});
        break;
      case In::Tick:
        ASSERT_EQ(doomed->start({}), ChartAcquisition::StartResult::Started);
        blocks(1);
        spectro::SetDriverClock(&clock);
        clock.runFor(4700);
        ASSERT_FALSE(shutterOpen());
        closeInTheWait();
        clock.runFor(300);
        break;
      case In::Resume:
        ASSERT_EQ(doomed->start({}), ChartAcquisition::StartResult::Started);
        blocks(1);
        doomed->pauseOrResume();
        ASSERT_EQ(doomed->state(), State::Paused);
        closeInTheWait();
        doomed->pauseOrResume();
        break;
      case In::TriggerBlock:
        ASSERT_EQ(doomed->start({}), ChartAcquisition::StartResult::Started);
        ASSERT_TRUE(board.trigger());
        closeInTheWait();
        blocks(1);
        break;
    }
    spectro::SetDriverClock(nullptr);
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(shutterOpen());
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(board.analogInput().state(), BoardState::Idle) << "board left acquiring";
    clock.runFor(6000);
    EXPECT_EQ(board.analogInput().state(), BoardState::Idle);
    board.analogInput().stop();
  }
}

// Stop inside the shutter's settling wait of a slow-mode start (Run, then Stop within 250 ms):
// the run is over and the right free, and the board does not start after it.
TEST_F(ChartAcquisitionTest, AStopInsideTheStartsShutterWaitLeavesTheBoardIdle) {
  instruments.installed.zel450 = true;
  for (std::int16_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    gChartShutterMode = mode;
    setUp(5.0f, 10, {1});
    ASSERT_TRUE(run.timing().Slow);
    spectro::SetDriverClock(&clock);
    QObject ctx;
    clock.callAfter(100, &ctx, [&] { run.stop(); });
    ASSERT_TRUE(start());
    spectro::SetDriverClock(nullptr);
    EXPECT_EQ(run.state(), State::Idle);
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(board.analogInput().state(), BoardState::Idle) << "the board started after Stop";
    board.analogInput().stop();
  }
}

// Stop, then Run again, inside each of the shutter's settling waits: the new run's state is the
// one the old run had when its wait began, but what follows the old wait must not go on against
// the new run (start its board, take its trigger block, set its timer).
TEST_F(ChartAcquisitionTest, StopThenRunInsideAShutterWaitLeavesTheNewRunItsOwn) {
  instruments.installed.zel450 = true;
  struct Case {
    const char* name;
    std::int16_t shutterMode;
    bool trigger;
    std::function<void()> beforeTheWait;  // the old run up to where the wait is due
    std::function<void()> intoTheWait;    // runs the old run's wait, and the Stop and Run in it
    State newState;
    std::function<void(std::size_t logAtRestart)> check;
    bool slow = true;  // points a few seconds apart, else many a second
  };
  QObject ctx;
  const auto boardRunning = [&](std::size_t) {
    EXPECT_EQ(board.analogInput().state(), BoardState::Running);
  };
  const std::vector<Case> cases = {
      {"the fast start's wait", 0, false, [] {}, [&] { ASSERT_TRUE(start()); }, State::Running,
       boardRunning, false},
      {"the start's wait, shutter opened once", 0, false, [] {}, [&] { ASSERT_TRUE(start()); },
       State::Running, boardRunning},
      {"the start's wait, shutter opened for each point", 1, false, [] {},
       [&] { ASSERT_TRUE(start()); }, State::Running, boardRunning},
      {"the trigger block's wait", 0, true,
       [&] {
         ASSERT_TRUE(start());
         ASSERT_EQ(run.state(), State::WaitingForTrigger);
       },
       [&] {
         ASSERT_TRUE(board.trigger());
         blocks(1);  // the trigger block: the shutter opens
       },
       State::WaitingForTrigger,
       [&](std::size_t) {
         EXPECT_TRUE(gTriggerBlockPending) << "the new run's trigger block was taken";
         EXPECT_FALSE(run.timer().isActive()) << "the new run's timer runs before its trigger";
       }},
      {"the shutter tick's wait", 1, false,
       [&] {
         spectro::gDekControl.ShutterClosed = 1;
         ASSERT_TRUE(start());
         blocks(1);
         spectro::SetDriverClock(&clock);
         clock.runFor(4700);
       },
       [&] { clock.runFor(300); }, State::Running,
       [&](std::size_t logAtRestart) {
         EXPECT_EQ(run.timer().interval(), 1000) << "the old tick set the new run's timer";
         const std::vector<std::string>& log = board.log();
         EXPECT_EQ(std::count(log.begin() + static_cast<std::ptrdiff_t>(logAtRestart), log.end(),
                              std::string("ai.start")),
                   0)
             << "the old tick started the new run's board again";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gChartShutterMode = c.shutterMode;
    shown.clear();
    if (c.slow) {
      setUp(5.0f, 10, {1}, c.trigger);
    } else {
      setUp(0.05f, 100, {1}, c.trigger);
    }
    ASSERT_EQ(run.timing().Slow, c.slow);
    c.beforeTheWait();
    spectro::SetDriverClock(&clock);
    bool again = false;
    std::size_t logAtRestart = 0;
    clock.callAfter(100, &ctx, [&] {
      run.stop();
      again = start();
      logAtRestart = board.log().size();
    });
    c.intoTheWait();
    spectro::SetDriverClock(nullptr);
    ASSERT_TRUE(again);
    for (const Shown& m : shown) ADD_FAILURE() << "message shown: " << m.text;
    EXPECT_EQ(run.state(), c.newState);
    EXPECT_TRUE(instruments.right.held());
    c.check(logAtRestart);
    run.stop();
    board.analogInput().stop();
  }
}

}  // namespace
}  // namespace chart
