#include "io/text_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/typed_number.h"
#include "test_paths.h"

namespace {

using io::CutRows;
using io::ImportLayout;
using io::ImportRows;
using io::TextImportRequest;

std::string lines(int first, int count, const char* sep = "\t") {
  std::string text;
  for (int i = first; i < first + count; ++i)
    text += std::to_string(i) + sep + std::to_string(i * 2) + "\r\n";
  return text;
}

TEST(TypedNumber, LeadingNumberRule) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"  1.5", 1.5}, {"-2.5e3x", -2500}, {"1.5D2", 150}, {"3E", 3},
      {"1.2.3", 1.2}, {"abc", 0},         {"", 0},        {"&H10", 16},
      {"&HFFFF", -1}, {"&O17", 15},       {".5", 0.5},    {"\t\n 7", 7},
      {"2 25", 2},    {"2\t3", 2},        {"+4", 4},      {"1e-500", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(data::TypedNumber(c.text), c.value) << c.text;
  // A number the typed form cannot hold reads 0 and says so: beyond a double, or "&H" and "&O"
  // beyond 32 bits (never the bits that are left of it).
  for (const char* beyond : {"1e999", "&H100000000", "&H123456789", "&O40000000000"}) {
    double v = 1;
    EXPECT_FALSE(data::ReadTypedNumber(beyond, v)) << beyond;
    EXPECT_EQ(v, 0) << beyond;
  }
  double v = 0;
  EXPECT_TRUE(data::ReadTypedNumber("&HFFFFFFFF", v));
  EXPECT_EQ(v, -1);
}

TEST(TextImportRows, LineEndsAndBlankLines) {
  const std::string text = "a\r\nb\rc\n\r\n   \r\nd\r\n";
  const ImportRows clip = io::SplitImportText(text, ImportLayout::YOnly, ' ', false);
  ASSERT_EQ(clip.LineCount, 6);  // the empty and blank lines are rows; no row after the last end
  EXPECT_EQ(clip.Y[3], "c");
  EXPECT_EQ(clip.Y[4], "");
  EXPECT_EQ(clip.Y[6], "d");
  const ImportRows file = io::SplitImportText(text, ImportLayout::YOnly, ' ', true);
  ASSERT_EQ(file.LineCount, 4);
  EXPECT_EQ(file.Y[4], "d");

  const ImportRows xy = io::SplitImportText("1;2;3\r\nnone", ImportLayout::XY, ';', false);
  EXPECT_EQ(xy.X[1], "1");
  EXPECT_EQ(xy.Y[1], "2;3");
  EXPECT_EQ(xy.X[2], "none");
  EXPECT_EQ(xy.Y[2], "");
}

TEST(TextImportRows, Separators) {
  EXPECT_EQ(io::ColumnSeparator("Tab"), '\t');
  EXPECT_EQ(io::ColumnSeparator("Space"), ' ');
  EXPECT_EQ(io::ColumnSeparator(""), ' ');
  EXPECT_EQ(io::ColumnSeparator(";"), ';');
  EXPECT_EQ(io::ColumnSeparator("|x"), '|');
}

// Ten rows of the same line after a first one, imported in X-Y layout: (X, Y) of row 1, and
// what the import says.
struct FirstPoint {
  double x, y;
  std::string notice;
};
FirstPoint firstPoint(const std::string& line, char sep) {
  std::string text = line + "\r\n";
  for (int i = 0; i < 9; ++i) text += "9" + std::string(1, sep) + "9\r\n";
  ImportRows rows = io::SplitImportText(text, ImportLayout::XY, sep, false);
  TextImportRequest request;
  request.Layout = ImportLayout::XY;
  request.Separator = sep;
  const io::TextImportResult r = io::BuildTextImport(rows, CutRows{}, request);
  EXPECT_TRUE(r.ok) << line << r.message;
  // The texts the reading stores back read alike at a second OK (after a refusal).
  const io::TextImportResult again = io::BuildTextImport(rows, CutRows{}, request);
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  EXPECT_TRUE(same(again.trace.X[1], r.trace.X[1]) && same(again.trace.Y[1], r.trace.Y[1]))
      << line << ": read again as " << again.trace.X[1] << ", " << again.trace.Y[1];
  return {r.trace.X[1], r.trace.Y[1], r.notice};
}

