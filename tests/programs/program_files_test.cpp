// Mixing-program files: both current dialects written and read back, the older dialect, the
// reader's refusals (which change nothing), the safe writer and the recent-file list.

#include <gmock/gmock.h>

#include <memory>
#include <optional>

#include "comma_locale.h"
#include "core/app_state.h"
#include "core/vb_text.h"
#include "data/data_state.h"
#include "programs/program_events.h"
#include "programs/program_files.h"
#include "programs_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/program_compiler.h"
#include "ucn/ucn_state.h"
#include "unicode_files.h"

namespace {

using ::testing::ElementsAre;

class ProgramFilesTest : public fxtest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    useModel(1);
    ucn::gHardStop = 0;
    data::gLastFiles = {};
  }
  void TearDown() override {
    data::gLastFiles = {};
    ProgramsTest::TearDown();
  }
  static ucn::MixingProgram& prg() { return ucn::gMixingProgram; }
  // A three-phase stopped-flow program with contents and a three-line comment.
  void fillPhaseProgram() {
    prg().comments = "first\r\nsecond\r\nthird";
    prg().syringeContents[1] = "buffer";
    prg().syringeContents[3] = "enzyme 2 \xB5M";
    prg().phaseCount = 3;
    cells()[1][1] = "12.5";
    cells()[2][1] = "-50";
    cells()[5][1] = "On";
    cells()[1][3] = "100";
    prg().driveSequence = "1(1:3);";
  }
};

TEST_F(ProgramFilesTest, PhaseProgramReadsBackWithItsOwnPhaseCount) {
  fillPhaseProgram();
  const std::string text = programs::PhaseProgramText(prg(), prg().driveSequence, 5);
  EXPECT_THAT(
      text, ::testing::StartsWith("HVX-3 /S ASCII FILE\r\nCOMMENTS\r\nfirst\r\nsecond\r\nthird\r\n"
                                  "SYRINGES CONTENTS\r\nSyringe 1\tbuffer\r\n"));
  EXPECT_NE(text.find("PHASE 5\r\nDuration\t\r\n"), std::string::npos);
  const ucn::MixingProgram saved = prg();
  programs::ResetProgramModel();
  prg().comments = "other";
  const auto r = programs::ParseProgramFile(text, true, false);
  ASSERT_TRUE(r.ok) << r.messages[0];
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.program.phaseCount, 3);
  EXPECT_EQ(r.program.comments, saved.comments);
  EXPECT_EQ(r.program.syringeContents, saved.syringeContents);
  EXPECT_EQ(r.program.driveSequence, "1(1:3);");
  for (int p = 1; p <= 3; ++p)
    for (int row = 1; row <= 6; ++row)
      EXPECT_EQ(r.program.phaseCells[row][p], saved.phaseCells[row][p]);
  // Phases beyond the count are emptied; the phases in use come back byte for byte.
  EXPECT_EQ(r.program.phaseCells[5][4], "");
  prg() = r.program;
  const std::string again = programs::PhaseProgramText(prg(), prg().driveSequence, 5);
  EXPECT_EQ(again.substr(0, again.find("PHASE 4")), text.substr(0, text.find("PHASE 4")));
  // Parsing alone changes nothing.
  EXPECT_EQ(ucn::gMixingProgram.phaseCount, 3);
}

// Phase cells holding a comma (hand-edited files, files written where the mark is ",") show as
// they are and compile as they read, in every locale; cells with "." compile as before.
// A program file that another editor saved in Unicode, with the byte-order mark that says so,
// reads as the text it holds: its phases and its texts (the "\xB5M" of a syringe's contents).
TEST_F(ProgramFilesTest, AFileSavedInUnicodeReadsAsItsText) {
  fillPhaseProgram();
  const std::string text = programs::PhaseProgramText(prg(), prg().driveSequence, 3);
  const ucn::MixingProgram saved = prg();
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
    programs::ResetProgramModel();
    const auto r = programs::ParseProgramFile(
        utf16 ? fxtest::Utf16WithMark(text) : fxtest::Utf8WithMark(text), true, false);
    ASSERT_TRUE(r.ok) << r.messages[0];
    EXPECT_EQ(r.program.phaseCount, 3);
    EXPECT_EQ(r.program.syringeContents, saved.syringeContents);
    for (int p = 1; p <= 3; ++p)
      for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(r.program.phaseCells[row][p], saved.phaseCells[row][p]);
  }
}

