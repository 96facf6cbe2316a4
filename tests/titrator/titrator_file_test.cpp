// Titrator files: writing and reading back in both layouts and locales, and each refusal of
// the reader on a file made for it.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/app_state.h"
#include "data/file_paths.h"
#include "data/file_probes.h"
#include "data/trace_data.h"
#include "data/trace_file.h"
#include "killed_save.h"
#include "platform/file_identity.h"
#include "test_paths.h"
#include "titrator/auto_sequence.h"
#include "titrator/step_config.h"
#include "titrator/temperature_sequence.h"
#include "titrator/titrator_files.h"
#include "titrator/titrator_grid.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_state.h"
#include "titrator_fixture.h"
#include "ucn/ucn_state.h"
#include "unicode_files.h"

namespace {

using namespace titrator;
using fxtest::ReadBytes;
using fxtest::TitratorTest;
using fxtest::WriteBytes;
using ::testing::HasSubstr;

class TitratorFileTest : public TitratorTest {
 protected:
  std::string path = dir.file("t1.TIT");
  bool read(const std::string& p) { return ReadTitratorFile(p, "t1.TIT"); }
  // A file of the system's form with the given step and line sections.
  std::string file(const std::string& steps, const std::string& lines,
                   const std::string& tail = "ADDITIONNAL INFORMATIONS\r\n") {
    return "TITRATOR ASCII FILE\r\nTITRATOR STEPS\r\n" + steps + "TITRATOR LINES\r\n" + lines +
           tail;
  }
  const std::string kSteps = "Step 1 : Syr. 1 push  \r\nStep 2 : Flux-Ora Acq. : 0 mn 20 s\r\n";
  const std::string kOneColumn =
      "Syr2 As Syr1 = -1\r\nLine\tTime (mn:s)\tSyr. 1 (\xB5l)\tRepeat\r\n";
};

TEST_F(TitratorFileTest, WritesTheSystemsLayout) {
  gTitratorSteps.StepParam[1] = 75;
  line(1, "50", "2");
  grid().at(1, 1) = "0:00";
  line(7, "123456789012");
  grid().at(8, 3) = "3";  // a repeat alone
  ucn::gMixingProgram.modified = -1;
  ASSERT_TRUE(SaveTitratorFile(path));
  EXPECT_EQ(ucn::gMixingProgram.modified, 0);
  const std::string text = ReadBytes(path);
  const std::string name = ucn::MixerTitle();
  EXPECT_EQ(text,
            "TITRATOR ASCII FILE\r\n"
            "TITRATOR STEPS\r\n"
            "Step 1 : Syr. 1 push  \r\n"
            "Step 2 : Wait          : 1 mn 15 s\r\n"
            "Step 3 : Syr. 4 pull  \r\n"
            "Step 4 : Wait          : 0 mn 1 s\r\n"
            "Step 5 : Trigger      \r\n"
            "Step 6 : Flux-Ora Acq. : 0 mn 20 s\r\n"
            "TITRATOR LINES\r\n"
            "Syr2 As Syr1 = -1\r\n"
            "Line\tTime (mn:s)\tSyr. 1 (\xB5l)\tRepeat\r\n"
            "1\t0:00       \t50         \t2          \r\n"
            "7\t           \t12345678901\t           \r\n"
            "ADDITIONNAL INFORMATIONS\r\n"
            "Push Flow Rate (ml/s) : 0.1\r\n"
            "Pull Flow Rate (ml/s) : 0.1\r\n"
            "Device : " +
                name +
                "\r\n"
                "Syringe 1 : " +
                ucn::gSyringeTypes[ucn::gSyringeAtPosition[1]].description +
                "\r\n"
                "Syringe 2 : " +
                ucn::gSyringeTypes[ucn::gSyringeAtPosition[4]].description + "\r\n");
  EXPECT_EQ(name.size(), 19u);

  gTitratorFormLoaded = 0;
  EXPECT_FALSE(SaveTitratorFile(dir.file("other.TIT")));
  EXPECT_TRUE(ReadBytes(dir.file("other.TIT")).empty());
}

TEST_F(TitratorFileTest, RoundTripsInBothLayoutsWithTenStepsAndASequence) {
  struct Case {
    bool oneColumn;
    const char* mark;
    bool eastAsian;
  };
  for (const Case c : {Case{true, ".", false}, Case{false, ",", false}, Case{false, ".", true}}) {
    core::gDecimalSeparator = c.mark;
    core::gEastAsianLocale = c.eastAsian ? -1 : 0;
    TitratorSteps ten;
    ten.StepCount = 10;
    ten.StepAction = {1, 4, 2, 4, 6, 0, 3, 4, 4, 5};
    ten.StepParam = {100, 3600, 100, 90, 1, 100, 100, 1, 32767, 40000};
    gTitratorSteps = ten;
    gSyr2As1 = c.oneColumn ? -1 : 0;
    Init_grid1(grid());
    LayOutVolumeColumns(grid(), c.oneColumn);
    line(1, "51", "1");
    line(2, "60.5", "3");
    if (!c.oneColumn) grid().at(2, 3) = "7";
    grid().at(2, 1) = "1:12";
    gAutoTitration = {1, 8.25f, 2.5f, 0.2f, 30, -1, 8, 2.75f};
    ASSERT_TRUE(SaveTitratorFile(path));
    EXPECT_THAT(ReadBytes(path), HasSubstr(std::string("Init concentration\t8") + c.mark + "25"));

    // Read back while the grid shows the other layout, everything changed meanwhile.
    gTitratorSteps = TitratorSteps{};
    gAutoTitration = {};
    gSyr2As1 = c.oneColumn ? 0 : -1;
    LayOutVolumeColumns(grid(), !c.oneColumn);
    line(9, "99");
    ucn::gMixingProgram.modified = -1;
    ASSERT_TRUE(read(path)) << boxes.texts()[0];
    EXPECT_EQ(gSyr2As1, c.oneColumn ? -1 : 0);
    EXPECT_EQ(grid().Cols, c.oneColumn ? 4 : 5);
    EXPECT_EQ(gTitratorSteps.StepCount, 10);
    EXPECT_EQ(gTitratorSteps.StepAction, ten.StepAction);
    EXPECT_THAT(gTitratorSteps.StepParam,
                ::testing::ElementsAre(100, 3600, 100, 90, 0, 100, 100, 1, 32767, 40000))
        << "a trigger's parameter is not stored";
    EXPECT_EQ(grid().at(2, 1), "1:12");
    EXPECT_EQ(grid().at(2, 2), "60.5");
    EXPECT_EQ(grid().at(2, grid().repeatCol()), "3");
    if (!c.oneColumn) {
      EXPECT_EQ(grid().at(2, 3), "7");
    }
    EXPECT_EQ(grid().at(9, 2), "") << "the editor's lines were cleared first";
    const AutoTitration& a = gAutoTitration;
    EXPECT_EQ(a.Defined, -1);
    EXPECT_EQ(a.Mode, 1);
    EXPECT_FLOAT_EQ(a.InitialConcentration, 8.25f);
    EXPECT_FLOAT_EQ(a.FinalConcentration, 2.5f);
    EXPECT_FLOAT_EQ(a.ConcentrationStep, 0.2f);
    EXPECT_FLOAT_EQ(a.TitrantConcentration, 8);
    EXPECT_FLOAT_EQ(a.VolumeToTitrate, 2.75f);
    EXPECT_EQ(gAutoSequenceBoxes.sampleiniconc, "8.25");
    EXPECT_EQ(gAutoSequenceBoxes.voltotitr, "2.75");
    EXPECT_TRUE(gAutoSequenceBoxes.sampleMode);
    EXPECT_EQ(gTitratorCaption, "Titrator - t1.TIT");
    EXPECT_EQ(ucn::gMixingProgram.filePath, path);
    EXPECT_EQ(ucn::gMixingProgram.modified, 0);
    EXPECT_TRUE(boxes.shown().empty());
  }
}

// The file is read once: the identity kept for the next save comes from the bytes the editor
// read, and tells a rewrite of the same length with the file's times put back.
TEST_F(TitratorFileTest, ALoadReadsTheFileOnceAndKeepsWhatItRead) {
  const std::string text =
      file(kSteps, kOneColumn + "1\t0:00\t50\t2\r\n",
           "ADDITIONNAL INFORMATIONS\r\n" + std::string(3 << 20, ' ') + "\r\n");
  WriteBytes(path, text);
  const std::int64_t before = fxtest::BytesReadSoFar();
  ASSERT_GE(before, 0);
  ASSERT_TRUE(read(path));
  EXPECT_LT(fxtest::BytesReadSoFar() - before, static_cast<std::int64_t>(text.size()) * 3 / 2);
  platform::FileIdentity kept = ucn::gMixingProgram.fileSource;
  EXPECT_TRUE(platform::StillAsKnown(kept, path));
  std::string other = text;
  other[text.size() / 2] = 'x';
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
  EXPECT_FALSE(platform::StillAsKnown(kept, path));
}

// A titrator file or a temperature sequence that another editor saved in Unicode, with the
// byte-order mark that says so, reads as the text it holds: its lines, numbers and the "\xB5l" of
// its titles, as the same file in Windows-1252.
TEST_F(TitratorFileTest, AFileSavedInUnicodeReadsAsItsText) {
  const std::string tit = file(kSteps, kOneColumn + "1\t0:00\t50\t2\r\n3\t1:30\t20,5\t\r\n");
  const std::string tpr = std::string(kTprTitle) + "\r\n60\t20\r\n30\t37.5\r\n";
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
    WriteBytes(path, utf16 ? fxtest::Utf16WithMark(tit) : fxtest::Utf8WithMark(tit));
    ASSERT_TRUE(read(path));
    EXPECT_EQ(gTitratorSteps.StepCount, 2);
    EXPECT_EQ(grid().at(1, 2), "50");
    EXPECT_EQ(grid().at(3, 1), "1:30");
    EXPECT_EQ(grid().at(3, 2), "20.5");
    const std::string sequence = dir.file("s.tpr");
    WriteBytes(sequence, utf16 ? fxtest::Utf16WithMark(tpr) : fxtest::Utf8WithMark(tpr));
    std::vector<TemperaturePhase> phases;
    ASSERT_EQ(ReadTemperatureSequenceFile(sequence, phases), TprRead::Ok);
    EXPECT_EQ(phases, (std::vector<TemperaturePhase>{{}, {60, 20}, {30, 37.5f}}));
  }
}

