/*
 * Writes small trace files to a temporary folder and checks what ReadFileComment and ReadFileUnits
 * report about them. A parameterised test runs both probes on the same bytes for every row of a
 * table that pairs file contents with expected results. Two builder functions and two string
 * constants supply much of those contents, so a row spells out what sets it apart. Separate tests
 * cover a path with no file and the flag that selects the 3D reader.
 */
#include "data/file_probes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/binary_trace.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "test_paths.h"

namespace {

// A binary trace file as the writer makes it.
std::string binaryFile(const std::string& comment) {
  data::DataSetHeader h;
  h.XUnit = "ms";
  h.YUnit = "Absorbance";
  h.Comment = comment;
  fxtest::TempDir d;
  const std::string path = d.file("t.fxw");
  // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(data::WriteBinaryData(path, {0, 1, 2}, {0, 5, 6}, 1, 2, h, {}).ok());
  return fxtest::ReadBytes(path);
}

// Units are padded on purpose: for " U1 " the comment probe's summary lists "U1", while the unit
// probe returns the blanks too. Ten columns produce both _UNITY1 and _UNITY10, so keys matched by
// their beginning alone would be confused.
std::string multiY(int columns, bool commentEach) {
  std::string s = "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t" +
                  std::to_string(columns) + "\r\n";
  for (int k = 1; k <= columns; ++k)
    s += "\"_UNITY" + std::to_string(k) + "\"\t\" U" + std::to_string(k) + " \"\r\n";
  for (int k = 1; k <= columns; ++k) {
    if (commentEach)
      s += "\"_COMMENT" + std::to_string(k) + "\"\t\"c" + std::to_string(k) + "\"\r\n";
  }
  // The data row holds one value whatever the column count, and the ten-column case must still
  // succeed.
  return s + "\"_DELTAX\"\t0.001\r\n\"_DATA\"\r\n1\r\n";
}

const std::string kAscii = "\"FLUX-ORA ASCII FILE\"\r\n";
const std::string kAsciiTail = "\"_DELTAX\"\t0\r\n\"_DATA\"\r\n1\t2\r\n";

// The expected texts are compared only when the matching flag is true; rows expecting false leave
// them blank.
struct ProbeCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string bytes;
  // True means the file was recognised, not that it has a comment: a blank comment gives true with
  // an empty text.
  bool commentFound;
  std::string comment;
  bool unitsFound;
  std::string xUnit, yUnit;
};

class Probes : public ::testing::TestWithParam<ProbeCase> {
 protected:
  fxtest::TempDir dir;
};

TEST_P(Probes, ClassifyTheFile) {
  const ProbeCase& c = GetParam();
  const std::string path = dir.file("probe");
  fxtest::WriteBytes(path, c.bytes);
  // Preset so that an expected empty comment passes only if the probe really clears the text.
  std::string text = "untouched", x = "untouched", y = "untouched";
  std::int16_t error = -1;
  EXPECT_EQ(data::ReadFileComment(path, text, error), c.commentFound);
  if (c.commentFound) {
    EXPECT_EQ(text, c.comment);
  }
  // Checked for every row: an unrecognised or empty file gives false with error 0, replacing the
  // preset -1.
  EXPECT_EQ(error, 0);
  EXPECT_EQ(data::ReadFileUnits(path, x, y, false), c.unitsFound);
  if (c.unitsFound) {
    EXPECT_EQ(x, c.xUnit);
    EXPECT_EQ(y, c.yUnit);
  }
}