TEST_F(ProgramFilesTest, PhaseCellsWithACommaCompileAsTheyRead) {
  const std::string file =
      "HVX-3 /S ASCII FILE\r\nSYRINGES CONTENTS\r\nSyringe 1\t\r\nSyringe 2\t\r\n"
      "Syringe 3\t\r\nDrive Sequence\t1(1:3)\r\nSEQUENCE PROGRAM\r\nNumber Of Phases\t3\r\n"
      "PHASE 1\r\nDuration\t2,5\r\nSyringe 1\t2,5\r\nSyringe 2\t0,25\r\nSyringe 3\t0\r\n"
      "Synchro 1\tOn\r\nSynchro 2\tOff\r\n"
      "PHASE 2\r\nDuration\t10.5\r\nSyringe 1\t2.5\r\nSyringe 2\t1.5\r\nSyringe 3\t1\r\n"
      "Synchro 1\tOff\r\nSynchro 2\tOff\r\n"
      "PHASE 3\r\nDuration\t0,5\r\nSyringe 1\t0.5\r\nSyringe 2\t0\r\nSyringe 3\t0\r\n"
      "Synchro 1\tOff\r\nSynchro 2\tOff\r\n";
  for (const bool comma : {false, true}) {
    SCOPED_TRACE(comma ? "comma locale" : "C locale");
    std::optional<fxtest::CommaLocale> locale;
    if (comma) {
      locale.emplace();
      if (!locale->ok()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
      core::gDecimalSeparator = ",";
    }
    const auto r = programs::ParseProgramFile(file, true, false);
    ASSERT_TRUE(r.ok) << r.messages[0];
    EXPECT_EQ(r.program.phaseCells[1][1], "2,5");
    EXPECT_EQ(r.program.phaseCells[2][1], "2,5");
    ucn::CompilerSettings settings = ucn::CurrentCompilerSettings(ucn::Shots());
    // Syringes referenced and full.
    for (int k = 1; k <= 3; ++k) settings.positions[k] = static_cast<float>(settings.travel[k] - 1);
    auto table = std::make_unique<ucn::DataTable>();
    const auto compiled =
        ucn::CompileProgram(r.program.phaseCells, 7, 6, r.program.driveSequence, settings, *table);
    ASSERT_TRUE(compiled.ok) << compiled.refusal->text;
    // Phase 3 (0,5 ms) runs: it is not left out for a duration of 0.
    ASSERT_EQ(compiled.stages.ucnTabBis.size(), 3u);
    const auto steps = [&](double ul, int k) {
      return static_cast<int>(core::RoundHalfEven(ul / settings.stepVolume[k]));
    };
    const ucn::StageRow& first = compiled.stages.ucnTabBis[0];
    EXPECT_EQ(first[1], 2500);
    EXPECT_EQ(first[2], steps(2.5, 1));
    EXPECT_EQ(first[3], steps(0.25, 2));
    const ucn::StageRow& second = compiled.stages.ucnTabBis[1];
    EXPECT_EQ(second[1], 10500);
    EXPECT_EQ(second[2], steps(2.5, 1));
    EXPECT_EQ(second[3], steps(1.5, 2));
    EXPECT_EQ(second[4], steps(1, 3));
    EXPECT_EQ(compiled.stages.ucnTabBis[2][1], 500);
  }
  core::gDecimalSeparator = ".";
}

TEST_F(ProgramFilesTest, RatioProgramRoundTripInACommaLocale) {
  core::gDecimalSeparator = ",";
  prg().ratios = {0, 1.5f, 2, 0.25f, 1, 1};
  prg().fluxMaxTotal = 7.5f;
  prg().nbStepsUp = 12;
  prg().startAtStop = -1;
  prg().timeBeforeStop = 7;
  prg().concentrations[2] = "10 mM";
  programs::gMix1Open = -1;
  const std::string text = programs::RatioProgramText(prg());
  EXPECT_NE(text.find("HVX-3 /S ASCII FILE ADVANCED MODE\r\n"), std::string::npos);
  EXPECT_NE(text.find("RATIO1\t1,5\r\n"), std::string::npos);
  EXPECT_NE(text.find("FLUXMAXTOTAL\t7,5\r\nSTARTATSTOP\t-1\r\nTIMEBEFORESTOP\t7\r\n"),
            std::string::npos);
  const ucn::MixingProgram saved = prg();
  prg() = ucn::MixingProgram{};
  const auto r = programs::ParseProgramFile(text, false, true);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.kind, programs::ProgramFileKind::Ratio);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(r.program.ratios[k], saved.ratios[k]);
  EXPECT_EQ(r.program.fluxMaxTotal, 7.5f);
  EXPECT_EQ(r.program.nbStepsUp, 12);
  EXPECT_EQ(r.program.startAtStop, -1);
  EXPECT_EQ(r.program.timeBeforeStop, 7);
  EXPECT_EQ(r.program.concentrations[2], "10 mM");
  EXPECT_EQ(r.program.ratioDefaultsPending, 0);
  // Read where the mark is ".", the same file gives the same values.
  core::gDecimalSeparator = ".";
  EXPECT_EQ(programs::ParseProgramFile(text, false, true).program.fluxMaxTotal, 7.5f);
}