TEST(TextImportBuild, ColumnsAndNumbers) {
  const double none = std::nan("");
  struct Case {
    const char* line;
    char sep;
    double x, y;
    int unread;  // fields that hold no number
  };
  const Case cases[] = {
      {"1,5;2,25", ';', 1.5, 2.25, 0},
      {"\"3.5\"\t\"4.5\"", '\t', 3.5, 4.5, 0},
      {"1  2", ' ', 1, 2, 0},     // blanks at the start of the Y text are skipped
      {"1;;2", ';', 1, none, 1},  // a doubled separator: an empty field, no 0
      {"17", ';', 17, none, 1},   // no separator: no Y
      {"1 2 3", ' ', 1, 2, 0},    // the third column is not glued onto the second
      {"1\t2\t3", '\t', 1, 2, 0},
      {"1;2;x", ';', 1, 2, 0},
      {"1\t2 3", '\t', 1, none, 1},    // two numbers in one field
      {"t;Info", ';', none, none, 2},  // a word as X, a word beginning as Inf as Y
      {"1.5D+03;&H10", ';', 1500, 16, 0},
      {"&O17;1d-2", ';', 15, 0.01, 0},
      {"Infinity;-nan", ';', std::numeric_limits<double>::infinity(), none, 0},
      // A field in double quotes is one column, the separator in it included (a spreadsheet
      // program's CSV where the decimal mark is ","); with "." as the separator a comma is the
      // decimal mark.
      {"1,\"10,5\",7", ',', 1, 10.5, 0},
      {"\"1,5\",\"10,5\",\"7\"", ',', 1.5, 10.5, 0},
      {"\"1;5\";2", ';', none, 2, 1},
      {"1,5.2,1.7,25", '.', 1.5, 2.1, 0},
  };
  for (const Case& c : cases) {
    const FirstPoint p = firstPoint(c.line, c.sep);
    EXPECT_TRUE(p.x == c.x || (std::isnan(p.x) && std::isnan(c.x))) << c.line << ": " << p.x;
    EXPECT_TRUE(p.y == c.y || (std::isnan(p.y) && std::isnan(c.y))) << c.line << ": " << p.y;
    if (c.unread == 0) {
      EXPECT_EQ(p.notice, "") << c.line;
    } else {
      EXPECT_EQ(p.notice, (c.unread == 1 ? std::string("1 field of the rows kept is not a number "
                                                       "(the first in row 1): its value is NaN.")
                                         : std::to_string(c.unread) +
                                               " fields of the rows kept are not a number (the "
                                               "first in row 1): their values are NaN."))
          << c.line;
    }
  }
}

TEST(TextImportBuild, CountsStepAndHeader) {
  struct Case {
    int rows;
    const char* step;
    const char* message;
    const char* first = "2";
  };
  // A box's number beyond the range of a double is none: never a step of 0 or a first X of 0;
  // nor is an X that First X and X Step put beyond it (never an infinite X).
  for (const Case& c :
       {Case{9, "1", "Not enough points"}, Case{10, "1", ""}, Case{8000, "1", ""},
        Case{8001, "1", "Too many points"}, Case{5, "0", "dX must be superior to 0"},
        Case{10, "1e999", "Incorrect data format"},
        Case{10, "1", "Incorrect data format", "-1e999"},
        Case{10, "1e308", "Incorrect data format", "0"},
        Case{10, "1e306", "Incorrect data format", "1.79e308"}}) {
    ImportRows rows = io::SplitImportText(lines(1, c.rows, ""), ImportLayout::YOnly, ' ', true);
    TextImportRequest request;
    request.FirstXText = c.first;
    request.StepXText = c.step;
    request.UnitY = "UA";
    request.FileNameText = "data.txt";
    const io::TextImportResult r = io::BuildTextImport(rows, CutRows{}, request);
    EXPECT_EQ(r.message, c.message) << c.rows;
    if (!r.ok) continue;
    EXPECT_EQ(r.trace.PointCount, c.rows);
    EXPECT_DOUBLE_EQ(r.trace.X[3], 4);
    EXPECT_EQ(r.trace.FileName, "data.txt");
    EXPECT_EQ(r.trace.Header.Comment, "Imported File");
    EXPECT_EQ(r.trace.Header.YUnit, "UA");
    EXPECT_EQ(r.trace.Header.XAscending, -1);
    EXPECT_FLOAT_EQ(r.trace.Header.LastX, static_cast<float>(2 + c.rows - 1));
  }
  ImportRows rows = io::SplitImportText(lines(1, 10, ""), ImportLayout::YOnly, ' ', true);
  TextImportRequest request;
  request.StepXText = "0.5";
  request.FirstXText = "2";
  request.Clipboard = true;
  const io::TextImportResult r = io::BuildTextImport(rows, CutRows{}, request);
  EXPECT_DOUBLE_EQ(r.trace.X[2], 2.5);
  EXPECT_EQ(r.trace.FileName, "Clipboard");
  EXPECT_EQ(r.trace.Header.Comment, "Imported from Clipboard");
}

