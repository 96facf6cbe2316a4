// Section DiodeArray of the profile and of the system settings file, and the boot-file block.

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"
#include "msgbox_answerer.h"
#include "test_paths.h"

namespace {

using diodearray::gDad;

// Fixture that points the profile path and the system settings path into a temporary folder,
// writes a section body into either file, and lets the code under test read it into the global
// gDad. Since that state outlives a test, it is reset on the way out.
class DiodeArraySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two files are kept apart so that a key saved to the wrong one shows: the configuration
    // test expects the profile to stay empty.
    core::gProfilePath = dir.file("user.ini");
    core::gSystemSettingsPath = dir.file("fxsys.ini");
  }
  void TearDown() override {
    diodearray::ResetDiodeArrayState();
    core::ResetInstalledDevices();
  }
  // The body holds just the key lines, each ended by \r\n, because the section header is put in
  // front here.
  void profile(const std::string& body) {
    fxtest::WriteBytes(core::gProfilePath, "[DiodeArray]\r\n" + body);
  }
  void system(const std::string& body) {
    fxtest::WriteBytes(core::gSystemSettingsPath, "[DiodeArray]\r\n" + body);
  }

  fxtest::TempDir dir;
  fxtest::MsgBoxAnswerer boxes;
};

// No file has been written at this point. Three fields are first given values other than their
// defaults, so the test shows that reading overwrites what was in memory and does not merely leave
// fresh state alone.
TEST_F(DiodeArraySettings, FirstStartTakesTheDefaults) {
  gDad.NbBasetime = 3;
  gDad.Mode = 2;
  gDad.File1 = "x";
  diodearray::ReadDiodeArraySettings(false);
  EXPECT_FLOAT_EQ(gDad.SpecPara.IntegrationMs, 1.0f);
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 0);
  EXPECT_EQ(gDad.SpecPara.PixelCount, 255);
  // Rows count from 1; slot 0 of Measure and Average belongs to no time base.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(gDad.Measure[k], 2.0f) << "the fewest spectra the set-up accepts";
    EXPECT_EQ(gDad.Average[k], 1);
  }
  EXPECT_EQ(gDad.NbBasetime, 1);
  EXPECT_EQ(gDad.TriggerPara.TriggerMode, 0);
  EXPECT_EQ(gDad.Mode, 0);
  EXPECT_EQ(gDad.ShutterMode, 1);
  EXPECT_EQ(gDad.Delaytime, 0);
  EXPECT_EQ(gDad.Form, 0);
  EXPECT_EQ(gDad.File1, "subreset.btl");
  EXPECT_EQ(gDad.File2, "pxb4.btl");
  EXPECT_EQ(gDad.File3, "luv4-500.btl");
  // Type 5 and Board 1 are what the default File2, pxb4.btl, leads to when neither key is given;
  // TypeAndBoardDerivation goes through the other combinations.
  EXPECT_EQ(gDad.Type, 5);
  EXPECT_EQ(gDad.Board, 1);
  EXPECT_TRUE(boxes.shown().empty());
}

struct BoardCase {
  const char* system;
  std::int16_t type, board;
  const char* file2;
};