TEST_F(ProgramFilesTest, RefusalsChangeNothing) {
  fillPhaseProgram();
  const std::string phase = programs::PhaseProgramText(prg(), prg().driveSequence, 5);
  programs::gMix1Open = -1;
  const std::string ratio = programs::RatioProgramText(prg());
  programs::gMix1Open = 0;
  struct Case {
    std::string name, bytes;
    bool phaseOpen, ratioOpen;
    std::string message;
  };
  const std::string notOurs = "This is not a HVX-3 /S file";
  const Case cases[] = {
      {"ratio in phase editor", ratio, true, false, "This file is not valid in this mode."},
      {"phase in ratio window", phase, false, true, "This file is not valid in this mode."},
      {"foreign header", "KRT-20 ASCII FILE\r\n", true, false, notOurs},
      {"empty", "", true, false, notOurs},
      {"garbage", std::string("\x01\xFF\x00zz", 5), true, false, notOurs},
      {"truncated in a phase", phase.substr(0, phase.find("PHASE 2") + 12), true, false, notOurs},
      {"truncated ratio", ratio.substr(0, ratio.find("NBSTEPSUP")), false, false, notOurs},
      {"comment without contents", "HVX-3 /S ASCII FILE\r\nCOMMENTS\r\nx\r\ny\r\n", true, false,
       notOurs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = programs::ParseProgramFile(c.bytes, c.phaseOpen, c.ratioOpen);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.messages, ElementsAre(c.message));
  }
  EXPECT_EQ(prg().comments, "first\r\nsecond\r\nthird");
}

// A number the file's field cannot hold is none: the file is refused, naming the field and its
// value, where a ratio of 1e400 read 0 and one of 1e39 an infinity, a count of 1e400 no phase.
TEST_F(ProgramFilesTest, ANumberItsFieldCannotHoldRefusesTheFile) {
  programs::gMix1Open = -1;
  prg().ratios = {0, 1, 2, 3, 1, 1};
  prg().nbStepsUp = 12;
  const std::string ratio = programs::RatioProgramText(prg());
  programs::gMix1Open = 0;
  fillPhaseProgram();
  const std::string phase = programs::PhaseProgramText(prg(), prg().driveSequence, 3);
  const std::string older =
      "KRT-3 File. 2.0\xFFIdent.\r\nignored\r\n2\r\n10, 1.5, 2, 3\r\n20,4,5,6\r\n1,0\r\n"
      "0,1\r\nx\r\nA,B,C\r\n\"1(1:2);\"\r\n";
  const auto with = [](std::string text, const std::string& was, const std::string& now) {
    const auto at = text.find(was);
    EXPECT_NE(at, std::string::npos) << was;
    return text.replace(at, was.size(), now);
  };
  const std::string single = " lies beyond the range of single-precision numbers.";
  const std::string noDouble = " is not a number a double can hold.";
  struct Case {
    std::string bytes;
    int model;
    bool ratioOpen;
    std::string message;
  } cases[] = {
      {with(ratio, "RATIO2\t2", "RATIO2\t1e400"), 1, true, "The value 1e400 of RATIO2" + single},
      {with(ratio, "RATIO1\t1", "RATIO1\t1e39"), 1, true, "The value 1e39 of RATIO1" + single},
      {with(ratio, "NBSTEPSUP\t12", "NBSTEPSUP\t-1e400"), 1, true,
       "The value -1e400 of NBSTEPSUP" + noDouble},
      {with(phase, "Number Of Phases\t3", "Number Of Phases\t1e400"), 1, false,
       "The value 1e400 of Number Of Phases" + noDouble},
      {with(older, "20,4,5,6", "20,4,5e999,6"), 2, false, "The value 5e999 of phase 2" + noDouble},
      {with(older, "\r\n2\r\n", "\r\n2e400\r\n"), 2, false,
       "The value 2e400 of the number of phases" + noDouble},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    useModel(c.model);
    const auto r = programs::ParseProgramFile(c.bytes, !c.ratioOpen, c.ratioOpen);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.messages, ElementsAre(c.message));
  }
  // The ageing time of models 13 and 14 likewise.
  useModel(13);
  const auto r = programs::ParseProgramFile(
      "KRT-20 ASCII FILE\r\nSYRINGES CONTENTS\r\nS\t\r\nS\t\r\nAgeing time\t1e400\r\n"
      "Drive Sequence\t1(1:20);\r\nSEQUENCE PROGRAM\r\nNumber Of Phases\t0\r\n",
      true, false);
  EXPECT_FALSE(r.ok);
  EXPECT_THAT(r.messages, ElementsAre("The value 1e400 of Ageing time" + noDouble));
}