// The header keeps the first and the last X in single precision: a first or last X beyond its
// range, or too small for it, takes no import and is named, never shown as an infinity or 0.
TEST(TextImportBuild, AFirstOrLastXSinglePrecisionCannotHoldIsNamed) {
  struct Case {
    ImportLayout layout;
    const char* first;  // First X; in X-Y columns, the X of the row given as the step
    const char* step;
    const char* reason;  // after "Incorrect data format\r"; empty: imported
  };
  // Ten rows of X-Y columns, the X of row `row` being `x`.
  auto columns = [](const char* x, int row) {
    std::string text;
    for (int i = 1; i <= 10; ++i)
      text += (i == row ? std::string(x) : std::to_string(i)) + "\t1\r\n";
    return text;
  };
  for (const Case& c :
       {Case{ImportLayout::YOnly, "1e39", "1",
             "The value 1e39 of First X lies beyond the range of single-precision numbers."},
        Case{ImportLayout::YOnly, "1e-46", "1",
             "The value 1e-46 of First X is too small for single precision, which would keep "
             "it as 0."},
        Case{ImportLayout::YOnly, "0", "1e38",
             "The value 9e38 of the last X that First X and X Step give lies beyond the "
             "range of single-precision numbers."},
        Case{ImportLayout::YOnly, "-3e38", "1e37", ""},
        Case{ImportLayout::XY, "1e39", "1",
             "The value 1e39 of the X of row 1 lies beyond the range of single-precision "
             "numbers."},
        Case{ImportLayout::XY, "-5e40", "10",
             "The value -5e40 of the X of row 10 lies beyond the range of single-precision "
             "numbers."},
        Case{ImportLayout::XY, "1e39", "2", ""}}) {
    const bool xy = c.layout == ImportLayout::XY;
    ImportRows rows =
        io::SplitImportText(xy ? columns(c.first, std::stoi(c.step)) : lines(1, 10, ""), c.layout,
                            xy ? '\t' : ' ', !xy);
    TextImportRequest request;
    request.Layout = c.layout;
    if (!xy) {
      request.FirstXText = c.first;
      request.StepXText = c.step;
    }
    const io::TextImportResult r = io::BuildTextImport(rows, CutRows{}, request);
    const std::string expected = *c.reason ? std::string("Incorrect data format\r") + c.reason : "";
    EXPECT_EQ(r.message, expected) << c.first << " " << c.step;
    EXPECT_EQ(r.ok, !*c.reason) << c.first << " " << c.step;
  }
}

TEST(TextImportBuild, XAscendingAndBadNumbers) {
  auto import = [](const std::string& xs) {
    std::string text;
    for (char x : xs) text += std::string(1, x) + "\t1\r\n";
    ImportRows rows = io::SplitImportText(text, ImportLayout::XY, '\t', false);
    TextImportRequest request;
    request.Layout = ImportLayout::XY;
    return io::BuildTextImport(rows, CutRows{}, request);
  };
  EXPECT_EQ(import("1223456789").trace.Header.XAscending, -1);
  EXPECT_EQ(import("1324567899").trace.Header.XAscending, 0);

  std::string text = lines(1, 12);
  text += "1e999\t1\r\n";
  ImportRows rows = io::SplitImportText(text, ImportLayout::XY, '\t', false);
  TextImportRequest request;
  request.Layout = ImportLayout::XY;
  EXPECT_EQ(io::BuildTextImport(rows, CutRows{}, request).message, "Incorrect data format");
}