// A missing Type, or Type=0, becomes 5. A missing Board follows from File2: exactly pxb4.btl,
// after trimming blanks, gives 1, and the other names here give 2. An explicit Board wins, so in
// the last case pxb4-425.btl keeps board 1 although its name alone would give 2.
TEST_F(DiodeArraySettings, TypeAndBoardDerivation) {
  const BoardCase cases[] = {
      {"File2=pxb4.btl\r\n", 5, 1, "pxb4.btl"},
      {"File2=PXB4.btl\r\n", 5, 2, "PXB4.btl"},  // the comparison keeps letter case
      {"File2=  pxb4.btl  \r\n", 5, 1, "pxb4.btl"},
      {"File2=pxb4-425.btl\r\nType=2\r\n", 2, 2, "pxb4-425.btl"},
      {"File2=pxb4-425.btl\r\nBoard=1\r\nType=0\r\n", 5, 1, "pxb4-425.btl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    system(c.system);
    // State is not reset between cases, so each reading has to set Type, Board and File2 anew; a
    // value left over from the case before would fail the next one.
    diodearray::ReadDiodeArraySettings(false);
    EXPECT_EQ(gDad.Type, c.type);
    EXPECT_EQ(gDad.Board, c.board);
    EXPECT_EQ(gDad.File2, c.file2);
  }
}

TEST_F(DiodeArraySettings, ProfileKeysWrittenInOrderAndReadBack) {
  // Three of these members are checked after the round trip: 2.5 as IntegrationMs, 12 as
  // FirstPixel and 500 as PixelCount.
  gDad.SpecPara = {2.5f, 1, 0, 12, 500, 1};
  gDad.Measure = {0, 10.0f, 5.5f, 7.0f};
  gDad.Average = {0, 4, 2, 9};
  // With two time bases in use, row 3 still holds 7 spectra and 9 averages, and these must survive
  // saving and reading too.
  gDad.NbBasetime = 2;
  gDad.TriggerPara.TriggerMode = 1;
  gDad.Mode = 2;
  gDad.ShutterMode = 0;
  gDad.Delaytime = 15;
  gDad.Form = 84;
  diodearray::SaveDiodeArraySettings();
  const std::string text = fxtest::ReadBytes(core::gProfilePath);
  const char* order[] = {"IntTime=",     "IndexStart=", "pixelsRead=",  "Measure1=",  "Average1=",
                         "Measure2=",    "Average2=",   "Measure3=",    "Average3=",  "NbBasetime=",
                         "Triggermode=", "Mode=",       "ShutterMode=", "Delaytime=", "Form="};
  std::size_t at = 0;
  for (const char* key : order) {
    // The search starts behind the previous hit, so a key written too early counts as missing. The
    // leading line feed ties the match to the start of a line; without it "Mode=" could be found
    // inside "ShutterMode=".
    const auto found = text.find(std::string("\n") + key, at);
    ASSERT_NE(found, std::string::npos) << key << " after " << at << " in\n" << text;
    at = found + 1;
  }
  // Boot file names belong to the system settings file and must not leak into the user's profile.
  EXPECT_EQ(text.find("File1"), std::string::npos);

  const auto saved = gDad;
  // Memory is reset before reading, so the values compared below have to come from the file.
  diodearray::ResetDiodeArrayState();
  diodearray::ReadDiodeArraySettings(false);
  EXPECT_FLOAT_EQ(gDad.SpecPara.IntegrationMs, 2.5f);
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 12);
  EXPECT_EQ(gDad.SpecPara.PixelCount, 500);
  EXPECT_EQ(gDad.Measure, saved.Measure);
  EXPECT_EQ(gDad.Average, saved.Average);
  EXPECT_EQ(gDad.NbBasetime, 2);
  EXPECT_EQ(gDad.TriggerPara.TriggerMode, 1);
  EXPECT_EQ(gDad.Mode, 2);
  EXPECT_EQ(gDad.ShutterMode, 0);
  EXPECT_EQ(gDad.Delaytime, 15);
  EXPECT_EQ(gDad.Form, 84);
  EXPECT_TRUE(boxes.shown().empty());
}

// The comparison is byte for byte, so key order, \r\n line ends and the absence of further keys
// are all part of the format checked.
TEST_F(DiodeArraySettings, ConfigurationWritesItsFiveKeysInOrder) {
  gDad.Type = 2;
  gDad.Board = 2;
  gDad.File1 = "subreset.btl";
  gDad.File2 = "pxb4-425.btl";
  gDad.File3 = "luven-2.btl";
  diodearray::SaveDiodeArrayConfig();
  EXPECT_EQ(fxtest::ReadBytes(core::gSystemSettingsPath),
            "[DiodeArray]\r\nType=2\r\nBoard=2\r\nFile1=subreset.btl\r\nFile2=pxb4-425.btl\r\n"
            "File3=luven-2.btl\r\n");
  EXPECT_TRUE(fxtest::ReadBytes(core::gProfilePath).empty());
}

// Bad values are replaced one by one while good neighbours stay: pixelsRead=300, Measure3=12 and
// Delaytime=20 are kept. The message lists the bad keys in a single box. Average2=-1 is named
// although NbBasetime falls back to 1, because a negative count is refused even in a row not in
// use.
TEST_F(DiodeArraySettings, OutOfRangeValuesTakeTheirDefaultsInOneMessage) {
  profile(
      "IntTime=-2\r\nIndexStart=-1\r\npixelsRead=300\r\nMeasure1=0.5\r\nAverage2=-1\r\n"
      "NbBasetime=4\r\nTriggermode=2\r\nMode=3\r\nShutterMode=-1\r\nDelaytime=20\r\n"
      "Measure3=12\r\n");
  diodearray::ReadDiodeArraySettings(true);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text,
            "Diode-array settings out of range, replaced by their defaults: IntTime, "
            "IndexStart, Measure1, Average2, NbBasetime, Triggermode, Mode, ShutterMode");
  EXPECT_FLOAT_EQ(gDad.SpecPara.IntegrationMs, 1.0f);
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 0);
  EXPECT_EQ(gDad.SpecPara.PixelCount, 300);
  EXPECT_FLOAT_EQ(gDad.Measure[1], 2.0f);
  EXPECT_FLOAT_EQ(gDad.Measure[3], 12.0f);
  EXPECT_EQ(gDad.Average[2], 1);
  EXPECT_EQ(gDad.NbBasetime, 1);
  EXPECT_EQ(gDad.TriggerPara.TriggerMode, 0);
  EXPECT_EQ(gDad.Mode, 0);
  EXPECT_EQ(gDad.ShutterMode, 1);
  EXPECT_EQ(gDad.Delaytime, 20);
}