// A volume written with a decimal comma (a file edited in another program) is the number it shows,
// as a typed one is: 20,5 µl ran as 20 µl.
TEST_F(TitratorFileTest, AVolumeWithADecimalCommaIsTheNumberItShows) {
  WriteBytes(path, file(kSteps, kOneColumn + "1\t0:00\t50\t2\r\n3\t1:30\t20,5\t1,5\r\n"));
  ASSERT_TRUE(read(path));
  EXPECT_EQ(grid().at(3, 2), "20.5");
  EXPECT_EQ(SafeVal(grid().at(3, 2)), 20.5);
  EXPECT_EQ(SafeLong(grid().at(3, 3)), 2);
  EXPECT_EQ(SyringeTotalText(grid(), 1), "141");
}

TEST_F(TitratorFileTest, LfLinesAndAMissingSequenceAndAFinalLineWithoutInformation) {
  gAutoTitration.Defined = -1;
  std::string text = file(kSteps, kOneColumn + "1\t0:00\t50\t2\r\n3\t\t20\t", "");
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n")) {
    text.erase(at, 1);
  }
  WriteBytes(path, text);
  ASSERT_TRUE(read(path));
  EXPECT_EQ(gAutoTitration.Defined, 0);
  EXPECT_EQ(gTitratorSteps.StepCount, 2);
  EXPECT_EQ(gTitratorSteps.ActionUsed[kMeasure], -1);
  EXPECT_EQ(gTitratorSteps.StepAction[2], kNone);
  EXPECT_EQ(grid().at(1, 3), "2");
  EXPECT_EQ(grid().at(3, 2), "20") << "the last line is taken";
}