TEST_F(ProgramFilesTest, OddButValidFiles) {
  // An empty drive-sequence value becomes the default; the phases of a program saved with it
  // are still read, and a file without the line reads too.
  const std::string head =
      "HVX-3/S & HVX-300/S ASCII FILE\r\nSYRINGES CONTENTS\r\nSyringe 1\ta\r\nSyringe 2\t\r\n"
      "Syringe 3\t\r\n";
  const std::string phases =
      "Number Of Phases\t1\r\nPHASE 1\r\nD\t10\r\nS\t1\r\nS\t2\r\nS\t3\r\nS\tOn\r\nS\tOff\r\n";
  for (const std::string& middle : {std::string("Drive Sequence\t\r\nSEQUENCE PROGRAM\r\n"),
                                    std::string("SEQUENCE PROGRAM\r\n")}) {
    auto r = programs::ParseProgramFile(head + middle + phases, true, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.program.driveSequence, "1(1:20)");
    EXPECT_EQ(r.program.phaseCount, 1);
    EXPECT_EQ(r.program.phaseCells[1][1], "10");
  }
  programs::ProgramFileRead r;
  // 25 phases: one message, 20 read.
  std::string many =
      "HVX-3 /S ASCII FILE\nSYRINGES CONTENTS\nS\t\nS\t\nS\t\nDrive Sequence\t1(1:20)\n"
      "SEQUENCE PROGRAM\nNumber Of Phases\t25\n";
  for (int p = 1; p <= 25; ++p)
    many += "PHASE " + std::to_string(p) + "\nDuration\t" + std::to_string(p) +
            "\nS\t1\nS\t2\nS\t3\nSynchro 1\tOff\nSynchro 2\tOff\n";
  r = programs::ParseProgramFile(many, true, false);
  ASSERT_TRUE(r.ok);
  EXPECT_THAT(r.messages, ElementsAre("Too many blocks !"));
  EXPECT_EQ(r.program.phaseCount, 20);
  EXPECT_EQ(r.program.phaseCells[1][20], "20");
  // Models 13 and 14: a missing or negative ageing time loads as 100 ms.
  useModel(13);
  for (const char* ageing : {"Ageing time\t-5", "Ageing time\t", "Ageing time\t250"}) {
    r = programs::ParseProgramFile(std::string("KRT-20 ASCII FILE\r\nSYRINGES CONTENTS\r\nS\t\r\n"
                                               "S\t\r\n") +
                                       ageing +
                                       "\r\nDrive Sequence\t1(1:20);\r\nSEQUENCE PROGRAM\r\n"
                                       "Number Of Phases\t0\r\n",
                                   true, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.program.ageingTimeMs, std::string(ageing).back() == '0' ? 250 : 100);
  }
}

