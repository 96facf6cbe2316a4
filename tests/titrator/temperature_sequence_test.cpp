#include "titrator/temperature_sequence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/installed_devices.h"
#include "data/trace_data.h"
#include "fake_peltier_link.h"
#include "killed_save.h"
#include "platform/file_identity.h"
#include "test_paths.h"
#include "titrator/peltier.h"
#include "titrator/titrator_state.h"

namespace {

using titrator::SequenceMessage;
using titrator::TemperaturePhase;
using titrator::TemperatureSequence;

std::vector<float> temperatures(const TemperatureSequence& s) {
  std::vector<float> t;
  for (int p = 1; p <= s.SequenceCount; ++p)
    t.push_back(s.Phases[static_cast<std::size_t>(p)].Temperature);
  return t;
}

TEST(TemperatureRamps, BuildsAndRefuses) {
  struct Case {
    float start, stop, step;
    std::vector<float> temps;  // empty: refused
    const char* message;
  };
  const Case cases[] = {
      {20, 30, 2, {20, 22, 24, 26, 28, 30}, ""},
      {30, 20, -2.5f, {30, 27.5f, 25, 22.5f, 20}, ""},
      {20, 26, 4, {20, 24, 28}, ""},  // the count is rounded up past the stop
      {25, 25, 1, {25}, ""},
      {30, 20, 2.5f, {}, "Incorrect temperature values"},
      {20, 30, 0, {}, "Incorrect temperature values"},
      {20, 21, 2, {}, "Incorrect temperature values"},
      {20,
       120,
       2,
       {},
       "Temperature out of bounds  [ -40 \xB0"
       "C /  110 \xB0"
       "C ]"},
      {20, 30, 0.01f, {}, "Too many phases (Max :  999)"},  // refused before any phase goes
  };
  for (const Case& c : cases) {
    TemperatureSequence s;
    s.Phases[1] = {5, 5};
    s.SequenceSaved = true;
    SequenceMessage m;
    const bool ok = s.create_seq(c.start, c.stop, c.step, 60, m);
    EXPECT_EQ(ok, std::string(c.message).empty()) << c.start << " " << c.stop << " " << c.step;
    // A ramp made is work not saved yet (Exit asks about it); a refused one changes nothing.
    EXPECT_EQ(s.SequenceSaved, !ok && temperatures(s) == std::vector<float>{5})
        << c.start << " " << c.stop << " " << c.step;
    EXPECT_EQ(m.text, c.message);
    if (!c.temps.empty()) {
      EXPECT_EQ(temperatures(s), c.temps) << c.start << " " << c.stop << " " << c.step;
      EXPECT_FLOAT_EQ(s.Phases[1].Duration, ok ? 60 : 60);
    } else {
      EXPECT_EQ(temperatures(s), std::vector<float>{5});  // unchanged
    }
  }
}

// Every change of the phases is work the user has not saved (the window's close and the exit ask
// about it): a value typed that differs from the phase's, a phase appended by Enter, the default
// sequence put in place of other phases. What leaves the phases as they were changes nothing.
TEST(TemperatureEditor, EveryChangeOfThePhasesIsUnsaved) {
  struct Case {
    const char* what;
    std::function<void(TemperatureSequence&)> change;
    bool changes;
  };
  const Case cases[] = {
      {"a duration typed", [](TemperatureSequence& s) { s.SetDuration(2, 90); }, true},
      {"a temperature typed", [](TemperatureSequence& s) { s.SetTemperature(1, 35); }, true},
      {"a duration typed as it was", [](TemperatureSequence& s) { s.SetDuration(2, 30); }, false},
      {"a temperature typed as it was", [](TemperatureSequence& s) { s.SetTemperature(1, 25); },
       false},
      {"a value typed in a row past the last phase",
       [](TemperatureSequence& s) { s.SetTemperature(3, 35); }, false},
      {"a phase appended", [](TemperatureSequence& s) { s.AppendPhase(); }, true},
      {"the default in place of other phases",
       [](TemperatureSequence& s) { s.ReplaceByNewSequence(); }, true},
      {"a ramp refused for its length",
       [](TemperatureSequence& s) {
         SequenceMessage m;
         s.create_seq(20, 30, 0.01f, 60, m);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemperatureSequence s;
    s.Phases = {{}, {60, 25}, {30, 40}};
    s.SequenceCount = 2;
    s.SequenceSaved = true;
    c.change(s);
    EXPECT_EQ(s.SequenceSaved, !c.changes);
  }
  // The default put in place of itself changes nothing.
  TemperatureSequence fresh;
  fresh.ReplaceByNewSequence();
  EXPECT_TRUE(fresh.SequenceSaved);
}

TEST(TemperatureEditor, InsertRemoveAndScroll) {
  TemperatureSequence s;
  SequenceMessage m;
  ASSERT_TRUE(s.create_seq(20, 31, 1, 10, m));  // 12 phases
  s.SequenceSaved = true;
  s.TopPhase = 3;
  s.SelectedRow = 2;  // phase 4
  s.InsertPhase();
  EXPECT_EQ(s.SequenceCount, 13);
  EXPECT_EQ(s.Phases[4], (TemperaturePhase{0, 0}));
  EXPECT_FLOAT_EQ(s.Phases[5].Temperature, 23);
  EXPECT_FALSE(s.SequenceSaved);
  s.RemovePhase();
  EXPECT_EQ(s.SequenceCount, 12);
  EXPECT_FLOAT_EQ(s.Phases[4].Temperature, 23);
  EXPECT_EQ(s.TopPhase, 3);  // 12 - 9
  s.ScrollUp();
  s.ScrollUp();
  s.ScrollUp();
  EXPECT_EQ(s.TopPhase, 1);
  TemperatureSequence one;
  one.RemovePhase();  // the only phase stays
  EXPECT_EQ(one.SequenceCount, 1);
}

class TemperatureRun : public ::testing::Test {
 protected:
  void SetUp() override { titrator::SetPeltierLaw(); }
  void TearDown() override { titrator::ResetTitratorState(); }
  // Ticks until the run ends; the set-point after each tick.
  std::vector<float> play(TemperatureSequence& s, int maxTicks = 100) {
    std::vector<float> points;
    for (int i = 0; i < maxTicks && s.Running; ++i) {
      bool ended = false;
      s.Tick(link, ended);
      points.push_back(titrator::gPeltierSetPoint);
    }
    return points;
  }
  // No output installed: the set-point is only recorded.
  fxtest::FakePeltierLink link;
};

TEST_F(TemperatureRun, PhasesHoldTheirSetPointForTheirSeconds) {
  TemperatureSequence s;
  s.Phases = {{}, {2, 30}, {0, 40}, {1.5f, 50}};
  s.SequenceCount = 3;
  SequenceMessage m;
  ASSERT_TRUE(s.Run(link, m));
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 30);
  // 2 s at 30, the 0 s phase for one tick, 1.5 s as 2 ticks, then the end (last stays).
  EXPECT_EQ(play(s), (std::vector<float>{30, 40, 50, 50, 50}));
  EXPECT_FALSE(s.Running);
  EXPECT_EQ(s.CurrentPhase, 1);
}

TEST_F(TemperatureRun, PauseLengthensThePhase) {
  TemperatureSequence s;
  s.Phases = {{}, {3, 30}, {1, 40}};
  s.SequenceCount = 2;
  SequenceMessage m;
  ASSERT_TRUE(s.Run(link, m));
  bool ended = false;
  s.Tick(link, ended);
  EXPECT_EQ(s.PhaseLabel(), "Phase 1    Time : 1 s");
  s.Pause();
  for (int i = 0; i < 60; ++i) s.Tick(link, ended);
  EXPECT_EQ(s.PhaseLabel(), "Phase 1    Time : 1 s");
  s.Pause();
  s.Tick(link, ended);
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 30);
  EXPECT_TRUE(s.Tick(link, ended));
  EXPECT_EQ(s.PhaseLabel(), "Phase 2    Time : 0 s");
}

TEST_F(TemperatureRun, RefusedSequences) {
  TemperatureSequence s;
  s.Phases = {{}, {10, 20}, {10, 20}, {10, 111}};
  s.SequenceCount = 3;
  SequenceMessage m;
  EXPECT_FALSE(s.Run(link, m));
  EXPECT_EQ(m.text,
            "Temperature out of bounds  [ -40 \xB0"
            "C /  110 \xB0"
            "C ]  on phase   3");
  EXPECT_EQ(m.title, "Sequence error");
  s.Phases = {{}, {0, 20}};
  s.SequenceCount = 1;
  EXPECT_FALSE(s.Run(link, m));
  EXPECT_EQ(m.text, "No valid phase into sequence");
  EXPECT_EQ(m.title, "Temperature controller");
  EXPECT_FALSE(s.Running);
}

TEST(TprFiles, RoundTripAndLoadMessages) {
  fxtest::TempDir dir;
  TemperatureSequence s;
  s.Phases = {{}, {60, 20}, {120, 37.5f}};
  s.SequenceCount = 2;
  s.SequenceSaved = false;
  SequenceMessage m;
  const std::string path = dir.file("ramp.tpr");
  ASSERT_TRUE(titrator::SaveTemperatureSequence(path, s, m));
  EXPECT_TRUE(s.SequenceSaved);
  const std::string bytes = "Temperature Regulator File\r\n60\t20\r\n120\t37.5\r\n";
  EXPECT_EQ(fxtest::ReadBytes(path), bytes);
  std::vector<TemperaturePhase> phases;
  ASSERT_EQ(titrator::ReadTemperatureSequenceFile(path, phases), titrator::TprRead::Ok);
  TemperatureSequence again;
  again.Phases = phases;
  again.SequenceCount = static_cast<std::int32_t>(phases.size()) - 1;
  EXPECT_EQ(titrator::TemperatureSequenceText(again), bytes);

  struct Case {
    const char* content;  // nullptr: no file
    titrator::TprRead result;
    std::vector<TemperaturePhase> phases;
    std::string refusal = {};  // what the load says of a line it refuses
  };
  const Case cases[] = {
      {nullptr, titrator::TprRead::NotFound, {}},
      {"", titrator::TprRead::Empty, {}},
      {"Temperature Regulator File\r\n", titrator::TprRead::Empty, {}},
      {"Temperature File\r\n60\t20\r\n", titrator::TprRead::NotTpr, {}},
      // Empty lines after the last phase hold none; the first line's number at its start.
      {"Temperature Regulator File\r\n\r\n", titrator::TprRead::Empty, {}},
      {"Temperature Regulator File\n 45 \t -3.5x\n\n\n", titrator::TprRead::Ok, {{45, -3.5f}}},
      // A line that is not a duration and a temperature separated by a TAB is refused, naming
      // it: "60,20" read 60.2 s at 0 \xB0C, "30 TAB 25 TAB 7" 30 s at 257 \xB0C, nobody's values.
      {"Temperature Regulator File\r\n60,20\r\n120,37\r\n",
       titrator::TprRead::BadLine,
       {},
       "Line 2 of the file, 60,20, is not a duration and a temperature separated by a TAB."},
      {"Temperature Regulator File\n60\t20\n30\t25\t7\n",
       titrator::TprRead::BadLine,
       {},
       "Line 3 of the file, 30\t25\t7, is not a duration and a temperature separated by a TAB."},
      // Its two fields, one of which holds no number: 60 s at 0 \xB0C, a temperature nobody gave.
      {"Temperature Regulator File\r\n60\t\r\n",
       titrator::TprRead::BadLine,
       {},
       "Line 2 of the file, 60\t, is not a duration and a temperature separated by a TAB."},
      {"Temperature Regulator File\r\n60\t20\r\nabc\t20\r\n",
       titrator::TprRead::BadLine,
       {},
       "Line 3 of the file, abc\t20, is not a duration and a temperature separated by a TAB."},
      {"Temperature Regulator File\r\n60\t20\r\n\r\n90\t30\r\n",
       titrator::TprRead::BadLine,
       {},
       "Line 3 of the file is empty, not a duration and a temperature separated by a TAB."},
      // A decimal comma (a file edited elsewhere) is the mark, as in the window's boxes: the old
      // reader took 37,5 for 37.
      {"Temperature Regulator File\r\n60,5\t37,5\r\n", titrator::TprRead::Ok, {{60.5f, 37.5f}}},
      // A number beyond the range of a single (or of a double) is none a phase can hold: the
      // file is refused, where it read 0.
      {"Temperature Regulator File\r\n60\t20\r\n30\t1e39\r\n",
       titrator::TprRead::Unheld,
       {},
       "The value 1e39 of the temperature on line 3 lies beyond the range of single-precision "
       "numbers."},
      {"Temperature Regulator File\r\n1e400\t20\r\n",
       titrator::TprRead::Unheld,
       {},
       "The value 1e400 of the duration on line 2 lies beyond the range of single-precision "
       "numbers."},
      {"Temperature Regulator File\r\n60\t-1e400\r\n",
       titrator::TprRead::Unheld,
       {},
       "The value -1e400 of the temperature on line 2 lies beyond the range of single-precision "
       "numbers."},
      // Too small for single precision, which would make it 0: no phase of 0 s nobody gave.
      {"Temperature Regulator File\r\n1e-46\t20\r\n",
       titrator::TprRead::Unheld,
       {},
       "The value 1e-46 of the duration on line 2 is too small for single precision, which "
       "would keep it as 0."},
  };
  for (const Case& c : cases) {
    const std::string p = dir.file("case.tpr");
    std::filesystem::remove(p);
    if (c.content) fxtest::WriteBytes(p, c.content);
    std::string refusal;
    EXPECT_EQ(titrator::ReadTemperatureSequenceFile(p, phases, nullptr, &refusal), c.result)
        << (c.content ? c.content : "none");
    EXPECT_EQ(refusal, c.refusal);
    if (c.result == titrator::TprRead::Ok) {
      EXPECT_EQ(std::vector<TemperaturePhase>(phases.begin() + 1, phases.end()), c.phases);
    }
  }
  EXPECT_EQ(titrator::TprReadMessage(titrator::TprRead::NotTpr),
            "Selected file is not a Temperature Regulator file");

  // A single that its seven digits do not give back is written with the digits it needs:
  // 16777218 s, not 1.677722E+07 (16777220 s).
  TemperatureSequence precise;
  precise.Phases = {{}, {16777218, 37.1234568f}, {60, 20}};
  precise.SequenceCount = 2;
  const std::string finer = dir.file("fine.tpr");
  ASSERT_TRUE(titrator::SaveTemperatureSequence(finer, precise, m));
  ASSERT_EQ(titrator::ReadTemperatureSequenceFile(finer, phases), titrator::TprRead::Ok);
  EXPECT_EQ(phases, precise.Phases);
  EXPECT_EQ(fxtest::ReadBytes(finer),
            "Temperature Regulator File\r\n16777218\t37.123455\r\n60\t20\r\n");

  // Nothing to save; a folder that cannot be written keeps the old file, and the first folder
  // missing on the way is named.
  TemperatureSequence empty;
  empty.Phases[1].Duration = 0;
  EXPECT_FALSE(titrator::SaveTemperatureSequence(path, empty, m));
  EXPECT_EQ(m.text, "Can not save an empty sequence");
  EXPECT_FALSE(titrator::SaveTemperatureSequence(dir.file("no/such/folder.tpr"), s, m));
  EXPECT_EQ(m.text, "Can not write file " + dir.file("no/such/folder.tpr") + "\rThe folder " +
                        dir.file("no") + " does not exist.");
  EXPECT_EQ(fxtest::ReadBytes(path), bytes);
}

// A folder or a pipe given as a sequence file is there, not missing: the load says what is there,
// as the readers of every other file do, without waiting on the pipe.
TEST(TprFiles, AFolderOrAPipeSaysWhatIsThere) {
  fxtest::TempDir dir;
  const std::string pipe = dir.file("pipe.tpr");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir.file("folder.tpr");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::pair<std::string, data::TraceFileError> cases[] = {
      {pipe, data::TraceFileError::NotRegular},
      {folder, data::TraceFileError::Folder},
  };
  for (const auto& [path, what] : cases) {
    SCOPED_TRACE(path);
    std::vector<TemperaturePhase> phases;
    const titrator::TprRead r = titrator::ReadTemperatureSequenceFile(path, phases);
    EXPECT_EQ(titrator::TprReadMessage(r), data::TraceFileErrorReason(what));
  }
  std::vector<TemperaturePhase> phases;
  EXPECT_EQ(titrator::TprReadMessage(
                titrator::ReadTemperatureSequenceFile(dir.file("none.tpr"), phases)),
            "File not found");
}

// A sequence's load clears what saves killed in its folder left there, as a trace's load does.
TEST(TprFiles, ALoadClearsWhatKilledSavesLeftBesideIt) {
  fxtest::TempDir dir;
  const std::string path = dir.file("ramp.tpr");
  fxtest::WriteBytes(path, "Temperature Regulator File\r\n60\t20\r\n");
  fxtest::KillSaveBeforeRename(path, "half a sequence");
  ASSERT_EQ(fxtest::SaveLeftoversIn(dir.path().string()).size(), 1u);
  std::vector<TemperaturePhase> phases;
  EXPECT_EQ(titrator::ReadTemperatureSequenceFile(path, phases), titrator::TprRead::Ok);
  EXPECT_TRUE(fxtest::SaveLeftoversIn(dir.path().string()).empty());
}

// The file is read once: the identity kept for the next save comes from the bytes the window
// read, and tells a rewrite of the same length with the file's times put back.
TEST(TprFiles, ALoadReadsTheFileOnceAndKeepsWhatItRead) {
  fxtest::TempDir dir;
  const std::string path = dir.file("long.tpr");
  std::string text = "Temperature Regulator File\r\n";
  for (int p = 0; p < 300000; ++p) text += "60\t20\r\n";
  fxtest::WriteBytes(path, text);
  std::vector<TemperaturePhase> phases;
  platform::FileIdentity kept;
  const std::int64_t before = fxtest::BytesReadSoFar();
  ASSERT_GE(before, 0);
  ASSERT_EQ(titrator::ReadTemperatureSequenceFile(path, phases, &kept), titrator::TprRead::Ok);
  EXPECT_LT(fxtest::BytesReadSoFar() - before, static_cast<std::int64_t>(text.size()) * 3 / 2);
  EXPECT_EQ(phases.size(), 300001u);
  EXPECT_TRUE(platform::StillAsKnown(kept, path));
  std::string other = text;
  other[text.size() - 3] = '1';
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
  EXPECT_FALSE(platform::StillAsKnown(kept, path));
}

TEST(TprFiles, PrintLines) {
  TemperatureSequence s;
  s.Phases = {{}, {60, 20}, {10.5f, -3.25f}};
  s.SequenceCount = 2;
  EXPECT_EQ(titrator::TemperatureSequencePrintLines(s),
            (std::vector<std::string>{"Peltier temperature controller file", "",
                                      "Phase : 1\t60 s\t20 \xB0"
                                      "C",
                                      "Phase : 2\t10.5 s\t-3.25 \xB0"
                                      "C"}));
}

}  // namespace