// A titration whose steps are all "none" (the step editor refused a first row "<None>", or a file
// of "<None>" steps was loaded) is saved without step lines: its lines load again, with no step
// that acts.
TEST_F(TitratorFileTest, ATitrationWithoutAStepThatActsLoadsAgain) {
  StepRows none;
  EXPECT_FALSE(StoreTitratorSteps(none));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"No step defined !"});
  const std::string loaded = dir.file("none.TIT");
  WriteBytes(loaded, file("Step 1 : <None>       \r\nStep 2 : <None>       \r\n",
                          kOneColumn + "2\t0:05\t30\t1\r\n"));
  for (const bool fromEditor : {true, false}) {
    SCOPED_TRACE(fromEditor ? "after the step editor" : "after a file of none steps");
    if (!fromEditor) {
      ASSERT_TRUE(read(loaded));
    }
    Init_grid1(grid());
    line(2, "30", "1");
    grid().at(2, 1) = "0:05";
    ASSERT_TRUE(SaveTitratorFile(path));
    gTitratorSteps.StepAction = {1, 4, 2, 4, 6, 0, 3, 4, 4, 5};
    gTitratorSteps.StepCount = 10;
    Init_grid1(grid());
    boxes.clear();
    ASSERT_TRUE(read(path)) << boxes.texts()[0];
    EXPECT_EQ(gTitratorSteps.StepCount, 1);
    EXPECT_THAT(gTitratorSteps.StepAction, ::testing::Each(kNone));
    EXPECT_THAT(gTitratorSteps.ActionUsed, ::testing::ElementsAre(0, 0, 0, 0, 0, 0, 0, -1));
    EXPECT_EQ(grid().at(2, 1), "0:05");
    EXPECT_EQ(grid().at(2, 2), "30");
    EXPECT_EQ(grid().at(2, grid().repeatCol()), "1");
  }
}