// Repeated _COMMENT lines are joined by a line break with their blanks kept, whereas a binary
// comment loses its outer blanks. A missing _UNITX falls back to "s", but a missing _UNITY fails
// the unit probe. With _COMMENT2 absent, the multi-column summary ends after "File 1  : first",
// although _COMMENT3 exists.
INSTANTIATE_TEST_SUITE_P(
    Table, Probes,
    ::testing::Values(
        ProbeCase{"BinaryBlankComment", binaryFile(""), true, "", true, "ms", "Absorbance"},
        ProbeCase{"BinaryComment", binaryFile("  two\r\nlines  "), true, "two\r\nlines", true, "ms",
                  "Absorbance"},
        ProbeCase{"BinaryTruncated", binaryFile("x").substr(0, 1040), false, "", false, "", ""},
        ProbeCase{"AsciiComments",
                  kAscii +
                      "\"_COMMENT\"\t\" a, b \"\r\n\"_COMMENT\"\t\"c\"\r\n\"_UNITX\"\t\"nm\"\r\n"
                      "\"_UNITY\"\t\"mV\"\r\n" +
                      kAsciiTail,
                  true, " a, b \r\nc", true, "nm", "mV"},
        ProbeCase{"AsciiNoCommentNoUnitX",
                  kAscii + "\"_HVX\"\t\"t\"\r\n\"_UNITY\"\t\"mV\"\r\n" + kAsciiTail, true, "", true,
                  "s", "mV"},
        ProbeCase{"AsciiNoUnitY", kAscii + "\"_UNITX\"\t\"s\"\r\n" + kAsciiTail, true, "", false,
                  "", ""},
        // The comment probe compares the whole first line, the unit probe its start.
        ProbeCase{"AsciiMagicWithMore",
                  "\"FLUX-ORA ASCII FILE\" v2\r\n\"_UNITY\"\t\"mV\"\r\n" + kAsciiTail, false, "",
                  true, "s", "mV"},
        ProbeCase{
            "MultiYMissingComment",
            "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t3\r\n"
            "\"_UNITY1\"\t\"Volts\"\r\n\"_UNITY2\"\t\"mV\"\r\n\"_UNITY3\"\t\"UA\"\r\n"
            "\"_COMMENT1\"\t\"first\"\r\n\"_COMMENT1\"\t\"more\"\r\n\"_COMMENT3\"\t\"third\"\r\n"
            "\"_DELTAX\"\t0.001\r\n\"_DATA\"\r\n1\t2\t3\r\n",
            true,
            "Multi-Y File : 3  plots\r\nX unit : s\r\nY units : Volts / mV / UA\r\n"
            "File 1  : first",
            true, "s", "Volts"},
        ProbeCase{"MultiYTenColumns", multiY(10, true), true,
                  "Multi-Y File : 10  plots\r\nX unit : s\r\nY units : U1 / U2 / U3 / U4 / U5 / "
                  "U6 / U7 / U8 / U9 / U10\r\nFile 1  : c1\r\nFile 2  : c2\r\nFile 3  : c3\r\n"
                  "File 4  : c4\r\nFile 5  : c5\r\nFile 6  : c6\r\nFile 7  : c7\r\nFile 8  : c8\r\n"
                  "File 9  : c9\r\nFile 10  : c10",
                  true, "s", " U1 "},
        ProbeCase{"MultiYNoColumn", multiY(0, false), false, "", false, "", ""},
        ProbeCase{"MultiYCutShort", "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_UNITX\"\t\"s\"\r\n",
                  false, "", false, "", ""},
        ProbeCase{"Garbage", std::string("\x00\x01garbage\r\n\t\t\"", 13), false, "", false, "",
                  ""},
        ProbeCase{"Empty", "", false, "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class ProbeFiles : public ::testing::Test {
 protected:
  // Runs after each test of this fixture, even one stopped by a failed ASSERT, so data state does
  // not carry over.
  void TearDown() override { data::ResetDataState(); }
  fxtest::TempDir dir;
};

TEST_F(ProbeFiles, MissingFileGivesFalseAndCreatesNothing) {
  const std::string path = dir.file("none.fxw");
  std::string text, x, y;
  std::int16_t error = 0;
  EXPECT_FALSE(data::ReadFileComment(path, text, error));
  EXPECT_FALSE(data::ReadFileUnits(path, x, y, false));
  EXPECT_FALSE(data::ReadFileUnits(path, x, y, true));
  // Checked last, so it covers all three probes, the 3D one included.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ProbeFiles, ThreeDFlagAsksOnlyTheThreeDReader) {
  const std::string trace = dir.file("t.fxw"), cube = dir.file("c.fx3a");
  fxtest::WriteBytes(trace, binaryFile("x"));
  data::Data3D d;
  d.resize(2, 2);
  d.Wavelengths = {400, 500};
  d.Times = {0, 1};
  ASSERT_TRUE(data::Write3DTextFile(cube, d, "ms", "mOD"));
  std::string x, y;
  // Each file is first offered to the wrong reader: neither flag value falls back to the other
  // format.
  EXPECT_FALSE(data::ReadFileUnits(cube, x, y, false));
  EXPECT_FALSE(data::ReadFileUnits(trace, x, y, true));
  ASSERT_TRUE(data::ReadFileUnits(cube, x, y, true));
  EXPECT_EQ(x, "ms");
  EXPECT_EQ(y, "mOD");
}

}  // namespace