TEST(TextImportCuts, ClicksSetRemoveAndRefuseCrossing) {
  CutRows cuts;
  EXPECT_TRUE(io::ClickCutRow(cuts, 2005, 5, 1, true));  // left click on row 5
  EXPECT_EQ(cuts.Top, 5);
  EXPECT_TRUE(io::ClickCutRow(cuts, 2005, 15, 1996, false));  // right click on row 2010: outside
  EXPECT_EQ(cuts.Bottom, -1);
  EXPECT_TRUE(io::ClickCutRow(cuts, 2005, 3, 8, false));  // row 10
  EXPECT_EQ(cuts.Bottom, 10);
  // Crossing refused, both cuts kept.
  EXPECT_FALSE(io::ClickCutRow(cuts, 2005, 10, 1, true));
  EXPECT_FALSE(io::ClickCutRow(cuts, 2005, 5, 1, false));
  EXPECT_EQ(cuts.Top, 5);
  EXPECT_EQ(cuts.Bottom, 10);
  EXPECT_TRUE(io::IsRowCut(cuts, 5));
  EXPECT_FALSE(io::IsRowCut(cuts, 6));
  EXPECT_TRUE(io::IsRowCut(cuts, 10));
  // A click on a title removes the cut of its button.
  EXPECT_TRUE(io::ClickCutRow(cuts, 2005, 0, 1, true));
  EXPECT_TRUE(io::ClickCutRow(cuts, 2005, 0, 1, false));
  EXPECT_EQ(cuts.Top, -1);
  EXPECT_EQ(cuts.Bottom, -1);

  // Five header lines cut by a click on row 5: rows 6..2005 are imported.
  std::string text = "Header\r\nA\r\nB\r\nC\r\nX Y\r\n" + lines(1, 2000);
  ImportRows rows = io::SplitImportText(text, ImportLayout::XY, '\t', true);
  CutRows header;
  io::ClickCutRow(header, rows.LineCount, 5, 1, true);
  TextImportRequest request;
  request.Layout = ImportLayout::XY;
  const io::TextImportResult r = io::BuildTextImport(rows, header, request);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.trace.PointCount, 2000);
  EXPECT_DOUBLE_EQ(r.trace.Y[2000], 4000);
}

TEST(TextImportFile, LongBinaryAndMissingFiles) {
  fxtest::TempDir dir;
  ImportRows rows;
  EXPECT_FALSE(io::ReadTextFileRows(dir.file("none.txt"), ImportLayout::YOnly, ' ', rows));
  EXPECT_EQ(rows.LineCount, 0);

  std::string text;
  for (int i = 0; i < 40000; ++i) text += std::to_string(i) + "\n";
  fxtest::WriteBytes(dir.file("long.txt"), text);
  ASSERT_TRUE(io::ReadTextFileRows(dir.file("long.txt"), ImportLayout::YOnly, ' ', rows));
  EXPECT_EQ(rows.LineCount, io::kMaxImportRows);
  EXPECT_TRUE(rows.Truncated);
  EXPECT_EQ(rows.Y[32767], "32766");
  EXPECT_EQ(io::TooManyRowsText(),
            "WARNING : too many data, arrays will be truncated to  32767 points");

  std::string binary(300000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 131 % 251);
  fxtest::WriteBytes(dir.file("data.bin"), binary);
  ASSERT_TRUE(io::ReadTextFileRows(dir.file("data.bin"), ImportLayout::XY, ';', rows));
  TextImportRequest request;
  request.Layout = ImportLayout::XY;
  const io::TextImportResult r = io::BuildTextImport(rows, CutRows{}, request);
  EXPECT_TRUE(r.ok || !r.message.empty());
}

}  // namespace