TEST_F(TitratorFileTest, ReaderRefusals) {
  const std::string bad = "Error in reading " + data::ShortenPath(path, 55) + " !";
  struct Case {
    std::string name;
    std::string text;
    std::string message;
  };
  const std::string lines = kOneColumn + "1\t0:00\t50\t1\r\n";
  const std::vector<Case> cases{
      {"not a titrator file", "MIXING\r\n",
       data::ShortenPath(path, 55) + " is not a titrator file !"},
      {"empty file", "", data::ShortenPath(path, 55) + " is not a titrator file !"},
      {"second line", "TITRATOR ASCII FILE\r\nSTEPS\r\n", bad},
      {"step 11", file("Step 11 : Trigger      \r\n", lines), bad},
      {"step 0", file("Step 0 : Trigger      \r\n", lines), bad},
      {"another syringe B", file("Step 1 : Syr. 2 pull  \r\n", lines), bad},
      {"unknown action", file("Step 1 : Shake        \r\n", lines), bad},
      {"no mn", file("Step 1 : Wait          : 0 m 10 s\r\n", lines), bad},
      {"nothing after mn", file("Step 1 : Wait          : 10 mn", lines), bad},
      {"ends after the lines heading", file(kSteps, "", ""),
       "Error number 62 : Input past end of file !"},
      {"lines heading", "TITRATOR ASCII FILE\r\nTITRATOR STEPS\r\n" + kSteps + "LINES\r\n", bad},
      {"layout line", file(kSteps, "Syr2=1\r\n"), bad},
      {"heading", file(kSteps, "Syr2 As Syr1 = 0\r\nLine\tTime (mn:s)\tSyr. 1 (\xB5l)\tRepeat\r\n"),
       bad},
      {"row 101", file(kSteps, kOneColumn + "101\t0:00\t5\t1\r\n"), bad},
      {"row 0", file(kSteps, kOneColumn + "0\t0:00\t5\t1\r\n"), bad},
      {"row -1", file(kSteps, kOneColumn + "-1\t0:00\t5\t1\r\n"), bad},
      {"overflowing minutes", file("Step 1 : Wait          : 40000 mn 0 s\r\n", lines),
       "Error number 6 : Overflow !"},
      {"short sequence",
       file(kSteps, lines, "ADDITIONNAL INFORMATIONS\r\nAUTOMATIC SEQUENCE\r\nMode\t1\r\n"),
       "Error number 62 : Input past end of file !"},
      // Numbers beyond the range of a double overflow, as any number too large for its field
      // does, where they read 0.
      {"minutes beyond a double", file("Step 1 : Wait          : 1e400 mn 20 s\r\n", lines),
       "Error number 6 : Overflow !"},
      {"volume beyond a double", file(kSteps, kOneColumn + "1\t0:00\t5e999\t1\r\n"),
       "Error number 6 : Overflow !"},
      {"concentration beyond a double",
       file(kSteps, lines,
            "ADDITIONNAL INFORMATIONS\r\nAUTOMATIC SEQUENCE\r\nMode\t1\r\nIni\t1e400\r\n"
            "Final\t1\r\nStep\t1\r\nTitrant\t1\r\nVolume\t1\r\n"),
       "Error number 6 : Overflow !"},
      {"mode beyond a double",
       file(kSteps, lines,
            "ADDITIONNAL INFORMATIONS\r\nAUTOMATIC SEQUENCE\r\nMode\t-1e400\r\nIni\t1\r\n"
            "Final\t1\r\nStep\t1\r\nTitrant\t1\r\nVolume\t1\r\n"),
       "Error number 6 : Overflow !"},
      // A line of other fields than its TABs separate would give a value nobody gave, or read two
      // fields as one number.
      {"a line of three fields", file(kSteps, kOneColumn + "1\t0:00\t50\r\n"),
       bad + "\rLine 8 of the file, 1\t0:00\t50, is not a line, a time, a volume and a repeat "
             "separated by TABs."},
      {"a line of five fields in one column", file(kSteps, kOneColumn + "1\t0:00\t50\t1\t2\r\n"),
       bad + "\rLine 8 of the file, 1\t0:00\t50\t1\t2, is not a line, a time, a volume and a "
             "repeat separated by TABs."},
      {"a sequence line without its TAB",
       file(kSteps, lines,
            "ADDITIONNAL INFORMATIONS\r\nAUTOMATIC SEQUENCE\r\nMode\t1\r\nIni 0,5\r\n"
            "Final\t1\r\nStep\t1\r\nTitrant\t1\r\nVolume\t1\r\n"),
       bad + "\rLine 12 of the file, Ini 0,5, is not a name and its value separated by a TAB."},
      // Its TAB, but no value after it: read as 0, a concentration nobody gave.
      {"a sequence line without its value",
       file(kSteps, lines,
            "ADDITIONNAL INFORMATIONS\r\nAUTOMATIC SEQUENCE\r\nMode\t1\r\nIni\t1\r\n"
            "Final\t1\r\nStep\t\r\nTitrant\t1\r\nVolume\t1\r\n"),
       bad + "\rLine 14 of the file, Step\t, is not a name and its value separated by a TAB."},
      // One that single precision would keep as 0.
      {"a concentration too small for single precision",
       file(kSteps, lines,
            "ADDITIONNAL INFORMATIONS\r\nAUTOMATIC SEQUENCE\r\nMode\t1\r\nIni\t1e-46\r\n"
            "Final\t1\r\nStep\t1\r\nTitrant\t1\r\nVolume\t1\r\n"),
       bad + "\rThe value 1e-46 of Ini is too small for single precision, which would keep it "
             "as 0."},
  };
  for (const Case& c : cases) {
    boxes.clear();
    WriteBytes(path, c.text);
    EXPECT_FALSE(read(path)) << c.name;
    ASSERT_EQ(boxes.shown().size(), 1u) << c.name;
    EXPECT_EQ(boxes.shown()[0].text, c.message) << c.name;
    EXPECT_EQ(boxes.shown()[0].title, ucn::MixerName());
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Exclamation);
  }
  boxes.clear();
  EXPECT_FALSE(read(dir.file("missing.TIT")));
  EXPECT_EQ(boxes.texts()[0], "Can not find " + data::ShortenPath(dir.file("missing.TIT"), 55));
  // A folder or a pipe of that name: what is there, as every reader of the file layer says it,
  // without waiting on the pipe.
  const std::string pipe = dir.file("pipe.TIT");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::pair<std::string, data::TraceFileError> notFiles[] = {
      {dir.path().string(), data::TraceFileError::Folder},
      {pipe, data::TraceFileError::NotRegular},
  };
  for (const auto& [notAFile, what] : notFiles) {
    boxes.clear();
    EXPECT_FALSE(read(notAFile));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{std::string(data::TraceFileErrorReason(what))})
        << notAFile;
  }
}