// Rows up to NbBasetime need at least 2 spectra and 1 average; rows beyond it may hold 0 or 1, but
// nothing negative. With NbBasetime=2 and 1 in all three Measure keys, rows 1 and 2 are named and
// row 3 passes. With NbBasetime=1, Measure3=-1 is still named.
TEST_F(DiodeArraySettings, RowsOfTimeBasesNotInUseMayHoldZero) {
  struct Case {
    const char* profile;
    const char* message;  // empty: no message
  } cases[] = {
      {"NbBasetime=1\r\nMeasure2=0\r\nAverage2=0\r\nMeasure3=0\r\nAverage3=0\r\n", ""},
      {"NbBasetime=2\r\nMeasure2=4\r\nAverage2=2\r\nMeasure3=0\r\nAverage3=0\r\n", ""},
      {"NbBasetime=2\r\nMeasure2=0\r\nAverage2=0\r\nMeasure3=0\r\nAverage3=0\r\n",
       "Measure2, Average2"},
      {"NbBasetime=3\r\nMeasure3=0\r\nAverage3=0\r\n", "Measure3, Average3"},
      {"NbBasetime=2\r\nMeasure1=1\r\nMeasure2=1\r\nMeasure3=1\r\n", "Measure1, Measure2"},
      {"NbBasetime=1\r\nMeasure1=0\r\nMeasure3=-1\r\n", "Measure1, Measure3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    boxes.clear();
    profile(c.profile);
    diodearray::ReadDiodeArraySettings(true);
    if (*c.message == 0) {
      EXPECT_TRUE(boxes.shown().empty());
    } else {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].text,
                std::string("Diode-array settings out of range, replaced by their defaults: ") +
                    c.message);
    }
  }
  // These look at what the last case left: Measure1=0 and Measure3=-1 were both replaced by 2, and
  // Measure2 was not in the file.
  EXPECT_FLOAT_EQ(gDad.Measure[1], 2.0f);
  EXPECT_FLOAT_EQ(gDad.Measure[2], 2.0f) << "a row outside the file keeps its default";
  EXPECT_FLOAT_EQ(gDad.Measure[3], 2.0f);
}

// The argument decides about the message alone. Row 3 is in use here, so its zeros become 2
// spectra and 1 average just as they would with the warning on.
TEST_F(DiodeArraySettings, NoWarningForADiodeArrayThatIsNotInstalled) {
  profile("IntTime=-2\r\nNbBasetime=3\r\nMeasure3=0\r\nAverage3=0\r\n");
  diodearray::ReadDiodeArraySettings(false);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_FLOAT_EQ(gDad.SpecPara.IntegrationMs, 1.0f) << "the values are still mended";
  EXPECT_FLOAT_EQ(gDad.Measure[3], 2.0f);
  EXPECT_EQ(gDad.Average[3], 1);
}

// Each name starts at a multiple of 20 and is followed by one NUL, then by blanks up to the end of
// its slot.
TEST(BootFileBlock, ThreeSlotsOfTwentyWithNulAndBlanks) {
  const std::string block = diodearray::BootFileBlock("subreset.btl", "pxb4.btl", "luv4-500.btl");
  ASSERT_EQ(block.size(), 60u);
  std::vector<std::size_t> nuls;
  for (std::size_t i = 0; i < block.size(); ++i)
    if (block[i] == '\0') nuls.push_back(i + 1);
  // Positions count from 1: 12 letters put the first NUL at 13, 20 + 8 + 1 gives 29, and 40 + 12 +
  // 1 gives 53.
  EXPECT_EQ(nuls, (std::vector<std::size_t>{13, 29, 53}));
  EXPECT_EQ(block.substr(0, 12), "subreset.btl");
  EXPECT_EQ(block.substr(13, 7), std::string(7, ' '));
  EXPECT_EQ(block.substr(20, 8), "pxb4.btl");
  EXPECT_EQ(block.substr(40, 12), "luv4-500.btl");
  EXPECT_EQ(block.substr(53), std::string(7, ' '));
}

// A name may take 19 bytes at most, which leaves one byte of the 20-byte slot for the NUL. It must
// not be empty, and the names with a path separator are refused.
TEST(BootFileBlock, NameRules) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"subreset.btl", true},
               {"a234567890123456789", true},
               {"a2345678901234567890", false},
               // 19 letters, 20 bytes: the slot holds bytes.
               {"caf\xC3\xA9" "45678901234.btl", false},
               {"caf\xC3\xA9" "4567890123.btl", true},
               {"", false},
               {"boot/luv.btl", false},
               {"../luv.btl", false},
               // A settings line would end at the line break; no slot keeps a control character.
               {"a\nb.btl", false},
               {"a\rb.btl", false},
               {"a\tb.btl", false},
               {"a\x7F" "b.btl", false}};
  for (const auto& c : cases) EXPECT_EQ(diodearray::IsValidBootFileName(c.name), c.ok) << c.name;
}

}  // namespace