TEST_F(ProgramFilesTest, OlderDialect) {
  useModel(2);  // HVX-3 /Q: valve then synchro rows, drive sequence at the end
  const std::string file =
      "KRT-3 File. 2.0\xFFIdent.\r\nignored\r\n2\r\n10, 1.5, 2, 3\r\n20,4,5,6\r\n1,0\r\n0,1\r\n"
      "x\r\n\"sol, A\",B,C\r\n\"1(1:2);\"\r\n";
  auto r = programs::ParseProgramFile(file, true, false);
  ASSERT_TRUE(r.ok) << r.messages[0];
  EXPECT_EQ(r.program.phaseCount, 2);
  EXPECT_EQ(r.program.phaseCells[2][1], "1.5");
  EXPECT_EQ(r.program.phaseCells[5][1], "Collect");
  EXPECT_EQ(r.program.phaseCells[5][2], "Waste");
  EXPECT_EQ(r.program.phaseCells[6][2], "On");
  EXPECT_EQ(r.program.syringeContents[1], "sol, A");
  EXPECT_EQ(r.program.driveSequence, "1(1:2);");
  // Cells hold their numbers with "." whatever the user's mark: the compiler reads them so.
  core::gDecimalSeparator = ",";
  r = programs::ParseProgramFile(file, true, false);
  core::gDecimalSeparator = ".";
  ASSERT_TRUE(r.ok) << r.messages[0];
  EXPECT_EQ(r.program.phaseCells[2][1], "1.5");
  // A quoted item may span lines; saved again, each value keeps to its own line, so the
  // phases and the drive sequence come back instead of being shifted off by the line break.
  const std::string spanning =
      "KRT-3 File. 2.0\xFFIdent.\r\nignored\r\n2\r\n10, 1.5, 2, 3\r\n20,4,5,6\r\n1,0\r\n"
      "0,1\r\nx\r\n\"sol\r\nA\",B,C\r\n\"1(1:2);\nPHASE 9\"\r\n";
  r = programs::ParseProgramFile(spanning, true, false);
  ASSERT_TRUE(r.ok) << r.messages[0];
  const std::string saved = programs::PhaseProgramText(r.program, r.program.driveSequence, 2);
  const auto again = programs::ParseProgramFile(saved, true, false);
  ASSERT_TRUE(again.ok) << again.messages[0];
  EXPECT_EQ(again.program.phaseCount, 2);
  EXPECT_EQ(again.program.syringeContents[1], "sol A");
  EXPECT_EQ(again.program.driveSequence, "1(1:2); PHASE 9");
  EXPECT_EQ(again.program.phaseCells[2][2], "4");
  EXPECT_EQ(again.program.phaseCells[5][2], "Waste");
  // A count above 20 is clamped and the stream is still read through.
  EXPECT_FALSE(
      programs::ParseProgramFile("KRT-3 File. 2.0\xFFIdent.\r\n\r\n99999\r\n1\r\n", true, false)
          .ok);
  // Another model's identification is refused.
  useModel(1);
  EXPECT_FALSE(programs::ParseProgramFile(file, true, false).ok);
}

TEST_F(ProgramFilesTest, WriterReplacesSafelyAndKeepsRecentFiles) {
  fillPhaseProgram();
  programs::gPrgstdOpen = -1;
  int menuUpdates = 0;
  QObject menu;
  QObject::connect(&programs::Events(), &programs::ProgramEvents::recentFilesChanged, &menu,
                   [&] { ++menuUpdates; });
  const std::string path = dir.file("a.HV3");
  prg().modified = -1;
  ASSERT_TRUE(programs::WriteProgramFile(path, "1(1:3);", 5));
  EXPECT_EQ(prg().modified, 0);
  EXPECT_EQ(fxtest::ReadBytes(path), programs::PhaseProgramText(prg(), "1(1:3);", 5));
  EXPECT_EQ(data::gLastFiles[1], path);
  EXPECT_EQ(menuUpdates, 1);
  // A folder that does not exist: false, nothing recorded, the program still modified.
  prg().modified = -1;
  EXPECT_FALSE(programs::WriteProgramFile(dir.file("missing/b.HV3"), "", 5));
  EXPECT_EQ(prg().modified, -1);
  EXPECT_EQ(data::gLastFiles[2], "");
  // Entry 3 goes to the top, 1 and 2 move down, 4 stays.
  data::gLastFiles = {"", "one", "two", "three", "four"};
  programs::AddRecentProgramFile("three");
  EXPECT_EQ(data::gLastFiles, (data::RecentFileList{"", "three", "one", "two", "four"}));
}

TEST(ProgramFileNames, PathsCodesAndFilters) {
  EXPECT_EQ(programs::FileNameFromPath("/a/b/c.HV3"), "c.HV3");
  EXPECT_EQ(programs::FileNameFromPath("c:\\x\\c.HV3"), "c.HV3");
  EXPECT_EQ(programs::FileNameFromPath("c.HV3"), "c.HV3");
  EXPECT_EQ(programs::FileNameFromPath("/a/b/"), "/a/b/");
  EXPECT_EQ(programs::FileNameFromPath(""), "");
  EXPECT_EQ(programs::ValueAfterTab("Duration\t12\t3"), "12\t3");
  EXPECT_EQ(programs::ValueAfterTab("Duration"), "");
}

TEST_F(ProgramFilesTest, CodesFollowTheModel) {
  EXPECT_EQ(programs::ProgramFileCode(true), "HV3A");
  EXPECT_EQ(programs::ProgramFileFilter(false), "HVX Files (*.HV3 *.hv3);;All Files (*)");
  useModel(14);
  EXPECT_EQ(programs::ProgramFileCode(false), "KR4");
}

}  // namespace