// A titrator file's load clears what saves killed in its folder left there, as a trace's
// load does.
TEST_F(TitratorFileTest, ALoadClearsWhatKilledSavesLeftBesideIt) {
  WriteBytes(path, file(kSteps, kOneColumn + "1\t0:00\t50\t1\r\n"));
  fxtest::KillSaveBeforeRename(path, "half a file");
  ASSERT_EQ(fxtest::SaveLeftoversIn(dir.path().string()).size(), 1u);
  EXPECT_TRUE(read(path));
  EXPECT_TRUE(fxtest::SaveLeftoversIn(dir.path().string()).empty());
}

TEST_F(TitratorFileTest, AFailedWriteIsReported) {
  ucn::gMixingProgram.modified = -1;
  EXPECT_FALSE(SaveTitratorFile(dir.file("no/such/folder/t.TIT")));
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
}

}  // namespace

namespace {

using namespace titrator;

// What another program may leave under a reader's file name, past a plain folder or pipe: a
// symbolic link to either, a Unix socket, a device, a file whose read fails. Each reader says
// what is there as the file layer's trace readers do, and waits on nothing.
class NotAFileTest : public TitratorFileTest {
 protected:
  struct Thing {
    const char* name;
    std::string path;
    data::TraceFileError what;
    bool socket = false;
  };
  void expectSaid(const Thing& t);
  std::vector<Thing> things() {
    namespace fs = std::filesystem;
    const std::string folder = dir.file("folder");
    fs::create_directory(folder);
    const std::string pipe = dir.file("pipe");
    ::mkfifo(pipe.c_str(), 0600);
    const std::string toFolder = dir.file("to-folder.x");
    fs::create_directory_symlink(folder, toFolder);
    const std::string toPipe = dir.file("to-pipe.x");
    fs::create_symlink(pipe, toPipe);
    const std::string socketPath = dir.file("socket.x");
    const int fd = fxtest::BindSocketAt(socketPath);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(fs::is_socket(socketPath)) << "no socket at " << socketPath;
    sockets_.push_back(fd);
    return {
        {"a link to a folder", toFolder, data::TraceFileError::Folder},
        {"a link to a pipe", toPipe, data::TraceFileError::NotRegular},
        {"a socket", socketPath, data::TraceFileError::NotRegular, true},
        {"/dev/zero", "/dev/zero", data::TraceFileError::NotRegular},
        // A regular file whose read fails (EIO at its first byte), as an unreadable one.
        {"a file whose read fails", "/proc/self/mem", data::TraceFileError::Unreadable},
    };
  }
  void TearDown() override {
    for (const int fd : sockets_) ::close(fd);
    TitratorFileTest::TearDown();
  }
  std::vector<int> sockets_;
};

// Both readers, and the trace readers they follow, on one thing under the name.
void NotAFileTest::expectSaid(const Thing& t) {
  SCOPED_TRACE(t.name);
  const std::string reason(data::TraceFileErrorReason(t.what));
  if (t.what != data::TraceFileError::Unreadable) {
    EXPECT_EQ(data::FileUnitsError(t.path, false), t.what) << "trace units";
    EXPECT_EQ(data::ReadTraceFile(t.path).error, t.what) << "trace load";
  }
  boxes.clear();
  EXPECT_FALSE(read(t.path));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{reason}) << "titrator file";
  std::vector<TemperaturePhase> phases;
  EXPECT_EQ(TprReadMessage(ReadTemperatureSequenceFile(t.path, phases)), reason)
      << "temperature sequence";
}

TEST_F(NotAFileTest, EachReaderSaysWhatIsThere) {
  for (const Thing& t : things()) {
    if (!t.socket) expectSaid(t);
  }
}

// A socket cannot even be opened (ENXIO). It is said three ways: a device or a pipe (the
// trace units' probe and the text trace reader), "Device unavailable" (the titrator file), and
// that it cannot be read, as if a right or a read were missing (the trace load, through its
// binary reader first, and the sequence).
TEST_F(NotAFileTest, ASocketIsSaidToBeNoFileAsTheTraceReadersSayIt) {
  for (const Thing& t : things()) {
    if (t.socket) expectSaid(t);
  }
}

}  // namespace
